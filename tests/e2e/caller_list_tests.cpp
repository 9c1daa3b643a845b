// The callers' list of the built door (-K, -F): the list over calls, old display files
// that are not the door's, the sysop's call, one list shared by nodes running at once, and
// runs killed at each of their system calls, on a full disk and with failing writes:
// the next run's list still holds every caller the stopped run found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/strace_run.h"
#include "e2e/tmux_pane.h"

namespace {

using e2e::bbs;
using e2e::clr;

const std::string side_clr = toolkit::display_directory + "/QDNEW1.CLR";
const std::string side_bbs = toolkit::display_directory + "/QDNEW1.BBS";

std::string node_of(int number) { return "NODE" + std::to_string(number); }

// A node directory with the sysop file and a drop file about this caller.
void lay_out_node(const e2e::Drive& drive, int node, const std::string& caller) {
    drive.make_directory(node_of(node));
    drive.make_directory(toolkit::display_directory);
    drive.write(node_of(node) + "/SYSOP.DAT", "Sysop Sam\r\n");
    drive.write(node_of(node) + "/DOOR.SYS", toolkit::drop_file(caller, "Oslo", "38400"));
}

toolkit::ProgramRun call(const e2e::Drive& drive, int node, const std::string& caller,
                         const std::vector<std::string>& switches) {
    lay_out_node(drive, node, caller);
    return drive.run("tolva", node_of(node), "", {}, switches);
}

// The callers (node:name) of a display file that is one whole box, newest first;
// {"<not a list>"} for any other file.
std::vector<std::string> listed(const std::string& file) {
    std::regex line(
        "      [0-9]{2}:[0-9]{2}:[0-9]{2}  NODE ([0-9]+):(.*)   From:Oslo   "
        "COM1:38400");
    std::vector<std::string> callers;
    for (const std::string& text : e2e::box_data_lines(file)) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) return {"<not a list>"};
        callers.push_back(match[1].str() + ":" + match[2].str());
    }
    return callers;
}

std::vector<std::string> names(const std::vector<std::string>& node_and_names) {
    std::vector<std::string> result;
    for (const std::string& entry : node_and_names)
        result.push_back(entry.substr(entry.find(':') + 1));
    return result;
}

std::vector<std::string> newest_first(const std::string& prefix, int last, int count) {
    std::vector<std::string> result;
    for (int i = last; i >= 1 && int(result.size()) < count; --i)
        result.push_back(prefix + std::to_string(i));
    return result;
}

