// A temporary DOS drive C on the host, and a runner for the built programs.
#include "e2e/drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

std::string build_path(const std::string& name) { return std::string(BUILD_DIR) + "/" + name; }

Drive::Drive() {
    char pattern[] = "/tmp/tolva-drive-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    if (symlink(build_path("doscmd").c_str(), host("COMMAND.COM").c_str()) != 0)
        throw std::runtime_error("symlink");
}

Drive::~Drive() {
    std::string command = "chmod -R u+w '" + root_ + "' && rm -rf '" + root_ + "'";
    if (std::system(command.c_str()) != 0) {
    }
}

std::string Drive::host(const std::string& dos_path) const {
    return dos_path.empty() ? root_ : root_ + "/" + dos_path;
}

void Drive::write(const std::string& dos_path, const std::string& bytes) const {
    std::ofstream file(host(dos_path), std::ios::binary);
    file << bytes;
}

std::string Drive::read(const std::string& dos_path) const {
    std::ifstream file(host(dos_path), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool Drive::exists(const std::string& dos_path) const {
    struct stat info;
    return lstat(host(dos_path).c_str(), &info) == 0;
}

void Drive::make_directory(const std::string& dos_path) const {
    std::string command = "mkdir -p '" + host(dos_path) + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("mkdir");
}

void Drive::make_read_only(const std::string& dos_path) const {
    chmod(host(dos_path).c_str(), 0444);
}

std::vector<std::string> Drive::list(const std::string& dos_directory) const {
    std::vector<std::string> names;
    if (DIR* directory = opendir(host(dos_directory).c_str())) {
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(directory);
    }
    return names;
}

ProgramRun Drive::run(const std::string& program, const std::string& working_directory,
                      const std::string& input,
                      const std::vector<std::string>& extra_environment,
                      const std::vector<std::string>& arguments) const {
    char out_pattern[] = "/tmp/tolva-out-XXXXXX";
    int out_fd = mkstemp(out_pattern);
    char in_pattern[] = "/tmp/tolva-in-XXXXXX";
    int in_fd = mkstemp(in_pattern);
    char error_pattern[] = "/tmp/tolva-err-XXXXXX";
    int error_fd = mkstemp(error_pattern);
    if (out_fd < 0 || in_fd < 0 || error_fd < 0) throw std::runtime_error("mkstemp");
    if (::write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        throw std::runtime_error("write");
    lseek(in_fd, 0, SEEK_SET);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        if (text.rfind("DOS_DRIVE_", 0) == 0 || text.rfind("COMSPEC=", 0) == 0) continue;
        environment.push_back(text);
    }
    bool own_drive_c = false;   // an extra entry for drive C replaces this drive's
    for (const std::string& entry : extra_environment)
        own_drive_c = own_drive_c || entry.rfind("DOS_DRIVE_C=", 0) == 0;
    if (!own_drive_c) environment.push_back("DOS_DRIVE_C=" + root_);
    for (const std::string& entry : extra_environment) environment.push_back(entry);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = build_path(program);
    std::string directory = host(working_directory);

    pid_t child = fork();
    if (child == 0) {
        setsid();
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(error_fd, 2);
        if (chdir(directory.c_str()) != 0) _exit(126);
        std::vector<std::string> words = arguments;
        std::vector<char*> argv{path.data()};
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ProgramRun result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    auto contents = [](const char* name) {
        std::ifstream file(name, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    };
    result.output = contents(out_pattern);
    result.errors = contents(error_pattern);
    close(out_fd);
    close(in_fd);
    close(error_fd);
    unlink(out_pattern);
    unlink(in_pattern);
    unlink(error_pattern);
    return result;
}

}  // namespace e2e
