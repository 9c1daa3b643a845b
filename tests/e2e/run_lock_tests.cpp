// The drive lock: a lock file in the drive's root that only a user who may write the root
// can open, so a stranger holds up no run; a wait over a second is told once on standard
// error with the holder's process id, a wait past the limit ends the run with 255 and
// nothing done; a termination signal ends the wait to take the lock again; the host's "/"
// is never locked. Every holder here is a process of the test, on the test's own drive.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/strace_run.h"

extern char** environ;

namespace {

using e2e::bbs;
using e2e::clr;
using e2e::node;

constexpr uid_t stranger = 65534;  // no account needed: only the number is used
const std::string old_display = "the old record\r\n";

void lay_out_door(const e2e::Drive& drive) {
    e2e::lay_out_door_node(drive, {.old_clr = old_display, .old_bbs = old_display});
}

// A host program as Drive::run takes it: relative to the build directory.
std::string relative_host_program(const std::string& path) {
    return std::filesystem::relative(path, BUILD_DIR).string();
}

std::string lock_path(const e2e::Drive& drive) { return drive.root() + "/" + e2e::lock_file; }

int write_lock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_SETLK, &lock);
}

// Another run at work: a child process that holds the lock until released, or for
// hold_ms at most.
class LockHolder {
public:
    LockHolder(const std::string& path, int hold_ms) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release_[1]);
            int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
            char held = fd >= 0 && write_lock(fd, F_WRLCK) == 0 ? 'y' : 'n';
            if (write(ready[1], &held, 1) != 1) _exit(1);
            pollfd watched{release_[0], POLLIN, 0};
            poll(&watched, 1, hold_ms);
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char held = 'n';
        held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 'y';
        close(ready[0]);
    }
    ~LockHolder() { release(); }
    void release() {
        if (pid_ <= 0) return;
        close(release_[1]);
        int status;
        if (!toolkit::wait_for_child(pid_, 5, &status)) ADD_FAILURE() << "the holder hung";
        pid_ = -1;
    }
    bool held() const { return held_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool held_ = false;
};

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(RunLock, TheLockFileHasTheRootsWritePermissionsWhateverTheUmask) {
    struct Case {
        mode_t root_mode, lock_mode;
    };
    const Case cases[] = {{0755, 0600}, {0775, 0660}, {0777, 0666}, {0730, 0660}, {0555, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.root_mode));
        e2e::Drive drive;
        drive.make_directory(node);
        bool as_root = geteuid() == 0;
        if (as_root) {
            ASSERT_EQ(chown(drive.root().c_str(), static_cast<uid_t>(-1), stranger), 0);
        }
        ASSERT_EQ(chmod(drive.root().c_str(), c.root_mode), 0);
        // Any run takes the lock; this one then finds no sysop file.
        std::string tolva = toolkit::build_path("tolva");
        toolkit::ProgramRun run = drive.run(relative_host_program("/bin/sh"), node, "", {},
                                            {"-c", "umask 022; exec '" + tolva + "'"});
        struct stat lock;
        bool made = stat(lock_path(drive).c_str(), &lock) == 0;
        chmod(drive.root().c_str(), 0755);
        EXPECT_EQ(run.exit_code, 53) << run.output << run.errors;
        if (as_root && c.lock_mode == 0) {
            // root may write any root: the file is made, open to nobody else.
            ASSERT_TRUE(made);
            EXPECT_EQ(lock.st_mode & 0777, 0u);
            continue;
        }
        ASSERT_EQ(made, c.lock_mode != 0);
        if (!made) continue;
        EXPECT_EQ(lock.st_mode & 0777, c.lock_mode);
        if (as_root) {
            EXPECT_EQ(lock.st_gid, stranger);
        }
    }
}

// What a stranger's process (another user id, no group) can do with the drive: 0 when it
// can open the lock file with these flags.
int stranger_opens(const std::string& path, int flags) {
    pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(stranger, stranger, stranger) != 0 ||
            setresuid(stranger, stranger, stranger) != 0)
            _exit(2);
        _exit(open(path.c_str(), flags) >= 0 ? 0 : 1);
    }
    int status = 0;
    if (!toolkit::wait_for_child(child, 5, &status)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RunLock, AStrangerCanNeitherOpenTheLockNorHoldUpTheDoor) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take another user id";
    e2e::Drive drive;
    lay_out_door(drive);
    ASSERT_EQ(chmod(drive.root().c_str(), 0755), 0);   // anyone may read the root
    ASSERT_EQ(drive.run("tolva", node).exit_code, 0);  // the lock file is there now
    EXPECT_EQ(stranger_opens(lock_path(drive), O_RDONLY), 1) << "a read lock would stop runs";
    EXPECT_EQ(stranger_opens(lock_path(drive), O_WRONLY), 1);

    // The stranger's flock of the root, which stopped every door before.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        if (setgroups(0, nullptr) != 0 || setresgid(stranger, stranger, stranger) != 0 ||
            setresuid(stranger, stranger, stranger) != 0)
            _exit(2);
        int root = open(drive.root().c_str(), O_RDONLY | O_DIRECTORY);
        char held = root >= 0 && flock(root, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1) _exit(1);
        sleep(30);
        _exit(0);
    }
    close(ready[1]);
    char held = 'n';
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, 'y');
    toolkit::ProgramRun run = drive.run(relative_host_program("/usr/bin/timeout"), node, "", {},
                                        {"10", toolkit::build_path("tolva")});
    kill(holder, SIGKILL);
    int status;
    toolkit::wait_for_child(holder, 5, &status);
    EXPECT_EQ(run.exit_code, 0) << "124: the door waited for the stranger";
    EXPECT_EQ(run.errors, "");
}

