// Drive C of the end-to-end tests: the stand-in interpreter linked in, the built programs
// run by the shared runner.
#include "e2e/drive.h"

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

void lay_out_door_node(const Drive& drive, const std::string& old_clr, const std::string& old_bbs) {
    drive.make_directory("QD/DISPLAY");
    drive.make_directory(node);
    drive.write(node + "/SYSOP.DAT", "Sysop Sam\r\n");
    drive.write(node + "/DOOR.SYS", toolkit::drop_file("John Doe", "Oslo", "38400"));
    // An empty string means no file at all, so an existing but empty display file cannot be
    // requested here.
    if (!old_clr.empty()) drive.write(clr, old_clr);
    if (!old_bbs.empty()) drive.write(bbs, old_bbs);
}

}  // namespace e2e
