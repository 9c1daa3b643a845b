// A tmux server of its own with one pane running a plain shell.
#include "e2e/tmux_pane.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace {
void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

bool tmux_missing() { return std::system("command -v tmux >/dev/null 2>&1") != 0; }

std::string run_shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> lines_of_text(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The server's socket lies in the pane's own temporary directory, so that removing the
// directory at the end takes the socket with it.
TmuxPane::TmuxPane(int width, int height, const std::string& environment) : height_(height) {
    char pattern[] = "/tmp/tolva-tmux-XXXXXX";
    if (mkdtemp(pattern) != nullptr) directory_ = pattern;
    socket_ = directory_ + "/socket";
    tmux("new-session -d -s t -x " + std::to_string(width) + " -y " + std::to_string(height) + " " +
         shell_quoted("env -i PS1= TERM=screen " + environment + " sh"));
    server_pid_ = std::atoi(pane("#{pid}").c_str());
}

// Ends the server (it goes within about two seconds, with the pane's processes) and
// removes the directory with the socket.
TmuxPane::~TmuxPane() {
    tmux("kill-server");
    if (!directory_.empty()) run_shell("rm -rf " + shell_quoted(directory_));
}

bool TmuxPane::server_running() const { return server_pid_ > 0 && kill(server_pid_, 0) == 0; }

std::string TmuxPane::tmux(const std::string& arguments) {
    return run_shell("tmux -S " + shell_quoted(socket_) + " -f /dev/null " + arguments +
                     " 2>/dev/null");
}

void TmuxPane::type(const std::string& command) {
    done_ = directory_ + "/done" + std::to_string(++commands_);
    tmux("send-keys -t t -l " + shell_quoted(command + "; echo $? > " + done_));
    tmux("send-keys -t t Enter");
}

bool TmuxPane::wait_for_end(int timeout_s) {
    for (int i = 0; i < timeout_s * 20; ++i) {
        std::ifstream in(done_);
        std::string status;
        if (in >> status) {
            last_status_ = std::stoi(status);
            return true;
        }
        pause_ms(50);
    }
    return false;
}

bool TmuxPane::type_and_wait(const std::string& command, int timeout_s) {
    type(command);
    return wait_for_end(timeout_s);
}

void TmuxPane::send_text(const std::string& text) {
    tmux("send-keys -t t -l " + shell_quoted(text));
    pause_ms(150);
}

void TmuxPane::send_key(const std::string& name) {
    tmux("send-keys -t t " + name);
    pause_ms(150);
}

bool TmuxPane::wait_for_text(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
        for (const std::string& line : rows())
            if (line.find(text) != std::string::npos) return true;
        pause_ms(50);
    }
    return false;
}

std::vector<std::string> TmuxPane::rows() {
    std::vector<std::string> lines = lines_of_text(tmux("capture-pane -p -t t"));
    lines.resize(height_);
    return lines;
}

std::vector<std::string> TmuxPane::coloured_rows() {
    std::vector<std::string> lines = lines_of_text(tmux("capture-pane -e -p -t t"));
    lines.resize(height_);
    return lines;
}

std::string TmuxPane::pane(const std::string& format) {
    std::string value = tmux("display -p -t t " + shell_quoted(format));
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

std::string TmuxPane::cursor() {
    int y = 0, x = 0;
    std::sscanf(pane("#{cursor_y} #{cursor_x}").c_str(), "%d %d", &y, &x);
    return std::to_string(y + 1) + " " + std::to_string(x + 1);
}

}  // namespace e2e