TEST(RunLock, AWaitOverASecondIsToldOnceAndEndsAtTheLimitWithNothingDone) {
    e2e::Drive drive;
    lay_out_door(drive);
    LockHolder holder(lock_path(drive), 60 * 1000);
    ASSERT_TRUE(holder.held());
    toolkit::ProgramRun run = drive.run(relative_host_program("/usr/bin/timeout"), node, "", {},
                                        {"-k", "2", "30", toolkit::build_path("tolva")});
    EXPECT_EQ(run.exit_code, 255) << run.output << run.errors;
    std::string lock = "the lock file " + lock_path(drive) + " of drive C, held by process " +
                       std::to_string(holder.pid());
    EXPECT_EQ(count_of(run.errors, "tolva: waiting for " + lock + "\n"), 1u) << run.errors;
    EXPECT_NE(run.errors.find("another run kept " + lock + " for 10 seconds; nothing was done"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(drive.read(clr), old_display) << "the door erased or wrote";
    EXPECT_EQ(drive.read(bbs), old_display);
}

TEST(RunLock, AWaitOfMillisecondsIsSilent) {
    e2e::Drive drive;
    lay_out_door(drive);
    LockHolder holder(lock_path(drive), 200);
    ASSERT_TRUE(holder.held());
    toolkit::ProgramRun run = drive.run("tolva", node);
    EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(drive.read(bbs).find("John Doe"), std::string::npos);
}

// The set-up reads its name from a pipe; while it waits there another run takes the
// lock, and the set-up, given its name, waits to take the lock again: a TERM ends it.
TEST(RunLock, ATermEndsTheWaitToTakeTheLockAgain) {
    e2e::Drive drive;
    lay_out_door(drive);
    int name_pipe[2];
    ASSERT_EQ(pipe2(name_pipe, O_CLOEXEC), 0);
    std::string program = toolkit::build_path("tolvacfg"), output = drive.host("SETUP.OUT");
    std::string drive_c = "DOS_DRIVE_C=" + drive.root();
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("DOS_DRIVE_", 0) != 0) envp.push_back(*entry);
    envp.push_back(drive_c.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, name_pipe[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, drive.host(node).c_str());
    pid_t set_up = -1;
    ASSERT_EQ(posix_spawn(&set_up, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(name_pipe[0]);
    for (int turn = 0; turn < 500 && drive.read("SETUP.OUT").find(e2e::prompt) == std::string::npos;
         ++turn)
        usleep(10 * 1000);
    ASSERT_NE(drive.read("SETUP.OUT").find(e2e::prompt), std::string::npos);

    LockHolder holder(lock_path(drive), 60 * 1000);
    EXPECT_TRUE(holder.held()) << "the set-up held the lock while it waited for its name";
    ASSERT_EQ(write(name_pipe[1], "Sysop Sue\r\n", 11), 11);
    usleep(300 * 1000);  // it is waiting for the lock now
    kill(set_up, SIGTERM);
    int status = 0;
    bool ended = toolkit::wait_for_child(set_up, 3, &status);
    close(name_pipe[1]);
    EXPECT_TRUE(ended) << "the TERM did not end the wait";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(drive.read(node + "/SYSOP.DAT"), "") << "written without the lock";
}

// With no drive mapping (drive C is "/") and with "/" mapped, no lock is taken or made:
// the run's calls that touch /.tolva.lock are traced, and would be refused.
TEST(RunLock, TheHostsRootIsNeverLocked) {
    if (e2e::strace_path().empty()) GTEST_SKIP() << "strace is not installed";
    struct Case {
        const char* name;
        std::vector<std::string> environment;
    };
    const Case cases[] = {{"no mapping", {"-u", "DOS_DRIVE_C"}},
                          {"C mapped to /", {"DOS_DRIVE_C=/"}}};
    for (const Case& c : cases) {
        e2e::Drive drive;
        drive.make_directory(node);
        auto traced = [&](const std::vector<std::string>& strace_options) {
            std::vector<std::string> words = c.environment;
            words.insert(words.end(), {e2e::strace_path(), "-f", "-qq"});
            words.insert(words.end(), strace_options.begin(), strace_options.end());
            words.push_back(toolkit::build_path("tolva"));
            return drive.run(relative_host_program("/usr/bin/env"), node, "", {}, words);
        };
        // Every call that names /.tolva.lock is traced, and refused so nothing is made.
        toolkit::ProgramRun run = traced({"-o", drive.host("PATH.LOG"), "-P", "/" + e2e::lock_file,
                                          "-e", "inject=all:error=EROFS"});
        EXPECT_EQ(run.exit_code, 53) << c.name << run.output << run.errors;  // no sysop file
        std::string calls = drive.read("PATH.LOG");
        EXPECT_EQ(calls, "") << c.name;
        traced({"-o", drive.host("LOCK.LOG"), "-e", "trace=flock,fcntl"});
        std::string locks = drive.read("LOCK.LOG");
        EXPECT_EQ(locks.find("F_SETLK"), std::string::npos) << c.name << ":\n" << locks;
        EXPECT_EQ(locks.find("flock("), std::string::npos) << c.name << ":\n" << locks;
    }
}

}  // namespace
