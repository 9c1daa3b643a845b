// What the door and the set-up send to a terminal: glyphs and typed characters in the
// locale's character set, TERM=dumb and NO_COLOR, and terminal modes given back as soon
// as the output that needed them is written, so that a relay that loses the tail of the
// output still leaves the caller's terminal as it was found.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/pty_program.h"
#include "e2e/tmux_pane.h"
#include "support/drop_file.h"

namespace {

const std::string record_text = "Last Caller Added to QDNOD1 Files.";
const std::string sysop_text = "SYSOP Called Local...No Addition";

enum class Outcome { record, sysop };

// Drive C for one door run: the caller of the drop file is the sysop or not.
void lay_out_door_run(const e2e::Drive& drive, Outcome outcome) {
    drive.make_directory("QD/DISPLAY");
    drive.write("SYSOP.DAT", e2e::sysop_line);
    drive.write("QD/DISPLAY/QDNOD1.BBS", "old\r\n");
    drive.write("DOOR.SYS", toolkit::drop_file(outcome == Outcome::sysop ? "Sysop Sam" : "Kari",
                                               "Bergen, Norway"));
}

e2e::PtyRun run_door(const e2e::Drive& drive, const std::vector<std::string>& environment,
                     const std::string& position_answer = "") {
    e2e::PtyStart start;
    start.program = toolkit::build_path("tolva");
    start.working_directory = drive.root();
    start.environment = environment;
    start.environment.push_back("DOS_DRIVE_C=" + drive.root());
    start.position_answer = position_answer;
    return e2e::run_on_pty(start);
}

// ---- a terminal model of the modes ----------------------------------------------------

// The modes a terminal has after some bytes, starting as a terminal is found: cursor
// shown, no scroll region, its default cursor shape, no other mode changed.
struct Modes {
    bool cursor_shown = true;
    bool scroll_region = false;
    int cursor_shape = 0;       // DECSCUSR, 0: the terminal's default
    std::string other_changed;  // the last other mode set or reset, "" none
};

class ModeModel {
public:
    explicit ModeModel(int rows) : rows_(rows) {}
    // One byte more.
    void feed(char byte) {
        if (state_ == State::text) {
            if (byte == '\x1b') state_ = State::escape;
            return;
        }
        if (state_ == State::escape) {
            state_ = byte == '[' ? State::csi : State::text;
            sequence_.clear();
            return;
        }
        sequence_ += byte;
        if (byte >= 0x40 && byte <= 0x7E) {
            apply(sequence_);
            state_ = State::text;
        }
    }
    const Modes& modes() const { return modes_; }

private:
    void apply(const std::string& csi) {  // parameters, intermediates, final
        char final_byte = csi.back();
        std::string parameters = csi.substr(0, csi.size() - 1);
        if (csi == "?25l")
            modes_.cursor_shown = false;
        else if (csi == "?25h")
            modes_.cursor_shown = true;
        else if (final_byte == 'r')
            modes_.scroll_region =
                !(parameters.empty() || parameters == "1;" + std::to_string(rows_));
        else if (final_byte == 'q' && !parameters.empty() && parameters.back() == ' ')
            modes_.cursor_shape = parameters.size() > 1 ? std::stoi(parameters) : 0;
        else if (final_byte == 'h' || final_byte == 'l')
            modes_.other_changed = csi;
    }
    enum class State { text, escape, csi };
    int rows_;
    State state_ = State::text;
    std::string sequence_;
    Modes modes_;
};

// The door's output cut after any byte from the end of the report's text on: the
// terminal is in the modes it was found in (colours aside), whatever came before.
TEST(TerminalModesCutTest, OutputCutAnywhereAfterTheReportLeavesTheStartModes) {
    struct Case {
        const char* name;
        Outcome outcome;
        std::string answer;  // to the cursor query; "": never answered
        std::string locale;
    };
    const Case cases[] = {
        {"record, cursor mid-screen", Outcome::record, "\x1b[5;1R", "C.UTF-8"},
        {"record, cursor on the bottom row: the text area scrolls", Outcome::record, "\x1b[25;1R",
         "C.UTF-8"},
        {"record, a terminal that never answers", Outcome::record, "", "C"},
        {"sysop, cursor mid-screen", Outcome::sysop, "\x1b[5;1R", "C"},
        {"sysop, cursor on the bottom row", Outcome::sysop, "\x1b[25;1R", "C.UTF-8"},
        {"sysop, a terminal that never answers", Outcome::sysop, "", "C.UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive drive;
        lay_out_door_run(drive, c.outcome);
        e2e::PtyRun run = run_door(drive, {"LANG=" + c.locale, "TERM=xterm"}, c.answer);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exit_code, 0);
        const std::string& text = c.outcome == Outcome::record ? record_text : sysop_text;
        size_t text_at = run.output.rfind(text);
        ASSERT_NE(text_at, std::string::npos) << run.output;
        size_t report_end = text_at + text.size();
        ModeModel model(25);
        for (size_t at = 0; at < run.output.size(); ++at) {
            model.feed(run.output[at]);
            if (at + 1 < report_end) continue;
            const Modes& modes = model.modes();
            ASSERT_TRUE(modes.cursor_shown) << "cut after byte " << at << " of " << run.output;
            ASSERT_FALSE(modes.scroll_region) << "cut after byte " << at << " of " << run.output;
            ASSERT_EQ(modes.cursor_shape, 0) << "cut after byte " << at << " of " << run.output;
            ASSERT_EQ(modes.other_changed, "") << "cut after byte " << at;
        }
    }
}

// The same model over a set-up run: the line input's cursor shape is given back as soon
// as the line is read, before the program goes on.
TEST(TerminalModesCutTest, TheLineInputShapeIsGivenBackWhenTheLineIsRead) {
    e2e::Drive drive;
    e2e::PtyStart start;
    start.program = toolkit::build_path("tolvacfg");
    start.working_directory = drive.root();
    start.environment = {"LANG=C.UTF-8", "TERM=xterm", "DOS_DRIVE_C=" + drive.root()};
    start.position_answer = "\x1b[3;1R";
    start.keys_after = "Caller Name";
    start.keys = e2e::sysop_keys;
    e2e::PtyRun run = e2e::run_on_pty(start);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    size_t echoed = run.output.rfind("Sysop Sam");
    ASSERT_NE(echoed, std::string::npos) << run.output;
    ModeModel model(25);
    bool shape_seen = false;
    size_t given_back = std::string::npos;
    for (size_t at = 0; at < run.output.size(); ++at) {
        model.feed(run.output[at]);
        if (model.modes().cursor_shape != 0) shape_seen = true;
        if (shape_seen && given_back == std::string::npos && model.modes().cursor_shape == 0)
            given_back = at;
    }
    EXPECT_TRUE(shape_seen) << "line input shows its shape: " << run.output;
    ASSERT_NE(given_back, std::string::npos) << run.output;
    // Given back right after the line's last echo and the cursor's move to its end.
    ASSERT_GT(given_back, echoed);
    std::string between = run.output.substr(echoed + 9, given_back + 1 - (echoed + 9));
    EXPECT_TRUE(std::regex_match(between, std::regex("\x1b\\[[0-9;]*H\x1b\\[0 q"))) << between;
    EXPECT_TRUE(model.modes().cursor_shown);
    EXPECT_EQ(drive.read("SYSOP.DAT"), e2e::sysop_line);
}

// ---- character sets ---------------------------------------------------------------

// The report's square (0xFE) as the terminal's character set has it: UTF-8 when the
// locale is UTF-8, else the code page 437 byte itself, as a BBS relays it to a CP437
// caller; typed characters decoded the same way.
TEST(TerminalCharsetTest, TheReportArrivesInTheLocalesCharacterSet) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::string square, not_square;
    };
    const Case cases[] = {
        {"C.UTF-8", {"LANG=C.UTF-8"}, "\xE2\x96\xA0", "\xFE"},
        {"LANG=C", {"LANG=C"}, "\xFE", "\xE2\x96\xA0"},
        {"no locale at all", {}, "\xFE", "\xE2\x96\xA0"},
        {"LC_ALL=C over a UTF-8 LANG", {"LANG=C.UTF-8", "LC_ALL=C"}, "\xFE", "\xE2\x96\xA0"},
    };
    for (const Case& c : cases) {
        e2e::Drive drive;
        lay_out_door_run(drive, Outcome::record);
        std::vector<std::string> environment = c.environment;
        environment.push_back("TERM=xterm");
        e2e::PtyRun run = run_door(drive, environment, "\x1b[3;1R");
        EXPECT_EQ(run.exit_code, 0) << c.name;
        size_t text_at = run.output.find(" " + record_text);
        ASSERT_NE(text_at, std::string::npos) << c.name << ": " << run.output;
        std::string before = run.output.substr(0, text_at);
        EXPECT_NE(before.find(c.square), std::string::npos) << c.name << ": " << run.output;
        EXPECT_EQ(run.output.find(c.not_square), std::string::npos) << c.name << ": " << run.output;
    }
}

