// Whole runs of the built programs against their floor, each measured in the same run:
// a record outcome and the set-up against a static program that starts a static program
// doing nothing and waits (floor_spawn), the sysop outcome against one start of that
// program doing nothing (floor_nothing). Rounds alternate which of a pair goes first;
// the figure is the median ratio over the rounds. The peak resident memory of each run
// (the program's or its child's, whichever is larger) comes from untimed runs through
// peak_rss, since a child started from this large program inherits its peak.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int rounds = 41;

void run_shell(const std::string& command) {
    if (system(command.c_str()) != 0) abort();
}

// The programs measured and their floors, each copied the same way into one directory
// of their own: how a file came into the page cache (written by the linker, copied,
// read from disk) changes the cost of starting it by several per cent, so that programs
// linked anew beside floors linked long ago would be compared unevenly.
struct Programs {
    std::string directory;
    Programs() {
        char pattern[] = "/tmp/tolva-bench-programs-XXXXXX";
        if (mkdtemp(pattern) == nullptr) abort();
        directory = pattern;
        for (const char* name : {"tolva", "tolvacfg", "doscmd", "bench/floor_spawn",
                                 "bench/floor_nothing", "bench/peak_rss"})
            copy_in(name);
    }
    ~Programs() { run_shell("rm -rf '" + directory + "'"); }
    std::string path(const std::string& name) const {
        return directory + "/" + name.substr(name.rfind('/') + 1);
    }

private:
    void copy_in(const std::string& name) const {
        std::ifstream from(std::string(BUILD_DIR) + "/" + name, std::ios::binary);
        std::ofstream to(path(name), std::ios::binary);
        if (!(to << from.rdbuf())) abort();
        to.close();
        if (chmod(path(name).c_str(), 0755) != 0) abort();
    }
};

const Programs* programs = nullptr;

std::string build_path(const std::string& name) { return programs->path(name); }

// A drive C with a node directory, the display directory and the interpreter.
struct Drive {
    std::string root;
    explicit Drive(const std::string& sysop_name) {
        char pattern[] = "/tmp/tolva-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) abort();
        root = pattern;
        run_shell("mkdir -p '" + root + "/NODE1' '" + root + "/QD/DISPLAY'");
        if (symlink(build_path("doscmd").c_str(), (root + "/COMMAND.COM").c_str()) != 0) abort();
        std::ofstream(root + "/NODE1/SYSOP.DAT", std::ios::binary) << sysop_name << "\r\n";
        std::ofstream(root + "/NODE1/DOOR.SYS", std::ios::binary)
            << "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nKari Nordmann\r\n"
               "Bergen, Norway\r\n";
        std::ofstream(root + "/NAME.TXT", std::ios::binary) << "Sysop Sam\r\n";
    }
    ~Drive() { run_shell("rm -rf '" + root + "'"); }
};

