// Drive C of the end-to-end tests: the stand-in interpreter linked in, the built programs
// run by the shared runner.
#include "e2e/drive.h"

namespace e2e {

Drive::Drive() { toolkit::link_interpreter(root()); }

toolkit::ProgramStart Drive::start_of(const std::string& program,
                                      const std::string& working_directory) const {
    toolkit::ProgramStart start;
    start.program = toolkit::build_path(program);
    start.drive_c = root();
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

}  // namespace e2e
