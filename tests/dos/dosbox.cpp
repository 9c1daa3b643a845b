// Running the DOS programs in DOSBox (see dosbox.h): the temporary drive, the built DOS
// programs, one DOSBox session per batch, exit codes through ERRORLEVEL, native runs.
#include "dosbox.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace dosbox {

namespace {

constexpr auto time_limit = std::chrono::seconds(60);

std::string make_temporary_directory(const char* pattern) {
    std::string path = (fs::temp_directory_path() / pattern).string();
    if (!mkdtemp(path.data())) return "";
    return path;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void spill(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Waits for the child up to the limit; kills it after that. True when it ended by itself.
bool wait_for(pid_t child, int* status) {
    auto deadline = std::chrono::steady_clock::now() + time_limit;
    for (;;) {
        pid_t done = waitpid(child, status, WNOHANG);
        if (done == child) return true;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

bool programs_built(std::string* log) {
    fs::path dos = fs::path(BUILD_DIR) / "dos";
    std::vector<fs::path> wanted = {dos / "TOLVA.COM", dos / "TOLVACFG.COM"};
    for (const auto& source : fs::directory_iterator(fs::path(SOURCE_DIR) / "tests/dos/programs")) {
        if (source.path().extension() != ".cpp") continue;
        std::string name = source.path().stem().string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        wanted.push_back(dos / "tests" / (name + ".COM"));
    }
    std::string missing;
    for (const fs::path& program : wanted)
        if (!fs::exists(program)) missing += " " + program.string();
    if (log) *log = missing.empty() ? "" : "not built (make dos):" + missing;
    return missing.empty();
}

std::string program_path(const std::string& name) {
    fs::path dos = fs::path(BUILD_DIR) / "dos";
    if (fs::exists(dos / name)) return (dos / name).string();
    return (dos / "tests" / name).string();
}

std::string native_path(const std::string& name) {
    return (fs::path(BUILD_DIR) / name).string();
}

Drive::Drive() : root_(make_temporary_directory("tolva-dosbox-XXXXXX")) {}

Drive::~Drive() {
    std::error_code ignored;
    if (!root_.empty() && !getenv("TOLVA_KEEP_DRIVES")) fs::remove_all(root_, ignored);
}

std::string Drive::host(const std::string& dos_path) const {
    fs::path at = root_;
    std::string component;
    std::istringstream parts(dos_path);
    auto step = [&](const std::string& name) {
        if (name.empty()) return;
        std::error_code error;
        if (fs::is_directory(at, error))
            for (const auto& entry : fs::directory_iterator(at, error))
                if (same_name(entry.path().filename().string(), name)) {
                    at = entry.path();
                    return;
                }
        at /= upper(name);   // as DOSBox names what DOS creates
    };
    for (char c : dos_path) {
        if (c == '\\' || c == '/') {
            step(component);
            component.clear();
        } else {
            component += c;
        }
    }
    step(component);
    return at.string();
}

void Drive::write(const std::string& dos_path, const std::string& bytes) const {
    spill(host(dos_path), bytes);
}

std::string Drive::read(const std::string& dos_path) const {
    return slurp(host(dos_path));
}

bool Drive::exists(const std::string& dos_path) const {
    return fs::exists(host(dos_path));
}

void Drive::make_directory(const std::string& dos_path) const {
    fs::create_directories(host(dos_path));
}

void Drive::add_program(const std::string& name) const {
    fs::copy_file(program_path(name), fs::path(root_) / name,
                  fs::copy_options::overwrite_existing);
}

Run run(const Drive& drive, const std::vector<std::string>& batch_lines,
        const std::string& machine) {
    Run result;
    std::string batch;
    for (const std::string& line : batch_lines) batch += line + "\r\n";
    drive.write("RUN.BAT", batch);

    // DOSBox keeps its own settings under HOME: one per session, beside the config.
    std::string home = make_temporary_directory("tolva-dosbox-home-XXXXXX");
    std::string config = home + "/dosbox.conf";
    spill(config,
          "[sdl]\n"
          "[dosbox]\nmachine=" + machine + "\nmemsize=16\n"
          "[cpu]\ncore=normal\ncycles=max\n"
          "[mixer]\nnosound=true\n"
          "[speaker]\npcspeaker=false\n"
          "[autoexec]\n"
          "mount c \"" + drive.root() + "\"\n"
          "c:\n"
          "call RUN.BAT\n"
          "exit\n");
    std::string log = home + "/dosbox.log";

    pid_t child = fork();
    if (child == 0) {
        int out = open(log.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        setenv("HOME", home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(DOSBOX, DOSBOX, "-conf", config.c_str(), "-noconsole", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    result.finished = child > 0 && wait_for(child, &status);
    result.log = slurp(log);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return result;
}

std::vector<std::string> record_exit_code(const std::string& file) {
    // "if errorlevel n" holds for codes n and above: one line per level reached.
    std::vector<std::string> lines;
    lines.push_back("echo x>" + file);
    for (int level = 1; level <= 255; ++level)
        lines.push_back("if errorlevel " + std::to_string(level) + " echo x>>" + file);
    return lines;
}

int exit_code(const Drive& drive, const std::string& file) {
    if (!drive.exists(file)) return -1;
    std::string marks = drive.read(file);
    int count = 0;
    for (char c : marks) count += c == 'x';
    return count - 1;
}

std::vector<std::string> command_with_exit_code(const std::string& command,
                                                const std::string& file) {
    std::vector<std::string> lines = {command};
    for (const std::string& line : record_exit_code(file)) lines.push_back(line);
    return lines;
}

void add_command_with_exit_code(std::vector<std::string>& batch, const std::string& command,
                                const std::string& file) {
    for (const std::string& line : command_with_exit_code(command, file)) batch.push_back(line);
}

NativeRun run_native(const Drive& drive, const std::string& program,
                     const std::string& working_directory, const std::string& input) {
    NativeRun result;
    std::string in_path = drive.root() + "/../" + fs::path(drive.root()).filename().string() + ".in";
    std::string out_path = drive.root() + "/../" + fs::path(drive.root()).filename().string() + ".out";
    spill(in_path, input);
    pid_t child = fork();
    if (child == 0) {
        setsid();   // no controlling terminal
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        for (char** entry = environ; *entry;) {
            std::string text = *entry;
            if (text.rfind("DOS_DRIVE_", 0) == 0 || text.rfind("COMSPEC=", 0) == 0)
                unsetenv(text.substr(0, text.find('=')).c_str());
            else
                ++entry;
        }
        setenv("DOS_DRIVE_C", drive.root().c_str(), 1);
        if (chdir(drive.host(working_directory).c_str()) != 0) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child > 0 && wait_for(child, &status) && WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    result.output = slurp(out_path);
    std::error_code ignored;
    fs::remove(in_path, ignored);
    fs::remove(out_path, ignored);
    return result;
}

}  // namespace dosbox
