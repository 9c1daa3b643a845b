// The door's report on a real terminal: where the shell's cursor stood, in its colours,
// with the shell's prompt back on the next row.
#include <gtest/gtest.h>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/tmux_pane.h"

namespace {

TEST(DoorTmuxTest, TheReportShowsAtTheShellsCursorInItsColours) {
    if (e2e::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    e2e::Drive drive;
    drive.make_directory(toolkit::display_directory);
    drive.write("SYSOP.DAT", e2e::sysop_line);
    drive.write(e2e::bbs, "old\r\n");
    std::string door;
    for (const char* line :
         {"COM2:", "9600", "8", "1", "9600", "Y", "Y", "Y", "Y", "Kari Nordmann", "Bergen, Norway"})
        door += std::string(line) + "\r\n";
    drive.write("DOOR.SYS", door);

    e2e::TmuxPane terminal(80, 25);
    ASSERT_TRUE(terminal.type_and_wait(
        "printf '\\033[H\\033[2J'; printf 'shell line\\r\\n'; cd " +
        e2e::shell_quoted(drive.root()) + " && DOS_DRIVE_C=" + e2e::shell_quoted(drive.root()) +
        " " + e2e::shell_quoted(toolkit::build_path("tolva")) + " > /dev/tty"));
    EXPECT_EQ(terminal.last_status(), 0);

    std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[0], "shell line");
    EXPECT_EQ(rows[1], "■ Last Caller Added to QDNOD1 Files.");
    EXPECT_EQ(rows[24], "") << "nothing on the bottom row";
    std::string coloured = terminal.coloured_rows()[1];
    EXPECT_NE(coloured.find("\x1b[5m\x1b[97m\x1b[40m■"), std::string::npos)
        << "a blinking white square: " << coloured;
    EXPECT_NE(coloured.find("\x1b[93m\x1b[40m Last Caller Added"), std::string::npos)
        << "the text in yellow: " << coloured;
    // The shell's prompt came back on the next row, with the cursor visible.
    EXPECT_EQ(terminal.pane("#{cursor_flag} #{cursor_y} #{cursor_x}"), "1 2 0");
    EXPECT_NE(drive.read(e2e::bbs).find("NODE 1:Kari Nordmann   From:Bergen   COM2:9600"),
              std::string::npos);
}

}  // namespace
