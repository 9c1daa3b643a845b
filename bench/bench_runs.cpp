// Whole runs of the built programs against their limits and floors, all timed by
// run_timer, which has no C library, is pinned to one CPU and runs every side once a
// round, the order reversed every other round. The limits are hand-written with raw
// system calls and no C library and do the outcome's observable work: limit_door with
// limit_erase as its interpreter for the record outcome (also the set-up's measure),
// limit_door on a drive where the caller is the sysop for the sysop outcome. The floors:
// a static program that starts a static program doing nothing and waits (floor_spawn),
// and one start of that program (floor_nothing). A figure is the median over the rounds
// of the ratio within a round, with the quartiles beside it. The growth of the record run
// with 10,000 unrelated files in the display directory against 1 is set beside the
// limit's own growth. The list (-K 1 and -K 10) is measured against the limit doing the
// same, on display files that already list ten callers. Page faults and peak memory are the
// kernel's figures of each run.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int warm_rounds = 3;
constexpr int rounds = 41;

void run_shell(const std::string& command) {
    if (system(command.c_str()) != 0) abort();
}

// The programs measured and their floors, each copied, flushed and read back the same
// way into one directory of their own: how a file came into the page cache (written by
// the linker, copied, read from disk) changes the cost of starting it by several per
// cent, so that programs linked anew beside floors linked long ago would be compared
// unevenly.
struct Programs {
    std::string directory;
    bool has_musl_limits = false;  // musl-gcc built the limits on musl's start
    Programs() {
        char pattern[] = "/tmp/tolva-bench-programs-XXXXXX";
        if (mkdtemp(pattern) == nullptr) abort();
        directory = pattern;
        std::vector<std::string> names = {"tolva",
                                          "tolvacfg",
                                          "doscmd",
                                          "bench/run_timer",
                                          "bench/floor_spawn",
                                          "bench/floor_nothing",
                                          "bench/limit_door",
                                          "bench/limit_erase",
                                          "bench/limit_door_glibc",
                                          "bench/limit_erase_glibc"};
        has_musl_limits =
            access((std::string(BUILD_DIR) + "/bench/limit_door_musl").c_str(), X_OK) == 0;
        if (has_musl_limits) {
            names.push_back("bench/limit_door_musl");
            names.push_back("bench/limit_erase_musl");
        }
        for (const std::string& name : names) copy_in(name);
        for (const std::string& name : names) read_back(name);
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
        int fd = open(path(name).c_str(), O_RDONLY);
        if (fd < 0 || fsync(fd) != 0) abort();
        close(fd);
    }
    void read_back(const std::string& name) const {
        std::ifstream from(path(name), std::ios::binary);
        char block[65536];
        while (from.read(block, sizeof block) || from.gcount() > 0) {}
    }
};

const Programs* programs = nullptr;

// Runs a program in a drive's NODE1 with the drive as its whole environment, its output
// dropped.
void run_in(const std::string& root, const std::string& words) {
    run_shell("cd '" + root + "/NODE1' && env -i DOS_DRIVE_C='" + root + "' " + words +
              " </dev/null >/dev/null 2>&1");
}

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

// One program the timer starts each round: in the drive's NODE1 (in / without a drive),
// with the drive as the whole environment.
struct Side {
    std::string name;
    std::vector<std::string> argv;
    const Drive* drive = nullptr;
    std::string input = "/dev/null";
};

// What the timer measured of one run.
struct Run {
    double seconds = 0;
    long faults = 0;
    long peak_kib = 0;
};

// The CPU the timer is pinned to: TOLVA_BENCH_CPU, else the last this bench may use.
int timer_cpu() {
    if (const char* chosen = getenv("TOLVA_BENCH_CPU")) return atoi(chosen);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) last = cpu;
    return last;
}