// Starts argv in the drive's NODE1 (or here without a drive) in a session of its own,
// standard input from input_path, output to /dev/null, and waits for it.
double run(const std::vector<std::string>& argv, const Drive* drive,
           const char* input_path = "/dev/null") {
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    std::string drive_entry = drive ? "DOS_DRIVE_C=" + drive->root : "TOLVA_BENCH=1";
    char* environment[] = {drive_entry.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input_path, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string node = drive ? drive->root + "/NODE1" : "/";
    posix_spawn_file_actions_addchdir_np(&actions, node.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // no controlling terminal

    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child;
    if (posix_spawn(&child, args[0], &actions, &attributes, args.data(), environment) != 0) abort();
    int status = 0;
    if (waitpid(child, &status, 0) != child) abort();
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s ended with status %d\n", args[0], status);
        abort();
    }
    return (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
}

// The peak resident memory in KiB of one run of argv, untimed.
long peak_kib(const std::vector<std::string>& argv, const Drive* drive,
              const char* input_path = "/dev/null") {
    std::string figure_path = std::string(drive ? drive->root : "/tmp") + "/PEAK.KIB";
    std::vector<std::string> through = {build_path("bench/peak_rss"), figure_path};
    through.insert(through.end(), argv.begin(), argv.end());
    run(through, drive, input_path);
    long kib = 0;
    std::ifstream(figure_path) >> kib;
    unlink(figure_path.c_str());
    return kib;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figure {
    const char* name;
    const char* floor_name;
    std::vector<double> ratios{};
    std::vector<double> seconds{};
    long peak_kib = 0;
};

// One pair: the run and its floor, in the order the round gives.
template <typename Subject, typename Floor>
void measure_pair(int round, Figure* figure, Subject subject, Floor floor) {
    double measured = 0, floor_seconds = 0;
    if (round % 2 == 0) {
        measured = subject();
        floor_seconds = floor();
    } else {
        floor_seconds = floor();
        measured = subject();
    }
    figure->ratios.push_back(measured / floor_seconds);
    figure->seconds.push_back(measured);
}

}  // namespace

int main() {
    Programs copied;
    programs = &copied;
    Drive record_drive("Sysop Sam");
    Drive sysop_drive("Kari Nordmann");
    Drive setup_drive("Sysop Sam");
    const std::vector<std::string> door = {build_path("tolva")};
    const std::vector<std::string> setup = {build_path("tolvacfg")};
    const std::vector<std::string> spawn_floor = {build_path("bench/floor_spawn")};
    const std::vector<std::string> start_floor = {build_path("bench/floor_nothing")};
    std::string setup_input = setup_drive.root + "/NAME.TXT";

    Figure record{"record outcome (tolva)", "floor_spawn"};
    Figure sysop{"sysop outcome (tolva)", "floor_nothing"};
    Figure set_up{"set-up, redirected input (tolvacfg)", "floor_spawn"};
    Figure floor_figure{"floor_spawn", "-"};
    Figure single_figure{"floor_nothing", "-"};

    auto floor = [&] {
        double seconds = run(spawn_floor, nullptr);
        floor_figure.seconds.push_back(seconds);
        return seconds;
    };
    auto single = [&] {
        double seconds = run(start_floor, nullptr);
        single_figure.seconds.push_back(seconds);
        return seconds;
    };
    for (int warm = 0; warm < 3; ++warm) {
        floor();
        run(door, &record_drive);
    }
    floor_figure.seconds.clear();
    single_figure.seconds.clear();
    for (int round = 0; round < rounds; ++round) {
        measure_pair(
            round, &record, [&] { return run(door, &record_drive); }, floor);
        measure_pair(
            round, &sysop, [&] { return run(door, &sysop_drive); }, single);
        measure_pair(
            round, &set_up, [&] { return run(setup, &setup_drive, setup_input.c_str()); }, floor);
    }

    floor_figure.peak_kib = peak_kib(spawn_floor, nullptr);
    single_figure.peak_kib = peak_kib(start_floor, nullptr);
    record.peak_kib = peak_kib(door, &record_drive);
    sysop.peak_kib = peak_kib(door, &sysop_drive);
    set_up.peak_kib = peak_kib(setup, &setup_drive, setup_input.c_str());

    printf("%d rounds, median of each\n", rounds);
    printf("%-40s %9s %7s  %-14s %13s\n", "run", "ms", "ratio", "against", "peak RSS KiB");
    for (const Figure* figure : {&floor_figure, &single_figure})
        printf("%-40s %9.3f %7s  %-14s %13ld\n", figure->name, median(figure->seconds) * 1e3, "-",
               "-", figure->peak_kib);
    for (const Figure* figure : {&record, &sysop, &set_up})
        printf("%-40s %9.3f %7.2f  %-14s %13ld\n", figure->name, median(figure->seconds) * 1e3,
               median(figure->ratios), figure->floor_name, figure->peak_kib);
    return 0;
}
