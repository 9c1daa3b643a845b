// A temporary DOS drive C on the host for running the built programs, and a runner that
// starts one of them there with its own environment, standard input and output.
#pragma once
#include <string>
#include <vector>

namespace e2e {

struct ProgramRun {
    int exit_code = -1;       // -1 when the program did not exit normally
    std::string output;       // everything on standard output
    std::string errors;       // everything on standard error
    int signal = 0;           // the signal that ended the program, 0 when it exited
};

class Drive {
public:
    Drive();                  // an empty drive C with the stand-in interpreter as \COMMAND.COM
    ~Drive();
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    // Host path of a DOS path on this drive, written with '/' ("QD/DISPLAY/QDNOD1.BBS").
    std::string host(const std::string& dos_path) const;
    void write(const std::string& dos_path, const std::string& bytes) const;
    std::string read(const std::string& dos_path) const;
    bool exists(const std::string& dos_path) const;
    void make_directory(const std::string& dos_path) const;
    void make_read_only(const std::string& dos_path) const;
    std::vector<std::string> list(const std::string& dos_directory) const;

    // Runs a built program (a name under the build directory) with drive C mapped here
    // (unless extra_environment has its own DOS_DRIVE_C entry), the working directory at
    // working_directory on the drive, no controlling terminal; arguments follow the
    // program's name in its argv.
    ProgramRun run(const std::string& program, const std::string& working_directory,
                   const std::string& input = "",
                   const std::vector<std::string>& extra_environment = {},
                   const std::vector<std::string>& arguments = {}) const;

    const std::string& root() const { return root_; }

private:
    std::string root_;
};

std::string build_path(const std::string& name);

}  // namespace e2e