// Runs the timer over the sides; the runs of each side, by round.
std::vector<std::vector<Run>> time_sides(const std::vector<Side>& sides) {
    std::string results = programs->directory + "/RESULTS";
    std::vector<std::string> words = {build_path("bench/run_timer"), results,
                                      std::to_string(timer_cpu()), std::to_string(warm_rounds),
                                      std::to_string(rounds)};
    for (const Side& side : sides) {
        if (&side != &sides.front()) words.push_back("--");
        words.push_back(side.drive ? side.drive->root + "/NODE1" : "/");
        words.push_back(side.input);
        words.push_back(side.drive ? "DOS_DRIVE_C=" + side.drive->root : "TOLVA_BENCH=1");
        words.insert(words.end(), side.argv.begin(), side.argv.end());
    }
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    args.push_back(nullptr);
    pid_t timer;
    int status = 0;
    if (posix_spawn(&timer, args[0], nullptr, nullptr, args.data(), environ) != 0 ||
        waitpid(timer, &status, 0) != timer || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        abort();
    std::vector<std::vector<Run>> runs(sides.size(), std::vector<Run>(rounds));
    std::ifstream in(results);
    long round, side, nanoseconds, faults, peak;
    int count = 0;
    while (in >> round >> side >> nanoseconds >> faults >> peak) {
        runs.at(side).at(round) = Run{nanoseconds / 1e9, faults, peak};
        ++count;
    }
    if (count != rounds * static_cast<int>(sides.size())) abort();
    return runs;
}

// The median and quartiles of some values.
struct Spread {
    double low, median, high;
};

Spread spread_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return Spread{values[n / 4], values[n / 2], values[n - 1 - n / 4]};
}

}  // namespace

