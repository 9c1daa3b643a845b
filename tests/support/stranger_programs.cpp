// Copies of the built programs that another user id can run (see stranger_programs.h).
#include "support/stranger_programs.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "support/program_run.h"

namespace toolkit {

namespace {

const char* const copied[] = {"tolva", "tolvacfg", "doscmd"};

}  // namespace

StrangerPrograms::StrangerPrograms() {
    std::string pattern = "/tmp/tolva-programs-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    directory_ = pattern;
    namespace fs = std::filesystem;
    fs::permissions(directory_, fs::perms(0755));
    for (const char* name : copied) {
        fs::copy_file(build_path(name), path(name));
        fs::permissions(path(name), fs::perms(0755));
    }
}

StrangerPrograms::~StrangerPrograms() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string StrangerPrograms::path(const std::string& name) const {
    return directory_ + "/" + name;
}

void StrangerPrograms::link_interpreter(const std::string& drive_root) const {
    std::string link = drive_root + "/COMMAND.COM";
    unlink(link.c_str());
    if (symlink(path("doscmd").c_str(), link.c_str()) != 0)
        throw std::runtime_error("symlink " + link);
}

std::string StrangerPrograms::unreachable_by(uid_t user) const {
    if (geteuid() != 0) return "needs root to take another user id";
    if (access("/usr/bin/setpriv", X_OK) != 0) return "setpriv is not installed";
    pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 ||
            setresuid(user, user, user) != 0)
            _exit(2);
        for (const char* name : copied)
            if (access((directory_ + "/" + name).c_str(), X_OK) != 0) _exit(1);
        _exit(0);
    }
    int status = 0;
    if (!wait_for_child(child, 5, &status)) return "the reach test of " + directory_ + " hung";
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return "cannot take uid " + std::to_string(user);
    if (WEXITSTATUS(status) != 0)
        return "uid " + std::to_string(user) + " cannot run the programs in " + directory_;
    return "";
}

}  // namespace toolkit
