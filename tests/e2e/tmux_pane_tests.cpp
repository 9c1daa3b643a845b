// The tmux pane of the terminal tests cleans up after itself: at its end its server is
// gone and so is the server's socket, also when a program still runs in the pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/tmux_pane.h"

namespace {

bool is_socket(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

struct EndCase {
    const char* name;
    const char* command;  // typed into the pane before it ends; none when empty
};

const EndCase end_cases[] = {
    {"idle_shell", ""},
    {"program_still_running", "sleep 30"},
    {"shell_ended_itself", "exit"},
};

class TmuxPaneEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(TmuxPaneEnd, LeavesNoServerAndNoSocket) {
    if (e2e::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    std::string socket;
    int server = 0;
    {
        e2e::TmuxPane pane(40, 5);
        socket = pane.socket_path();
        server = pane.server_pid();
        ASSERT_GT(server, 0) << "the pane names its server";
        EXPECT_TRUE(is_socket(socket)) << socket;
        EXPECT_TRUE(pane.server_running());
        if (*GetParam().command != 0) pane.send_text(std::string(GetParam().command) + "\r");
    }
    EXPECT_FALSE(is_socket(socket)) << "socket left behind: " << socket;
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = kill(server, 0) != 0;
        if (!gone) usleep(50000);
    }
    EXPECT_TRUE(gone) << "tmux server " << server << " still runs after 5 s";
}

INSTANTIATE_TEST_SUITE_P(Tmux, TmuxPaneEnd, ::testing::ValuesIn(end_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
