// The door's switches on the scripted machine: every accepted form gives its values, every
// wrong switch or value is named on standard error and ends with 2 before anything is
// touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_options.h"
#include "services/program_frame.h"
#include "support/fake_files.h"
#include "support/fake_system.h"

namespace {

using Arguments = std::vector<std::string>;
const fake::Host linux_host = fake::Host::linux_host;
const fake::Host dos = fake::Host::dos;

struct SwitchRun {
    int exit_code;
    bool returned;  // the door went on to run
    uint16_t node;
    uint8_t keep;
    uint16_t display_node;
    std::string drop_place;
    std::string output, errors;
};

// The door's start with these arguments on that host; the request is what each host's
// platform makes of them (Linux: arguments that are no request are the program's own;
// DOS: a run for anything but "/?").
SwitchRun start_door(fake::Host host, const Arguments& arguments) {
    fake::reset_machine();
    fake::set_host(host);
    fake::set_arguments(arguments);
    bool linux_with_arguments = host == linux_host && !arguments.empty();
    fake::set_command_request(linux_with_arguments ? pc::CommandRequest::own_arguments
                                                   : pc::CommandRequest::run);
    static SwitchRun run;
    run = SwitchRun{};
    int code = fake::run_program([] {
        start_program("TOLVA   ", no_usage_lines, read_door_switches);
        run.returned = true;
        const DoorOptions& options = door_options();
        run.node = options.node;
        run.keep = options.keep;
        run.display_node = options.display_node;
        const ByteString& drop = options.drop_place;
        run.drop_place.assign(reinterpret_cast<const char*>(drop.bytes()), drop.length());
        end_program();
    });
    run.exit_code = code;
    run.output = fake::standard_output();
    run.errors = fake::standard_error();
    return run;
}

TEST(DoorSwitches, EachAcceptedFormGivesItsValues) {
    struct Case {
        const char* name;
        fake::Host host;
        Arguments arguments;
        uint16_t node;
        std::string drop_place;
        uint8_t keep;
        uint16_t display_node;
    };
    const Case cases[] = {
        {"no switches: node 1, C:DOOR.SYS, one caller", linux_host, {}, 1, "", 1, 0},
        {"no tail on DOS", dos, {}, 1, "", 1, 0},
        {"node as the next argument", linux_host, {"-N", "2"}, 2, "", 1, 0},
        {"node attached, lower case", linux_host, {"-n2"}, 2, "", 1, 0},
        {"leading zeros", linux_host, {"-N", "012"}, 12, "", 1, 0},
        {"the highest node", linux_host, {"-N999"}, 999, "", 1, 0},
        {"long node with =", linux_host, {"--node=12"}, 12, "", 1, 0},
        {"long node, value apart", linux_host, {"--node", "3"}, 3, "", 1, 0},
        {"drop file as given", linux_host, {"-D", "/srv/bbs/node2"}, 1, "/srv/bbs/node2", 1, 0},
        {"drop file attached, a DOS path", linux_host, {"-dC:\\NODE2"}, 1, "C:\\NODE2", 1, 0},
        {"long drop file with a blank", linux_host, {"--drop-file=a b"}, 1, "a b", 1, 0},
        {"long drop file apart", linux_host, {"--drop-file", "DOOR.SYS"}, 1, "DOOR.SYS", 1, 0},
        {"a drop file that looks like a switch", linux_host, {"-D", "-N"}, 1, "-N", 1, 0},
        {"keep 99", linux_host, {"-K", "99"}, 1, "", 99, 0},
        {"keep attached", linux_host, {"-k1"}, 1, "", 1, 0},
        {"long keep", linux_host, {"--keep=5"}, 1, "", 5, 0},
        {"display node", linux_host, {"-F", "1"}, 1, "", 1, 1},
        {"long display node", linux_host, {"--display-node=3"}, 1, "", 1, 3},
        {"every switch", linux_host, {"-N", "3", "-f1", "--keep", "10", "-D/d"}, 3, "/d", 10, 1},
        {"the last of a switch given twice", linux_host, {"-N", "2", "--node=5"}, 5, "", 1, 0},
        {"DOS slash, attached", dos, {"/N2"}, 2, "", 1, 0},
        {"DOS slash, apart, lower case", dos, {"/n", "12"}, 12, "", 1, 0},
        {"DOS dash and slash", dos, {"-N2", "/Dc:\\node2"}, 2, "c:\\node2", 1, 0},
        {"DOS keep and display node", dos, {"/K3", "/f", "1"}, 1, "", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchRun run = start_door(c.host, c.arguments);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_TRUE(run.returned);
        EXPECT_EQ(run.node, c.node);
        EXPECT_EQ(run.drop_place, c.drop_place);
        EXPECT_EQ(run.keep, c.keep);
        EXPECT_EQ(run.display_node, c.display_node);
        EXPECT_EQ(run.errors, "");
        EXPECT_TRUE(fake::host_hint_files().empty());
    }
}

TEST(DoorSwitches, EveryWrongSwitchIsNamedAndTouchesNothing) {
    struct Case {
        const char* name;
        fake::Host host;
        Arguments arguments;
        std::string line;  // after "tolva: "
    };
    const std::string node_range = "' (a number from 1 to 999)";
    const std::string keep_range = "' (a number from 1 to 99)";
    const Case cases[] = {
        {"node 0", linux_host, {"-N", "0"}, "invalid node '0" + node_range},
        {"node 1000", linux_host, {"-N", "1000"}, "invalid node '1000" + node_range},
        {"node not a number", linux_host, {"-N", "x"}, "invalid node 'x" + node_range},
        {"node with a tail", linux_host, {"-N2x"}, "invalid node '2x" + node_range},
        {"negative node", linux_host, {"-N", "-1"}, "invalid node '-1" + node_range},
        {"node beyond any word",
         linux_host,
         {"-N", "99999999999"},
         "invalid node '99999999999" + node_range},
        {"long node 0", linux_host, {"--node=0"}, "invalid node '0" + node_range},
        {"long node 1000 apart", linux_host, {"--node", "1000"}, "invalid node '1000" + node_range},
        {"node without a value", linux_host, {"-N"}, "option '-N' needs a value"},
        {"node with an empty value", linux_host, {"-n", ""}, "option '-n' needs a value"},
        {"long node without a value", linux_host, {"--node"}, "option '--node' needs a value"},
        {"long node with an empty value", linux_host, {"--node="}, "option '--node' needs a value"},
        {"drop file without a value", linux_host, {"-D"}, "option '-D' needs a value"},
        {"long drop file without a value",
         linux_host,
         {"--drop-file="},
         "option '--drop-file' needs a value"},
        {"keep 0", linux_host, {"-K", "0"}, "invalid number of callers to keep '0" + keep_range},
        {"keep 100",
         linux_host,
         {"--keep=100"},
         "invalid number of callers to keep '100" + keep_range},
        {"display node 0", linux_host, {"-F0"}, "invalid display node '0" + node_range},
        {"display node 1000",
         linux_host,
         {"--display-node=1000"},
         "invalid display node '1000" + node_range},
        {"hints without a file", linux_host, {"--hints"}, "option '--hints' needs a value"},
        {"an unknown letter", linux_host, {"-X"}, "unknown option '-X'"},
        {"an unknown long option", linux_host, {"--nodes=2"}, "unknown option '--nodes=2'"},
        {"a long name in capitals", linux_host, {"--NODE=2"}, "unknown option '--NODE=2'"},
        {"a plain word", linux_host, {"node"}, "unexpected argument 'node'"},
        {"a lone dash", linux_host, {"-"}, "unexpected argument '-'"},
        {"a word after the switches",
         linux_host,
         {"-N", "2", "extra"},
         "unexpected argument 'extra'"},
        {"the first wrong one is named",
         linux_host,
         {"-N", "0", "-X"},
         "invalid node '0" + node_range},
        {"a slash on Linux", linux_host, {"/N", "2"}, "unexpected argument '/N'"},
        {"no letters on DOS", dos, {"/N0"}, "invalid node '0" + node_range},
        {"no long options on DOS", dos, {"--node=2"}, "unknown option '--node=2'"},
        {"no hints file on DOS", dos, {"--hints=H"}, "unknown option '--hints=H'"},
        {"an unknown slash switch on DOS", dos, {"/X"}, "unknown option '/X'"},
        {"/? among switches on DOS", dos, {"-N", "2", "/?"}, "unknown option '/?'"},
        {"DOS node without a value", dos, {"/N"}, "option '/N' needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchRun run = start_door(c.host, c.arguments);
        bool on_linux = c.host == linux_host;
        std::string name = on_linux ? "tolva" : "TOLVA";
        std::string line_end = on_linux ? "\n" : "\r\n";
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_FALSE(run.returned);
        EXPECT_EQ(run.errors, name + ": " + c.line + line_end + "retry of " + name + line_end);
        EXPECT_EQ(run.output, "");
        EXPECT_FALSE(fake::handlers_taken());
        EXPECT_TRUE(fake::calls().empty()) << "no file was touched";
        EXPECT_TRUE(fake::executions().empty());
        EXPECT_TRUE(fake::host_hint_files().empty());
    }
}

TEST(DoorSwitches, ARequestAloneIsStillAnswered) {
    fake::reset_machine();
    fake::set_host(linux_host);
    fake::set_arguments({"--help"});
    fake::set_command_request(pc::CommandRequest::usage);
    static bool returned;
    returned = false;
    int code = fake::run_program([] {
        start_program("TOLVA   ", no_usage_lines, read_door_switches);
        returned = true;
        end_program();
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(returned);
    EXPECT_EQ(fake::standard_output().rfind("synopsis of tolva\n", 0), 0u);
    EXPECT_EQ(fake::standard_error(), "");
}

TEST(DoorSwitches, ARequestWithMoreAfterItIsNamedByTheHost) {
    fake::reset_machine();
    fake::set_host(linux_host);
    fake::set_arguments({"--help", "-N", "2"});
    fake::set_command_request(pc::CommandRequest::wrong_arguments);
    int code = fake::run_program([] {
        start_program("TOLVA   ", no_usage_lines, read_door_switches);
        end_program();
    });
    EXPECT_EQ(code, 2);
    EXPECT_EQ(fake::standard_error(), "wrong argument for tolva\n");
    EXPECT_EQ(fake::standard_output(), "");
}

TEST(DoorSwitches, TheHintsFileIsHandedToTheHostAfterTheSwitchesAreChecked) {
    SwitchRun run = start_door(linux_host, {"--hints=/srv/log/hints", "-N", "2"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.node, 2);
    EXPECT_EQ(fake::host_hint_files(), std::vector<std::string>{"/srv/log/hints"});

    run = start_door(linux_host, {"--hints", "/srv/log/hints", "-N", "0"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(fake::host_hint_files().empty()) << "a wrong switch opens no hints file";
}

TEST(DoorSwitches, AHintsFileTheHostCannotOpenIsAWrongArgument) {
    fake::reset_machine();
    fake::set_host(linux_host);
    fake::set_arguments({"--hints=/srv/link"});
    fake::set_command_request(pc::CommandRequest::own_arguments);
    fake::set_host_hints_result(pc::dos_access_denied);
    int code = fake::run_program([] {
        start_program("TOLVA   ", no_usage_lines, read_door_switches);
        end_program();
    });
    EXPECT_EQ(code, 2);
    EXPECT_EQ(fake::standard_error(),
              "tolva: cannot append host hints to '/srv/link'\nretry of tolva\n");
    EXPECT_FALSE(fake::handlers_taken());
}

}  // namespace
