// The shared toolkit's temporary drive and program runner under the names of the end-to-end
// tests: drive C with the stand-in interpreter as \COMMAND.COM, and the built programs run on it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "e2e/door_files.h"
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

// What a door's node holds: NODE1 with the sysop file and the drop file (no file where
// nullopt), and QD\DISPLAY with the display files (left as they are where empty).
struct DoorNode {
    std::optional<std::string> sysop_file = sysop_line;
    std::optional<std::string> door_file = toolkit::drop_file("John Doe", "Oslo", "38400");
    std::string old_clr = "";
    std::string old_bbs = "";
};

// Lays the node out on the drive with its directories; laid out again, it writes or
// removes each of NODE1's files as the node says.
void lay_out_door_node(const Drive& drive, const DoorNode& door_node = {});

// The door run in its node as the BBS runs it: no input, these environment entries.
toolkit::ProgramRun run_door(const Drive& drive, const std::vector<std::string>& environment = {});

}  // namespace e2e
