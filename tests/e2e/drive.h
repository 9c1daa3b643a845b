// The shared toolkit's temporary drive and program runner under the names of the end-to-end
// tests: drive C with the stand-in interpreter as \COMMAND.COM, and the built programs run on it.
#pragma once
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_drive.h"

namespace e2e {

// drive C with the stand-in interpreter linked, and the runner of the built programs on it.
class Drive : public toolkit::TempDrive {
public:
    Drive();  // an empty drive C with the stand-in interpreter as \COMMAND.COM

    // Runs a built program (a name under the build directory) with drive C mapped here
    // (unless extra_environment has its own DOS_DRIVE_C entry), the working directory at
    // working_directory on the drive, no controlling terminal; arguments follow the
    // program's name in its argv.
    toolkit::ProgramRun run(const std::string& program, const std::string& working_directory,
                            const std::string& input = "",
                            const std::vector<std::string>& extra_environment = {},
                            const std::vector<std::string>& arguments = {}) const;
    // The same start, for the toolkit's start_program or run_program with other streams.
    toolkit::ProgramStart start_of(const std::string& program,
                                   const std::string& working_directory) const;
};

// A door's node on the drive: NODE1 with the sysop file (Sysop Sam) and a drop file about
// John Doe from Oslo, and QD\DISPLAY, holding display files of these bytes unless empty.
void lay_out_door_node(const Drive& drive, const std::string& old_clr = "",
                       const std::string& old_bbs = "");

}  // namespace e2e
