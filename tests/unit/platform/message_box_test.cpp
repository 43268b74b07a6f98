#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace {

struct Box {
    std::string caption;
    std::string text;
};

void Capture(void* context, const char* caption, const char* text) {
    static_cast<std::vector<Box>*>(context)->push_back({caption, text});
}

TEST(MessageBox, TheHookReceivesEveryBoxInsteadOfTheSystem) {
    std::vector<Box> boxes;
    vordo::SetMessageBoxHook(Capture, &boxes);
    vordo::ShowMessageBox(vordo::kBoxCaption, "Receive failed.\nerrno 10054: [10054] Connection reset by peer");
    vordo::ShowMessageBox(vordo::kConnectBoxCaption, "Unable to connect.\nProtocol failure #3 detected.");
    vordo::SetMessageBoxHook(nullptr, nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "VORDODBC");
    EXPECT_EQ(boxes[0].text, "Receive failed.\nerrno 10054: [10054] Connection reset by peer");
    EXPECT_EQ(boxes[1].caption, "VORDODBC: Connect");
}

TEST(MessageBox, WithoutAHookItReturnsAtOnce) {
    // No desktop and no terminal to wait on: the call must simply return.
    vordo::ShowMessageBox(vordo::kBoxCaption, "a box nobody reads");
    SUCCEED();
}

}  // namespace
