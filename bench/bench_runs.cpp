// Whole runs of the built programs against their limits and floors, each measured in the
// same run. The limits are hand-written with raw system calls and no C library and do
// the outcome's observable work: limit_door with limit_erase as its interpreter for the
// record outcome (also the set-up's measure), limit_door on a drive where the caller is
// the sysop for the sysop outcome. The floors: a static program that starts a static
// program doing nothing and waits (floor_spawn), and one start of that program
// (floor_nothing). Rounds alternate which of a pair goes first; the figure is the median
// ratio over the rounds. The growth of the record run with 10,000 unrelated files in the
// display directory against 1 is set beside the limit's own growth. The peak resident
// memory of each program comes from untimed runs through peak_rss, since a child started
// from this large program inherits its peak.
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
    bool has_musl_limits = false;  // musl-gcc built the limits on musl's start
    Programs() {
        char pattern[] = "/tmp/tolva-bench-programs-XXXXXX";
        if (mkdtemp(pattern) == nullptr) abort();
        directory = pattern;
        for (const char* name :
             {"tolva", "tolvacfg", "doscmd", "bench/floor_spawn", "bench/floor_nothing",
              "bench/peak_rss", "bench/limit_door", "bench/limit_erase", "bench/limit_door_glibc",
              "bench/limit_erase_glibc"})
            copy_in(name);
        has_musl_limits =
            access((std::string(BUILD_DIR) + "/bench/limit_door_musl").c_str(), X_OK) == 0;
        if (has_musl_limits)
            for (const char* name : {"bench/limit_door_musl", "bench/limit_erase_musl"})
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

// A drive C with a node directory, the display directory and the interpreter, and
// other_files unrelated files in the display directory.
struct Drive {
    std::string root;
    explicit Drive(const std::string& sysop_name, const char* interpreter = "doscmd",
                   int other_files = 1) {
        char pattern[] = "/tmp/tolva-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) abort();
        root = pattern;
        run_shell("mkdir -p '" + root + "/NODE1' '" + root + "/QD/DISPLAY'");
        if (symlink(build_path(interpreter).c_str(), (root + "/COMMAND.COM").c_str()) != 0) abort();
        for (int i = 0; i < other_files; ++i) {
            char name[32];
            snprintf(name, sizeof name, "/QD/DISPLAY/OTHER%05d.TXT", i);
            std::ofstream(root + name, std::ios::binary) << "x";
        }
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

// The peak resident memory in KiB of one run of argv, untimed, as the kernel keeps it
// and as the run's page faults brought it in.
struct Peak {
    long resident_kib = 0;
    long faulted_kib = 0;
};

Peak peak_kib(const std::vector<std::string>& argv, const Drive* drive,
              const char* input_path = "/dev/null") {
    std::string figure_path = std::string(drive ? drive->root : "/tmp") + "/PEAK.KIB";
    std::vector<std::string> through = {build_path("bench/peak_rss"), figure_path};
    through.insert(through.end(), argv.begin(), argv.end());
    run(through, drive, input_path);
    Peak peak;
    std::ifstream(figure_path) >> peak.resident_kib >> peak.faulted_kib;
    unlink(figure_path.c_str());
    return peak;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figure {
    const char* name;
    const char* against;
    std::vector<double> ratios{};
    std::vector<double> seconds{};
};

// One pair: the run and its measure, in the order the round gives.
template <typename Subject, typename Measure>
void measure_pair(int round, Figure* figure, Subject&& subject, Measure&& measure) {
    double measured = 0, measure_seconds = 0;
    if (round % 2 == 0) {
        measured = subject();
        measure_seconds = measure();
    } else {
        measure_seconds = measure();
        measured = subject();
    }
    figure->ratios.push_back(measured / measure_seconds);
    figure->seconds.push_back(measured);
}

// A run timed on its own, for the figures that the pairs divide by.
struct Timed {
    std::vector<double> seconds{};
    std::vector<std::string> argv;
    const Drive* drive;
    const char* input = "/dev/null";
    double operator()() {
        double taken = run(argv, drive, input);
        seconds.push_back(taken);
        return taken;
    }
};

void print_figure(const Figure& figure) {
    printf("%-44s %8.3f %7.2f  %s\n", figure.name, median(figure.seconds) * 1e3,
           median(figure.ratios), figure.against);
}

}  // namespace

int main() {
    Programs copied;
    programs = &copied;
    Drive record_drive("Sysop Sam");
    Drive sysop_drive("Kari Nordmann");
    Drive setup_drive("Sysop Sam");
    Drive crowded_drive("Sysop Sam", "doscmd", 10000);
    Drive limit_record_drive("Sysop Sam", "limit_erase");
    Drive limit_sysop_drive("Kari Nordmann", "limit_erase");
    Drive limit_crowded_drive("Sysop Sam", "limit_erase", 10000);
    const std::vector<std::string> door = {build_path("tolva")};
    const std::vector<std::string> setup = {build_path("tolvacfg")};
    const std::vector<std::string> limit = {build_path("limit_door")};
    std::string setup_input = setup_drive.root + "/NAME.TXT";

    Timed spawn_floor{{}, {build_path("floor_spawn")}, nullptr};
    Timed start_floor{{}, {build_path("floor_nothing")}, nullptr};
    Timed record_limit{{}, limit, &limit_record_drive};
    Timed sysop_limit{{}, limit, &limit_sysop_drive};
    Timed crowded_limit{{}, limit, &limit_crowded_drive};
    Timed record_run{{}, door, &record_drive};
    Timed crowded_run{{}, door, &crowded_drive};

    Figure record{"record outcome (tolva + doscmd)", "record limit"};
    Figure sysop{"sysop outcome (tolva)", "sysop limit"};
    Figure set_up{"set-up, redirected input (tolvacfg + doscmd)", "record limit"};
    Figure record_floor{"record outcome (tolva + doscmd)", "floor_spawn"};
    Figure sysop_floor{"sysop outcome (tolva)", "floor_nothing"};
    Figure set_up_floor{"set-up, redirected input (tolvacfg + doscmd)", "floor_spawn"};
    Figure record_limit_floor{"record limit (limit_door + limit_erase)", "floor_spawn"};
    Figure sysop_limit_floor{"sysop limit (limit_door)", "floor_nothing"};
    Figure crowded{"record outcome, 10,000 other files", "record outcome, 1"};
    // The limits after a C library's start, for what that start costs.
    Drive glibc_record_drive("Sysop Sam", "limit_erase_glibc");
    Drive glibc_sysop_drive("Kari Nordmann", "limit_erase_glibc");
    const std::vector<std::string> glibc_limit = {build_path("limit_door_glibc")};
    Figure glibc_record{"record limit on static glibc's start", "floor_spawn"};
    Figure glibc_sysop{"sysop limit on static glibc's start", "floor_nothing"};
    bool musl = copied.has_musl_limits;
    Drive musl_record_drive("Sysop Sam", musl ? "limit_erase_musl" : "limit_erase");
    Drive musl_sysop_drive("Kari Nordmann", musl ? "limit_erase_musl" : "limit_erase");
    const std::vector<std::string> musl_limit = {build_path("limit_door_musl")};
    Figure musl_record{"record limit on static musl's start", "floor_spawn"};
    Figure musl_sysop{"sysop limit on static musl's start", "floor_nothing"};
    Figure crowded_limit_figure{"record limit, 10,000 other files", "record limit, 1"};

    for (int warm = 0; warm < 3; ++warm) {
        spawn_floor();
        record_run();
        record_limit();
        crowded_run();
        crowded_limit();
    }
    for (int round = 0; round < rounds; ++round) {
        measure_pair(round, &record, record_run, record_limit);
        measure_pair(
            round, &sysop, [&] { return run(door, &sysop_drive); }, sysop_limit);
        measure_pair(
            round, &set_up, [&] { return run(setup, &setup_drive, setup_input.c_str()); },
            record_limit);
        measure_pair(round, &record_floor, record_run, spawn_floor);
        measure_pair(
            round, &sysop_floor, [&] { return run(door, &sysop_drive); }, start_floor);
        measure_pair(
            round, &set_up_floor, [&] { return run(setup, &setup_drive, setup_input.c_str()); },
            spawn_floor);
        measure_pair(round, &record_limit_floor, record_limit, spawn_floor);
        measure_pair(round, &sysop_limit_floor, sysop_limit, start_floor);
        measure_pair(round, &crowded, crowded_run, record_run);
        measure_pair(
            round, &glibc_record, [&] { return run(glibc_limit, &glibc_record_drive); },
            spawn_floor);
        measure_pair(
            round, &glibc_sysop, [&] { return run(glibc_limit, &glibc_sysop_drive); }, start_floor);
        if (musl) {
            measure_pair(
                round, &musl_record, [&] { return run(musl_limit, &musl_record_drive); },
                spawn_floor);
            measure_pair(
                round, &musl_sysop, [&] { return run(musl_limit, &musl_sysop_drive); },
                start_floor);
        }
        measure_pair(round, &crowded_limit_figure, crowded_limit, record_limit);
    }

    printf("%d rounds, median of each\n", rounds);
    printf("%-44s %8s %7s  %s\n", "run", "ms", "ratio", "against");
    for (const Figure* figure :
         {&record, &sysop, &set_up, &record_floor, &sysop_floor, &set_up_floor, &record_limit_floor,
          &sysop_limit_floor, &crowded, &crowded_limit_figure, &glibc_record, &glibc_sysop})
        print_figure(*figure);
    if (musl) {
        print_figure(musl_record);
        print_figure(musl_sysop);
    }
    printf("%-44s %16.2f\n", "growth with 10,000 files, against the limit's",
           median(crowded.ratios) / median(crowded_limit_figure.ratios));

    printf("\n%-44s %13s %13s\n", "peak memory, KiB", "ru_maxrss", "faulted in");
    const std::vector<std::string> erase = {build_path("doscmd"), "/C",
                                            "ERASE C:\\QD\\DISPLAY\\QDNOD1.*"};
    struct PeakRun {
        const char* name;
        std::vector<std::string> argv;
        const Drive* drive;
        const char* input;
    };
    const PeakRun peaks[] = {
        {"floor_spawn", spawn_floor.argv, nullptr, "/dev/null"},
        {"tolva, record outcome (with doscmd)", door, &record_drive, "/dev/null"},
        {"tolva, sysop outcome", door, &sysop_drive, "/dev/null"},
        {"tolvacfg, redirected input (with doscmd)", setup, &setup_drive, setup_input.c_str()},
        {"doscmd /C ERASE", erase, &record_drive, "/dev/null"},
        {"record limit", limit, &limit_record_drive, "/dev/null"},
    };
    for (const PeakRun& each : peaks) {
        Peak peak = peak_kib(each.argv, each.drive, each.input);
        printf("%-44s %13ld %13ld\n", each.name, peak.resident_kib, peak.faulted_kib);
    }
    return 0;
}
