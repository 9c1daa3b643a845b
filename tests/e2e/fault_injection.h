// A table of system-call faults for the built programs: each row names a call, the errno
// it fails with, which of its calls fails (or each in turn), the program and its fixture,
// and a check of the report and of what is left on disk. Runs go through strace's fault
// injection (-e inject=CALL:error=E:when=N), on a fresh drive each.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "e2e/drive.h"

namespace e2e {

struct FaultRow {
    std::string name;
    std::string call;            // the system call that fails: "getdents64"
    std::string error;           // the errno it fails with: "EIO"
    int when;                    // which of its calls fails, in every process (1 = the first);
                                 // 0: each call in turn that the program makes on its own
                                 // (the dynamic loader's calls left out)
    std::string calls_matching;  // with when 0: only the calls whose strace line (with
                                 // the descriptors' paths, -y) matches this pattern
    std::string program;         // "tolva", "tolvacfg"
    std::string directory;       // the working directory on the drive
    std::string input;           // standard input
    std::function<void(const Drive&)> lay_out;  // the fixture
    // What is wrong with a run's report and the drive afterwards; empty when nothing is.
    std::function<std::string(const Drive&, const toolkit::ProgramRun&)> check;
};

struct FaultRun {
    int when;  // the call number that failed
    toolkit::ProgramRun result;
    std::string problem;  // from the row's check
};

bool strace_missing();

// The calls named call that each process of a clean run of the row makes, as strace
// shows them with their descriptors' paths (-y); one list per process, first process first.
std::vector<std::vector<std::string>> calls_of_clean_run(const FaultRow& row);

// Every run of the row: the one call number (none when a clean run makes no such call),
// or each in turn.
std::vector<FaultRun> run_fault_row(const FaultRow& row);

// The report of a run-time error on standard output, as a pattern: CR LF, the text, the
// module, the address, CR LF.
std::string report_pattern(const std::string& error_text, const std::string& module);

}  // namespace e2e