int main() {
    Programs copied;
    programs = &copied;
    bool musl = copied.has_musl_limits;
    Drive record_drive("Sysop Sam");
    Drive sysop_drive("Kari Nordmann");
    Drive setup_drive("Sysop Sam");
    Drive erase_drive("Sysop Sam");
    Drive crowded_drive("Sysop Sam", "doscmd", 10000);
    Drive limit_record_drive("Sysop Sam", "limit_erase");
    Drive limit_sysop_drive("Kari Nordmann", "limit_erase");
    Drive limit_crowded_drive("Sysop Sam", "limit_erase", 10000);
    Drive glibc_record_drive("Sysop Sam", "limit_erase_glibc");
    Drive glibc_sysop_drive("Kari Nordmann", "limit_erase_glibc");
    Drive musl_record_drive("Sysop Sam", musl ? "limit_erase_musl" : "limit_erase");
    Drive musl_sysop_drive("Kari Nordmann", musl ? "limit_erase_musl" : "limit_erase");
    const std::vector<std::string> door = {build_path("tolva")};
    const std::vector<std::string> limit = {build_path("limit_door")};
    // Display files of ten callers, made by the door, on both sides of the list's runs.
    Drive list_drive("Sysop Sam");
    Drive limit_list_drive("Sysop Sam", "limit_erase");
    for (int call = 0; call < 10; ++call) run_in(list_drive.root, build_path("tolva") + " -K 10");
    run_shell("cp '" + list_drive.root + "'/QD/DISPLAY/QDNOD1.* '" + limit_list_drive.root +
              "/QD/DISPLAY/'");
    Drive list_one_drive("Sysop Sam");
    Drive limit_list_one_drive("Sysop Sam", "limit_erase");

    std::vector<Side> sides = {
        {"floor_spawn", {build_path("floor_spawn")}},
        {"floor_nothing", {build_path("floor_nothing")}},
        {"record outcome (tolva + doscmd)", door, &record_drive},
        {"sysop outcome (tolva)", door, &sysop_drive},
        {"set-up, redirected input (tolvacfg + doscmd)",
         {build_path("tolvacfg")},
         &setup_drive,
         setup_drive.root + "/NAME.TXT"},
        {"doscmd /C ERASE, nothing to erase",
         {build_path("doscmd"), "/C", "ERASE C:\\QD\\DISPLAY\\QDNOD1.*"},
         &erase_drive},
        {"record outcome, 10,000 other files", door, &crowded_drive},
        {"record limit (limit_door + limit_erase)", limit, &limit_record_drive},
        {"sysop limit (limit_door)", limit, &limit_sysop_drive},
        {"record limit, 10,000 other files", limit, &limit_crowded_drive},
        {"list of 1 (tolva -K 1 + doscmd)", {build_path("tolva"), "-K", "1"}, &list_one_drive},
        {"list of 1 limit (limit_door -K 1)",
         {build_path("limit_door"), "-K", "1"},
         &limit_list_one_drive},
        {"list of 10 (tolva -K 10 + doscmd)", {build_path("tolva"), "-K", "10"}, &list_drive},
        {"list of 10 limit (limit_door -K 10)",
         {build_path("limit_door"), "-K", "10"},
         &limit_list_drive},
        {"record limit on static glibc's start",
         {build_path("limit_door_glibc")},
         &glibc_record_drive},
        {"sysop limit on static glibc's start",
         {build_path("limit_door_glibc")},
         &glibc_sysop_drive},
    };
    if (musl) {
        sides.push_back({"record limit on static musl's start",
                         {build_path("limit_door_musl")},
                         &musl_record_drive});
        sides.push_back({"sysop limit on static musl's start",
                         {build_path("limit_door_musl")},
                         &musl_sysop_drive});
    }
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < sides.size(); ++i) index[sides[i].name] = i;
    std::vector<std::vector<Run>> runs = time_sides(sides);
    auto runs_of = [&](const std::string& name) { return runs.at(index.at(name)); };

    // The ratio of a side to another, round by round.
    auto ratios = [&](const std::string& subject, const std::string& against) {
        std::vector<double> within;
        for (int round = 0; round < rounds; ++round)
            within.push_back(runs_of(subject)[round].seconds / runs_of(against)[round].seconds);
        return within;
    };
    auto milliseconds = [&](const std::string& name) {
        std::vector<double> values;
        for (const Run& run : runs_of(name)) values.push_back(run.seconds * 1e3);
        return spread_of(values);
    };
    auto print_ratio = [&](const std::string& subject, const std::string& against) {
        Spread ms = milliseconds(subject);
        Spread ratio = spread_of(ratios(subject, against));
        printf("%-46s %7.3f %6.2f  %4.2f-%4.2f  %s\n", subject.c_str(), ms.median, ratio.median,
               ratio.low, ratio.high, against.c_str());
    };

    printf("%d rounds, pinned to CPU %d: medians, and the quartiles of the ratio\n", rounds,
           timer_cpu());
    printf("%-46s %7s %6s  %9s  %s\n", "run", "ms", "ratio", "quartiles", "against");
    const std::string record = "record outcome (tolva + doscmd)";
    const std::string sysop = "sysop outcome (tolva)";
    const std::string set_up = "set-up, redirected input (tolvacfg + doscmd)";
    const std::string record_limit = "record limit (limit_door + limit_erase)";
    const std::string sysop_limit = "sysop limit (limit_door)";
    const std::string crowded = "record outcome, 10,000 other files";
    const std::string crowded_limit = "record limit, 10,000 other files";
    const char* pairs[][2] = {
        {record.c_str(), record_limit.c_str()},
        {sysop.c_str(), sysop_limit.c_str()},
        {"list of 1 (tolva -K 1 + doscmd)", "list of 1 limit (limit_door -K 1)"},
        {"list of 10 (tolva -K 10 + doscmd)", "list of 10 limit (limit_door -K 10)"},
        {set_up.c_str(), record_limit.c_str()},
        {record.c_str(), "floor_spawn"},
        {sysop.c_str(), "floor_nothing"},
        {set_up.c_str(), "floor_spawn"},
        {record_limit.c_str(), "floor_spawn"},
        {sysop_limit.c_str(), "floor_nothing"},
        {crowded.c_str(), record.c_str()},
        {crowded_limit.c_str(), record_limit.c_str()},
        {"record limit on static glibc's start", "floor_spawn"},
        {"sysop limit on static glibc's start", "floor_nothing"},
        {"record limit on static musl's start", "floor_spawn"},
        {"sysop limit on static musl's start", "floor_nothing"},
    };
    for (const auto& pair : pairs)
        if (index.count(pair[0]) != 0) print_ratio(pair[0], pair[1]);
    printf("%-46s %14.2f\n", "growth with 10,000 files, against the limit's",
           spread_of(ratios(crowded, record)).median /
               spread_of(ratios(crowded_limit, record_limit)).median);

    auto faults = [&](const std::string& name) {
        std::vector<double> values;
        for (const Run& run : runs_of(name)) values.push_back(static_cast<double>(run.faults));
        return spread_of(values).median;
    };
    printf("\n%-46s %7s %8s %8s\n", "page faults and memory of a run", "faults", "KiB in",
           "peak KiB");
    for (const Side& side : sides) {
        long peak = 0;
        for (const Run& run : runs_of(side.name)) peak = std::max(peak, run.peak_kib);
        printf("%-46s %7.0f %8.0f %8ld\n", side.name.c_str(), faults(side.name),
               faults(side.name) * 4, peak);
    }
    printf("%-46s %7.2f\n", "record outcome's faults, ratio to its limit's",
           faults(record) / faults(record_limit));
    printf("%-46s %7.2f\n", "sysop outcome's faults, ratio to its limit's",
           faults(sysop) / faults(sysop_limit));
    printf("%-46s %7.2f\n", "list of 10's faults, ratio to its limit's",
           faults("list of 10 (tolva -K 10 + doscmd)") /
               faults("list of 10 limit (limit_door -K 10)"));
    return 0;
}
