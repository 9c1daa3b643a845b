// A built program run on a pseudo-terminal of its own (its controlling terminal and all
// three standard handles), in a given environment: every byte it sends to the terminal,
// the cursor query answered or not, keys typed once some text has come.
#pragma once
#include <string>
#include <vector>

namespace e2e {

struct PtyStart {
    std::string program;                   // host path
    std::string working_directory;         // host path
    std::vector<std::string> environment;  // the whole environment, "NAME=value"
    int width = 80, height = 25;
    std::string position_answer;  // sent for each ESC [ 6 n; "": the query is never answered
    std::string keys_after;       // once the output holds this text ...
    std::string keys;             // ... these bytes are typed ("" none)
    int time_limit_seconds = 10;  // killed after that long
};

struct PtyRun {
    bool exited = false;  // false: killed at the time limit, or a signal
    int exit_code = -1;
    std::string output;  // every byte the terminal got
};

PtyRun run_on_pty(const PtyStart& start);

}  // namespace e2e