// In tmux, the pane as its user sees it, and the bytes it was sent (pipe-pane).
TEST(TerminalCharsetTest, InTmuxTheReportShowsAndArrivesInTheLocalesBytes) {
    if (e2e::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* locale;
        std::string square;
    };
    const Case cases[] = {{"C.UTF-8", "\xE2\x96\xA0"}, {"C", "\xFE"}};
    for (const Case& c : cases) {
        e2e::Drive drive;
        lay_out_door_run(drive, Outcome::record);
        std::string bytes_file = drive.host("pane.bytes");
        e2e::TmuxPane terminal(80, 25, std::string("LANG=") + c.locale);
        terminal.tmux("pipe-pane -o -t t " + e2e::shell_quoted("cat >> " + bytes_file));
        ASSERT_TRUE(terminal.type_and_wait("cd " + e2e::shell_quoted(drive.root()) +
                                           " && DOS_DRIVE_C=" + e2e::shell_quoted(drive.root()) +
                                           " " + e2e::shell_quoted(toolkit::build_path("tolva"))));
        EXPECT_EQ(terminal.last_status(), 0) << c.locale;
        terminal.tmux("pipe-pane -t t");  // ends the pipe
        std::string bytes;
        for (int i = 0; i < 40 && bytes.find(record_text) == std::string::npos; ++i) {
            bytes = toolkit::host_file_bytes(bytes_file);
            e2e::run_shell("sleep 0.05");
        }
        size_t text_at = bytes.find(record_text);
        ASSERT_NE(text_at, std::string::npos) << c.locale << ": " << bytes;
        EXPECT_NE(bytes.substr(0, text_at).rfind(c.square), std::string::npos)
            << c.locale << ": " << bytes;
        if (std::string(c.locale) == "C.UTF-8") {
            bool shown = false;
            for (const std::string& row : terminal.rows())
                shown = shown || row == "■ " + record_text;
            EXPECT_TRUE(shown) << "the square as the UTF-8 terminal shows it";
        }
    }
}

