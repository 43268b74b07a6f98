#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "core/call_lock.h"
#include "core/error_data.h"
#include "core/handle_table.h"

using namespace vordo;

namespace {

// Far more handles than the first table holds: it grows, and every handle
// is found under its own kind only, until it leaves.
TEST(HandleTable, FindsEveryHandleByAddressAndKindAcrossGrowth) {
    CallLock lock;
    std::vector<std::unique_ptr<HandleObject>> handles;
    {
        std::lock_guard<std::mutex> registry(RegistryMutex());
        for (int i = 0; i < 5000; ++i) {
            handles.push_back(std::make_unique<HandleObject>());
            RegisterHandle(handles.back().get(), i % 2 ? HandleKind::Statement : HandleKind::Connection, &lock);
        }
    }
    std::lock_guard<std::mutex> registry(RegistryMutex());
    for (size_t i = 0; i < handles.size(); ++i) {
        HandleKind kind = i % 2 ? HandleKind::Statement : HandleKind::Connection;
        HandleKind other = i % 2 ? HandleKind::Connection : HandleKind::Statement;
        ASSERT_EQ(FindRegistered(handles[i].get(), kind), handles[i].get()) << i;
        ASSERT_EQ(FindRegistered(handles[i].get(), other), nullptr) << i;
    }
    for (size_t i = 0; i < handles.size(); i += 3)
        UnregisterHandle(handles[i].get());
    for (size_t i = 0; i < handles.size(); ++i) {
        HandleKind kind = i % 2 ? HandleKind::Statement : HandleKind::Connection;
        EXPECT_EQ(FindRegistered(handles[i].get(), kind) != nullptr, i % 3 != 0) << i;
    }
    int local = 0;
    EXPECT_EQ(FindRegistered(&local, HandleKind::Statement), nullptr);
    EXPECT_EQ(FindRegistered(nullptr, HandleKind::Statement), nullptr);
    for (auto& h : handles)
        UnregisterHandle(h.get());  // before the objects go, with the mutex held here
}

}  // namespace
