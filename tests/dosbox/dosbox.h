// Running the DOS programs in DOSBox: a temporary host directory mounted as drive C, a
// batch file of commands, DOSBox with no window, and the files read back afterwards.
#pragma once
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_drive.h"

namespace dosbox {

// Host path of a built DOS program: "TOLVA.COM" under the build's dos/, a test helper
// ("KEYS.COM") under dos/tests/. The build's dos_programs target makes them.
std::string program_path(const std::string& name);
// Whether the DOS programs and every test helper are there; else log names the missing.
bool programs_built(std::string* log);

// The shared toolkit's temporary drive under the DOSBox tests' name, with DOS names.
class Drive : public toolkit::TempDrive {
public:
    // An empty temporary directory. DOS paths on it are written with '\' or '/', any
    // case ("qd\display\x.bbs").
    Drive() : TempDrive(toolkit::DriveNames::dos, "tolva-dosbox") {}
    // Copies a built program into the root ("TOLVA.COM", "KEYS.COM").
    void add_program(const std::string& name) const;
};

struct Run {
    bool finished = false;  // DOSBox ended by itself within the time limit
    std::string log;        // what DOSBox printed
};

// Runs the batch lines (written to C:\RUN.BAT) in one DOSBox session with C: current,
// on DOSBox's machine type ("svga_s3", "hercules", "cga" ...).
Run run(const Drive& drive, const std::vector<std::string>& batch_lines,
        const std::string& machine = "svga_s3");

// Batch lines that record the exit code of the command just before them in a file on
// the drive, read back by exit_code (-1 when the file is missing).
std::vector<std::string> record_exit_code(const std::string& file);
int exit_code(const Drive& drive, const std::string& file);

// A command line followed by the lines that record its exit code.
std::vector<std::string> command_with_exit_code(const std::string& command,
                                                const std::string& file);
// The same lines added to the end of a batch.
void add_command_with_exit_code(std::vector<std::string>& batch, const std::string& command,
                                const std::string& file);

// A host program run natively with drive C mapped to the drive (DOS_DRIVE_C), in the
// given directory of the drive, standard input from a string, standard output captured:
// the shared toolkit's runner with the DOSBox tests' time limit.
toolkit::ProgramRun run_native(const Drive& drive, const std::string& program,
                               const std::string& working_directory, const std::string& input = "");

}  // namespace dosbox