TEST(CallerList, KeepsTheLastCallersNewestFirst) {
    struct Case {
        const char* name;
        int keep, calls;
    };
    const Case cases[] = {
        {"one, as ever", 1, 3},
        {"three over five calls", 3, 5},
        {"fewer callers than kept", 5, 3},
        {"ninety-nine over a hundred and two calls", 99, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive drive;
        for (int i = 1; i <= c.calls; ++i) {
            toolkit::ProgramRun run =
                call(drive, 1, "Caller " + std::to_string(i), {"-K", std::to_string(c.keep)});
            ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
            ASSERT_NE(run.output.find(e2e::added), std::string::npos) << run.output;
        }
        std::vector<std::string> expected = newest_first("Caller ", c.calls, c.keep);
        EXPECT_EQ(names(listed(drive.read(clr))), expected);
        EXPECT_EQ(names(listed(drive.read(bbs))), expected);
        EXPECT_EQ(drive.list(toolkit::display_directory).size(), 2u) << "no side file left";
    }
}

// Without -K the files hold today's record; with -K 1 the same bytes.
TEST(CallerList, KeepOneWritesTodaysRecord) {
    e2e::Drive without, with;
    ASSERT_EQ(call(without, 1, "Ann Lee", {}).exit_code, 0);
    ASSERT_EQ(call(with, 1, "Ann Lee", {"--keep=1"}).exit_code, 0);
    std::regex time("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    EXPECT_EQ(std::regex_replace(with.read(clr), time, "T"),
              std::regex_replace(without.read(clr), time, "T"));
    EXPECT_EQ(listed(without.read(clr)), std::vector<std::string>{"1:Ann Lee"});
}

// An old file that is not the door's whole box gives no callers: the list starts again,
// and nothing of that file reaches the new one.
TEST(CallerList, StartsAgainAfterAFileThatIsNotTheDoors) {
    e2e::Drive maker;
    for (int i = 1; i <= 2; ++i) call(maker, 1, "Old " + std::to_string(i), {"-K", "3"});
    std::string whole = maker.read(clr);
    ASSERT_EQ(names(listed(whole)), (std::vector<std::string>{"Old 2", "Old 1"}));
    std::string edited = whole;
    edited.replace(edited.find("Old 1"), 5, "@EXEC");
    struct Case {
        const char* name;
        std::string old;
    };
    const Case cases[] = {
        {"the sysop's own art", "\x1B[2J\x1B[1;33mThe last callers of my BBS\r\n"},
        {"a data line edited to hold a code", edited},
        {"a file cut in its last line", whole.substr(0, whole.size() - 20)},
        {"a file cut in a data line", whole.substr(0, whole.find("Old 1") + 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive drive;
        e2e::lay_out_door_node(drive, {.old_clr = c.old, .old_bbs = c.old});
        lay_out_node(drive, 1, "New Caller");
        ASSERT_EQ(drive.run("tolva", node_of(1), "", {}, {"-K", "5"}).exit_code, 0);
        EXPECT_EQ(names(listed(drive.read(clr))), std::vector<std::string>{"New Caller"});
        EXPECT_EQ(names(listed(drive.read(bbs))), std::vector<std::string>{"New Caller"});
    }
}

TEST(CallerList, TheSysopsCallLeavesTheListAlone) {
    e2e::Drive drive;
    call(drive, 1, "Ann", {"-K", "3"});
    std::string before = drive.read(clr);
    toolkit::ProgramRun run = call(drive, 1, "Sysop Sam", {"-K", "3"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.output.find("SYSOP Called Local"), std::string::npos) << run.output;
    EXPECT_EQ(drive.read(clr), before);
    EXPECT_EQ(drive.read(bbs), before);
}

// Nodes 1, 2 and 12 with -F 1 keep one list in node 1's files, each caller with the node.
TEST(CallerList, NodesShareOneListWithDisplayNodeOne) {
    e2e::Drive drive;
    const int nodes[] = {1, 2, 12, 2};
    for (size_t i = 0; i < 4; ++i) {
        toolkit::ProgramRun run = call(drive, nodes[i], "Caller " + std::to_string(i + 1),
                                       {"-N", std::to_string(nodes[i]), "-F", "1", "-K", "10"});
        ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
    }
    std::vector<std::string> expected = {"2:Caller 4", "12:Caller 3", "2:Caller 2", "1:Caller 1"};
    EXPECT_EQ(listed(drive.read(clr)), expected);
    EXPECT_EQ(listed(drive.read(bbs)), expected);
    EXPECT_EQ(drive.list(toolkit::display_directory).size(), 2u) << "only node 1's files";
}

// Doors on sixteen nodes (1, 2, 12 among them) at once, round after round, all with -F 1
// and -K 99: after each round the list holds 99 callers or every one so far, each once,
// the callers of the last six rounds (96) all there, and newer rounds first. Without the
// run lock (a drive whose lock file cannot be opened) doors collide in the first round.
TEST(CallerList, SixteenNodesAtOnceLoseNoCaller) {
    constexpr int door_count = 16, rounds = 30, whole_rounds_kept = 99 / door_count;
    const int nodes[door_count] = {1, 2, 12, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16};
    e2e::Drive drive;
    std::vector<std::string> all;  // every caller so far, a round after another
    auto round_of = [](const std::string& entry) {
        return std::stoi(entry.substr(entry.find(":R") + 2));
    };
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<toolkit::RunningProgram> doors;
        for (int node : nodes) {
            std::string name = "R" + std::to_string(round) + "N" + std::to_string(node);
            all.push_back(std::to_string(node) + ":" + name);
            lay_out_node(drive, node, name);
            toolkit::ProgramStart start = drive.start_of("tolva", node_of(node));
            start.arguments = {"-N", std::to_string(node), "-F", "1", "-K", "99"};
            start.streams = toolkit::Streams::null_device;
            start.time_limit_seconds = 60;
            doors.push_back(toolkit::start_program(start));
        }
        for (toolkit::RunningProgram& door : doors) {
            ASSERT_TRUE(door.started());
            EXPECT_EQ(door.finish().exit_code, 0);
        }
        std::vector<std::string> list = listed(drive.read(clr));
        ASSERT_EQ(listed(drive.read(bbs)), list);
        ASSERT_EQ(list.size(), std::min<size_t>(99, all.size()));
        std::vector<std::string> sorted_list = list;
        std::sort(sorted_list.begin(), sorted_list.end());
        ASSERT_EQ(std::adjacent_find(sorted_list.begin(), sorted_list.end()), sorted_list.end())
            << "a caller twice";
        for (const std::string& entry : all) {
            if (round_of(entry) <= round - whole_rounds_kept) continue;
            ASSERT_TRUE(std::binary_search(sorted_list.begin(), sorted_list.end(), entry))
                << entry << " is lost";
        }
        for (size_t i = 1; i < list.size(); ++i)
            ASSERT_GE(round_of(list[i - 1]), round_of(list[i])) << list[i - 1] << " " << list[i];
    }
}

// ---- stopped runs ---------------------------------------------------------------------

// Three callers kept; the fourth's run (-K 5) is stopped somewhere; then a fifth caller.
// The display file of the three old callers, made by the door once.
const std::string& old_list() {
    static const std::string file = [] {
        e2e::Drive maker;
        for (int i = 1; i <= 3; ++i) call(maker, 1, "Old " + std::to_string(i), {"-K", "5"});
        return maker.read(clr);
    }();
    return file;
}

struct Stopped {
    e2e::Drive drive;
    Stopped() {
        e2e::lay_out_door_node(drive, {.old_clr = old_list(), .old_bbs = old_list()});
        lay_out_node(drive, 1, "Stopped");
    }

    // What is wrong with the display files now (each absent or a whole box), "" if nothing.
    std::string shown_files() const {
        for (const std::string& file : {clr, bbs})
            if (drive.exists(file) &&
                listed(drive.read(file)) == std::vector<std::string>{"<not a list>"})
                return file + " is shown cut or foreign:\n" + drive.read(file);
        return "";
    }

    // "" when the run left no side file; a failed write removes what the run made of them.
    std::string side_files_left() const {
        for (const std::string& file : {side_clr, side_bbs})
            if (drive.exists(file)) return file + " is left:\n" + drive.read(file);
        return "";
    }

    // The next caller's run, and what is wrong with its list ("" if nothing); kept_stopped
    // tells whether the list holds the stopped run's caller.
    std::string next_run() {
        toolkit::ProgramRun run = call(drive, 1, "Next", {"-K", "5"});
        if (run.exit_code != 0)
            return "next run ended with " + std::to_string(run.exit_code) + ": " + run.output +
                   run.errors;
        std::vector<std::string> list = names(listed(drive.read(clr)));
        const std::vector<std::string> with_stopped = {"Next", "Stopped", "Old 3", "Old 2",
                                                       "Old 1"};
        const std::vector<std::string> without = {"Next", "Old 3", "Old 2", "Old 1"};
        kept_stopped = list == with_stopped;
        if (list != with_stopped && list != without) {
            std::string shown;
            for (const std::string& name : list) shown += name + "|";
            return "the next list is " + shown;
        }
        if (names(listed(drive.read(bbs))) != list) return "the .BBS holds another list";
        if (drive.list(toolkit::display_directory).size() != 2) return "a side file is left";
        return "";
    }
    bool kept_stopped = false;
};

std::string timeout_path() {
    return std::filesystem::relative("/usr/bin/timeout", BUILD_DIR).string();
}

// The door alone (not the interpreter) under strace with these options.
toolkit::ProgramRun traced(const e2e::Drive& drive, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"-k", "2", "20", e2e::strace_path(), "-qq"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(),
                     {"-E", e2e::untraced_leak_checks(), toolkit::build_path("tolva"), "-K", "5"});
    return drive.run(timeout_path(), node_of(1), "", {}, arguments);
}

// Each system call of a clean run as its name and its number among the calls of that
// name (strace counts the calls of each name for when=).
std::vector<std::pair<std::string, int>> system_calls_of_a_clean_run() {
    Stopped clean;
    std::string log = clean.drive.host("strace.log");
    toolkit::ProgramRun run = traced(clean.drive, {"-o", log});
    if (run.exit_code != 0) return {};
    std::vector<std::pair<std::string, int>> calls;
    std::map<std::string, int> counts;
    std::istringstream lines(toolkit::host_file_bytes(log));
    std::string line;
    std::regex call_line("^([a-z_0-9]+)\\(.*");
    std::smatch match;
    while (std::getline(lines, line)) {
        if (!std::regex_match(line, match, call_line)) continue;
        calls.push_back({match[1], ++counts[match[1]]});
    }
    return calls;
}

TEST(StoppedRun, KilledAtEverySystemCallLosesNoCaller) {
    if (e2e::strace_path().empty()) GTEST_SKIP() << "strace is not installed";
    std::vector<std::pair<std::string, int>> calls = system_calls_of_a_clean_run();
    ASSERT_GT(calls.size(), 10u);
    size_t killed_runs = 0, kept_stopped = 0;
    for (const auto& [name, number] : calls) {
        std::string when = name + ":when=" + std::to_string(number);
        SCOPED_TRACE("killed at " + when);
        Stopped stopped;
        toolkit::ProgramRun run = traced(
            stopped.drive, {"-o", "/dev/null", "-e",
                            "inject=" + name + ":signal=SIGKILL:when=" + std::to_string(number)});
        if (run.exit_code != 0) ++killed_runs;
        EXPECT_EQ(stopped.shown_files(), "");
        EXPECT_EQ(stopped.next_run(), "");
        kept_stopped += stopped.kept_stopped;
    }
    EXPECT_GT(killed_runs, calls.size() * 9 / 10) << "the injection did not stop the runs";
    // Killed early the run's caller is lost, killed once its files are whole it is kept.
    EXPECT_GT(kept_stopped, 0u);
    EXPECT_LT(kept_stopped, calls.size());
}

// Every write of the door fails in turn (EIO), then with the disk full (ENOSPC): no side
// file is left, and the next run's list has every caller.
TEST(StoppedRun, AFailedWriteLosesNoCaller) {
    if (e2e::strace_path().empty()) GTEST_SKIP() << "strace is not installed";
    for (const char* error : {"EIO", "ENOSPC"}) {
        for (int when = 1; when <= 8; ++when) {
            SCOPED_TRACE(std::string(error) + " at write " + std::to_string(when));
            Stopped stopped;
            traced(stopped.drive,
                   {"-o", "/dev/null", "-e",
                    "inject=write:error=" + std::string(error) + ":when=" + std::to_string(when)});
            EXPECT_EQ(stopped.shown_files(), "");
            EXPECT_EQ(stopped.side_files_left(), "");
            EXPECT_EQ(stopped.next_run(), "");
        }
    }
}

// The display directory a small disk (tmpfs, counted in pages of 4 KiB) that the old
// files fill to each level: no page left, then one, two and three.
TEST(StoppedRun, AFullDiskAtEveryLevelLosesNoCaller) {
    for (int free_pages = 0; free_pages <= 3; ++free_pages) {
        SCOPED_TRACE(std::to_string(free_pages) + " pages left");
        Stopped stopped;
        std::string display = stopped.drive.host(toolkit::display_directory);
        std::string kept = stopped.drive.host("KEPT");
        std::filesystem::rename(display, kept);
        std::filesystem::create_directory(display);
        std::string size = std::to_string(4 * (2 + free_pages)) + "k";
        if (std::system(("mount -t tmpfs -o size=" + size + " tmpfs '" + display + "' 2>/dev/null")
                            .c_str()) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        std::filesystem::copy(kept, display);
        toolkit::ProgramRun run = stopped.drive.run("tolva", node_of(1), "", {}, {"-K", "5"});
        if (free_pages == 0) {
            EXPECT_EQ(run.exit_code, 61) << run.output;
        }
        EXPECT_EQ(stopped.shown_files(), "");
        EXPECT_EQ(stopped.side_files_left(), "");
        std::string problem = "room not made";
        if (std::system(("mount -o remount,size=64k '" + display + "'").c_str()) == 0)
            problem = stopped.next_run();
        std::system(("umount -l '" + display + "'").c_str());
        EXPECT_EQ(problem, "");
    }
}

}  // namespace