// TERM=dumb: text and line ends only. NO_COLOR: no colour or blink, positions still.
TEST(TerminalCharsetTest, DumbTerminalsGetNoEscapesAndNoColorNoColours) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::string expected;  // "": checked by the rules below
    };
    const Case cases[] = {
        {"TERM=dumb, code page 437", {"LANG=C", "TERM=dumb"}, "\xFE " + record_text + "\r\n"},
        {"TERM=dumb, UTF-8", {"LANG=C.UTF-8", "TERM=dumb"}, "■ " + record_text + "\r\n"},
        {"NO_COLOR", {"LANG=C.UTF-8", "TERM=xterm", "NO_COLOR=1"}, ""},
    };
    for (const Case& c : cases) {
        e2e::Drive drive;
        lay_out_door_run(drive, Outcome::record);
        e2e::PtyRun run = run_door(drive, c.environment, "\x1b[3;1R");
        EXPECT_EQ(run.exit_code, 0) << c.name;
        std::string output = run.output;
        for (size_t at = output.find("\r\r\n"); at != std::string::npos; at = output.find("\r\r\n"))
            output.erase(at, 1);  // the pseudo-terminal's own CR before LF
        if (!c.expected.empty()) {
            EXPECT_EQ(output, c.expected) << c.name;
            continue;
        }
        EXPECT_NE(output.find("\x1b[6n"), std::string::npos) << c.name << ": escapes still";
        EXPECT_NE(output.find("■ " + record_text), std::string::npos) << c.name << ": " << output;
        bool sgr = false;
        for (size_t at = output.find("\x1b["); at != std::string::npos;
             at = output.find("\x1b[", at + 1)) {
            size_t end = output.find_first_not_of("0123456789;", at + 2);
            sgr = sgr || (end != std::string::npos && output[end] == 'm');
        }
        EXPECT_FALSE(sgr) << c.name << ": " << output;
    }
}

// A character that code page 437 lacks, typed on a UTF-8 terminal, rings the bell and is
// not typed; on a code page 437 terminal each byte is its character.
TEST(TerminalCharsetTest, TypedCharactersInTheLocalesCharacterSet) {
    struct Case {
        const char* name;
        const char* locale;
        std::string typed;
        std::string stored;  // sysop.dat
        bool bell;
    };
    const Case cases[] = {
        {"O with stroke on UTF-8: the bell", "C.UTF-8", "Bj\xC3\x98rn\r", "Bjrn\r\n", true},
        {"o with stroke is not in 437 either", "C.UTF-8", "Bj\xC3\xB8rn\r", "Bjrn\r\n", true},
        {"a-umlaut on UTF-8 is byte 132", "C.UTF-8", "J\xC3\xA4n\r", "J\x84n\r\n", false},
        {"code page 437 bytes as typed", "C", "J\x84n \x9D\r", "J\x84n \x9D\r\n", false},
    };
    for (const Case& c : cases) {
        e2e::Drive drive;
        e2e::PtyStart start;
        start.program = toolkit::build_path("tolvacfg");
        start.working_directory = drive.root();
        start.environment = {std::string("LANG=") + c.locale, "TERM=xterm",
                             "DOS_DRIVE_C=" + drive.root()};
        start.position_answer = "\x1b[3;1R";
        start.keys_after = "Caller Name";
        start.keys = c.typed;
        e2e::PtyRun run = e2e::run_on_pty(start);
        ASSERT_TRUE(run.exited) << c.name;
        EXPECT_EQ(run.exit_code, 0) << c.name;
        EXPECT_EQ(drive.read("SYSOP.DAT"), c.stored) << c.name;
        size_t prompt = run.output.find("Caller Name");
        EXPECT_EQ(run.output.find('\a', prompt) != std::string::npos, c.bell) << c.name;
    }
}

}  // namespace
