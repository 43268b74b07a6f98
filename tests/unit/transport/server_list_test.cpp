// The Server key's list: what each entry names, and what is refused.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "transport/server_list.h"

namespace {

using namespace vordo;

// A refusal row leaves tried empty, and it is not compared, because what a refused list holds is
// not part of the test.
struct ListCase {
    const char* text;
    ServerListError error;
    std::vector<std::string> tried;  // host|service|shown of each entry
};

// Flattens a parsed list so that a whole row compares at once. The "vordodbc" passed to Address is
// the service of an entry that names none: "a" gives "a|vordodbc|a", while "b:5481" gives
// "b|5481|b:5481".
std::vector<std::string> Entries(const ServerList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) {
        ServerAddress a;
        list.Address(i, "vordodbc", a);
        out.push_back(std::string(a.host) + "|" + a.service + "|" + a.shown);
    }
    return out;
}

TEST(ServerList, EntriesAndRefusals) {
    // The table below keeps c_str() pointers into these strings, so they must outlive it. They
    // stand on both sides of each limit: a service of kServiceSize - 1 characters is taken, one
    // more is refused.
    const std::string longest(kMaxServerList, 'h');
    const std::string tooLong(kMaxServerList + 1, 'h');
    const std::string longService = "a:" + std::string(kServiceSize, '9');
    const std::string longestService = "a:" + std::string(kServiceSize - 1, '9');
    const ListCase cases[] = {
        {"db", ServerListError::kNone, {"db|vordodbc|db"}},
        {"a,b:5481,c", ServerListError::kNone, {"a|vordodbc|a", "b|5481|b:5481", "c|vordodbc|c"}},
        {" a , b : vordad ,\tc", ServerListError::kNone, {"a|vordodbc|a", "b|vordad|b:vordad", "c|vordodbc|c"}},
        {"127.0.0.1:1,127.0.0.1:2", ServerListError::kNone, {"127.0.0.1|1|127.0.0.1:1", "127.0.0.1|2|127.0.0.1:2"}},
        {longest.c_str(), ServerListError::kNone, {longest + "|vordodbc|" + longest}},
        {longestService.c_str(), ServerListError::kNone, {"a|" + longestService.substr(2) + "|" + longestService}},
        {tooLong.c_str(), ServerListError::kTooLong, {}},
        {"", ServerListError::kEmptyEntry, {}},
        {"a,,b", ServerListError::kEmptyEntry, {}},
        {"a,", ServerListError::kEmptyEntry, {}},
        {" , a", ServerListError::kEmptyEntry, {}},
        {":5481", ServerListError::kEmptyEntry, {}},
        {"a:", ServerListError::kBadService, {}},
        {"a: ,b", ServerListError::kBadService, {}},
        {longService.c_str(), ServerListError::kBadService, {}},
    };
    for (const ListCase& c : cases) {
        ServerList list;
        EXPECT_EQ(list.Parse(c.text), c.error) << c.text;
        if (c.error == ServerListError::kNone) {
            EXPECT_EQ(Entries(list), c.tried) << c.text;
        }
    }
}

// The longest list of one-letter hosts fits the table of entries.
TEST(ServerList, AsManyHostsAsTheLongestListHolds) {
    std::string text = "a";
    // Each turn adds two characters, so n hosts take 2n - 1. With a limit of 10 the loop stops at
    // 9 characters and 5 hosts, which is the limit halved.
    while (text.size() + 2 <= kMaxServerList)
        text += ",a";
    ServerList list;
    ASSERT_EQ(list.Parse(text.c_str()), ServerListError::kNone);
    EXPECT_EQ(list.Count(), static_cast<int>(kMaxServerList / 2));
    EXPECT_LE(list.Count(), kMaxServers);
}

// Every order of three hosts comes up, each about as often as the others.
TEST(ServerList, ShuffleGivesEveryOrder) {
    std::map<std::vector<int>, int> seen;
    const int kTries = 6000;
    for (int t = 0; t < kTries; ++t) {
        std::vector<int> order = {0, 1, 2};
        ShuffleServerOrder(order.data(), 3);
        ++seen[order];
    }
    // The loop below sees only the orders that came up, so a missing one must be caught here.
    // Three hosts have 3! = 6 orders.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) {
        // An even shuffle gives each order about 6000 / 6 = 1000 times, with a standard deviation
        // near 29. The bounds of 500 and 2000 are wide enough that chance does not fail the test.
        EXPECT_GT(count, kTries / 6 / 2) << order[0] << order[1] << order[2];
        EXPECT_LT(count, kTries / 6 * 2) << order[0] << order[1] << order[2];
    }
}

}  // namespace
