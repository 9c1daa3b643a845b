// Runs of the built programs with one system call failing, through strace.
#include "e2e/fault_injection.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "e2e/strace_run.h"
#include "e2e/tmux_pane.h"

namespace e2e {
namespace {

// Calls that the dynamic loader makes for the shared libraries, before the program runs.
const std::regex loader_call(R"(\.so[.0-9]*>|ld\.so\.cache|\"/etc/ld\.so)");

toolkit::ProgramRun traced_run(const Drive& drive, const FaultRow& row,
                               const std::vector<std::string>& strace_options) {
    // A run that hangs is ended after a while and shows as one that did not exit normally.
    std::string timeout = std::filesystem::relative("/usr/bin/timeout", BUILD_DIR).string();
    std::vector<std::string> arguments = {"-k", "2", "20", strace_path(), "-f", "-qq"};
    arguments.insert(arguments.end(), strace_options.begin(), strace_options.end());
    arguments.insert(arguments.end(),
                     {"-E", untraced_leak_checks(), toolkit::build_path(row.program)});
    return drive.run(timeout, row.directory, row.input, {}, arguments);
}

std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

bool strace_missing() { return strace_path().empty(); }

std::vector<std::vector<std::string>> calls_of_clean_run(const FaultRow& row) {
    Drive drive;
    row.lay_out(drive);
    char pattern[] = "/tmp/tolva-calls-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    traced_run(drive, row, {"-y", "-o", pattern, "-e", "trace=" + row.call});
    std::istringstream log(contents_of(pattern));
    unlink(pattern);
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> calls;
    std::regex call_line("^(\\d+) +" + row.call + "\\(");
    std::smatch m;
    for (std::string line; std::getline(log, line);) {
        if (!std::regex_search(line, m, call_line)) continue;
        if (calls.find(m[1]) == calls.end()) order.push_back(m[1]);
        calls[m[1]].push_back(line);
    }
    std::vector<std::vector<std::string>> by_process;
    for (const std::string& pid : order) by_process.push_back(calls[pid]);
    return by_process;
}

std::vector<FaultRun> run_fault_row(const FaultRow& row) {
    std::vector<int> numbers;
    std::vector<std::vector<std::string>> calls = calls_of_clean_run(row);
    if (row.when > 0) {
        // Only a call that a clean run makes can fail.
        for (const auto& process : calls)
            if (process.size() >= static_cast<size_t>(row.when)) {
                numbers.push_back(row.when);
                break;
            }
    } else {
        std::regex wanted(row.calls_matching.empty() ? "." : row.calls_matching);
        size_t most = 0;
        for (const auto& process : calls) most = std::max(most, process.size());
        // The count is kept per process: call n fails in each of them, so each one's
        // call n must be one the row is about (or the loader's, or none).
        for (size_t n = 1; n <= most; ++n) {
            bool any = false, all = true;
            for (const auto& process : calls) {
                if (n > process.size() || std::regex_search(process[n - 1], loader_call)) continue;
                bool wanted_call = std::regex_search(process[n - 1], wanted);
                any = any || wanted_call;
                all = all && wanted_call;
            }
            if (any && all) numbers.push_back(static_cast<int>(n));
        }
    }
    std::vector<FaultRun> runs;
    for (int when : numbers) {
        Drive drive;
        row.lay_out(drive);
        std::string fault =
            "inject=" + row.call + ":error=" + row.error + ":when=" + std::to_string(when);
        FaultRun run{when, traced_run(drive, row, {"-o", "/dev/null", "-e", fault}), ""};
        run.problem = row.check(drive, run.result);
        runs.push_back(run);
    }
    return runs;
}

std::string report_pattern(const std::string& error_text, const std::string& module) {
    return "\r\n(" + error_text + ") in module " + module +
           " at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

}  // namespace e2e
