// Drive C of the end-to-end tests: the stand-in interpreter linked in, the built programs
// run by the shared runner.
#include "e2e/drive.h"

#include <cstdio>

#include "e2e/door_files.h"

namespace e2e {

// Makes a temporary drive ready for the built programs: the interpreter is linked into its root on
// construction, before a program can look for it. A run starts from the common settings of
// start_of and adds its own arguments, input and environment; the node layout fills such a drive
// for the door tests.
Drive::Drive() { toolkit::link_interpreter(root()); }

toolkit::ProgramStart Drive::start_of(const std::string& program,
                                      const std::string& working_directory) const {
    toolkit::ProgramStart start;
    start.program = toolkit::build_path(program);
    start.drive_c = root();
    // Programs start in a host directory, so the path on the drive is translated first.
    start.working_directory = host(working_directory);
    return start;
}

toolkit::ProgramRun Drive::run(const std::string& program, const std::string& working_directory,
                               const std::string& input,
                               const std::vector<std::string>& extra_environment,
                               const std::vector<std::string>& arguments) const {
    toolkit::ProgramStart start = start_of(program, working_directory);
    start.arguments = arguments;
    start.input = input;
    start.extra_environment = extra_environment;
    return toolkit::run_program(start);
}

namespace {

void write_or_remove(const Drive& drive, const std::string& path,
                     const std::optional<std::string>& bytes) {
    if (bytes) {
        drive.write(path, *bytes);
    } else {
        std::remove(drive.host(path).c_str());
    }
}

}  // namespace

void lay_out_door_node(const Drive& drive, const DoorNode& door_node) {
    drive.make_directory(toolkit::display_directory);
    drive.make_directory(node);
    write_or_remove(drive, node + "/SYSOP.DAT", door_node.sysop_file);
    write_or_remove(drive, node + "/DOOR.SYS", door_node.door_file);
    if (!door_node.old_clr.empty()) drive.write(clr, door_node.old_clr);
    if (!door_node.old_bbs.empty()) drive.write(bbs, door_node.old_bbs);
}

toolkit::ProgramRun run_door(const Drive& drive, const std::vector<std::string>& environment) {
    return drive.run("tolva", node, "", environment);
}

}  // namespace e2e
