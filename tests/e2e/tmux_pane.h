// A tmux server of its own with one pane running a plain shell: commands typed as a user
// types them, the pane read back as the user sees it (with colours if asked).
#pragma once
#include <string>
#include <vector>

namespace e2e {

bool tmux_missing();
std::string run_shell(const std::string& command);
std::string shell_quoted(const std::string& text);
std::vector<std::string> lines_of_text(const std::string& text);

class TmuxPane {
public:
    // The shell has PS1 empty, TERM=screen and the entries of environment ("NAME=value"
    // separated by blanks): by default a UTF-8 locale.
    TmuxPane(int width, int height, const std::string& environment = "LANG=C.UTF-8");
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    std::string tmux(const std::string& arguments);
    // Types a command line and Enter; the line ends by recording its exit status.
    void type(const std::string& command);
    // Waits until the last typed command has ended; false when it does not in time.
    bool wait_for_end(int timeout_s = 10);
    // Types a command and waits for it.
    bool type_and_wait(const std::string& command, int timeout_s = 10);
    int last_status() const { return last_status_; }
    void send_text(const std::string& text);  // literal keys
    void send_key(const std::string& name);   // a tmux key name: Enter, Left, C-c ...
    // Waits until some row holds text; false when it does not come in time.
    bool wait_for_text(const std::string& text);

    std::vector<std::string> rows();              // as shown, height rows
    std::vector<std::string> coloured_rows();     // with SGR sequences (capture-pane -e)
    std::string pane(const std::string& format);  // display -p of a format
    std::string cursor();                         // "row column", both from 1

    const std::string& socket_path() const { return socket_; }
    int server_pid() const { return server_pid_; }
    bool server_running() const;

private:
    std::string socket_, directory_, done_;
    int server_pid_ = 0;
    int height_;
    int commands_ = 0;
    int last_status_ = -1;
};

}  // namespace e2e
