#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "support/files.h"
#include "support/pty.h"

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

TEST(MessageBox, WithoutAHookItGoesToAStderrTerminalAndReturnsAtOnce) {
    // The child's stdin, stdout and stderr are a new terminal on which
    // nobody types: a box that waited for a key would never let it end.
    vtest::PtyProcess child([] {
        vordo::ShowMessageBox(vordo::kBoxCaption, "a box nobody reads");
        return 0;
    });
    EXPECT_EQ(child.Finish(), 0);
    // The terminal turns the line's \n into \r\n.
    EXPECT_EQ(child.Output(), "VORDODBC: a box nobody reads\r\n");
}

TEST(MessageBox, WithoutAHookItLeavesAStderrThatIsNoTerminalAlone) {
    // An application's redirected stderr (a log file, a pipe) gets nothing;
    // the box goes to syslog only.
    vtest::TempDir dir;
    std::string path = dir.File("stderr");
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    fflush(stderr);
    int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    dup2(file, STDERR_FILENO);
    close(file);
    vordo::ShowMessageBox(vordo::kConnectBoxCaption, "a box for syslog");
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(vtest::ReadFile(path), "");
}

}  // namespace
