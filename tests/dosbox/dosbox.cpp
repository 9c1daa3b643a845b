// Running the DOS programs in DOSBox (see dosbox.h): the temporary drive, the built DOS
// programs, one DOSBox session per batch, exit codes through ERRORLEVEL, native runs.
#include "dosbox.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace dosbox {

namespace {

// DOSBox sessions and native runs share this limit, so a program that waits for a key nobody gives
// ends as a failed check instead of holding up the tests.
constexpr int time_limit_seconds = 60;

// The pattern must end in XXXXXX, which mkdtemp replaces in place with the name it created. An
// empty result means that no directory was made.
std::string make_temporary_directory(const char* pattern) {
    std::string path = (fs::temp_directory_path() / pattern).string();
    if (!mkdtemp(path.data())) return "";
    return path;
}

void spill(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

// The helpers wanted are derived from the sources: a name.cpp under tests/dosbox/programs asks for
// dos/tests/NAME.COM, so a new helper needs no entry here. A missing source directory throws.
bool programs_built(std::string* log) {
    fs::path dos = fs::path(BUILD_DIR) / "dos";
    std::vector<fs::path> wanted = {dos / "TOLVA.COM", dos / "TOLVACFG.COM"};
    for (const auto& source :
         fs::directory_iterator(fs::path(SOURCE_DIR) / "tests/dosbox/programs")) {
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
    // The build's dos/ is tried first. A name found in neither place gets the dos/tests path
    // unchecked, and the copy in add_program then throws.
    if (fs::exists(dos / name)) return (dos / name).string();
    return (dos / "tests" / name).string();
}

void Drive::add_program(const std::string& name) const {
    fs::copy_file(program_path(name), fs::path(root()) / name,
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
    // "call" brings control back here after RUN.BAT so that "exit" can end DOSBox; without it the
    // session would run into the time limit. The quotes allow a drive root with blanks in it.
    spill(config,
          "[sdl]\n"
          "[dosbox]\nmachine=" +
              machine +
              "\nmemsize=16\n"
              "[cpu]\ncore=normal\ncycles=max\n"
              "[mixer]\nnosound=true\n"
              "[speaker]\npcspeaker=false\n"
              "[autoexec]\n"
              "mount c \"" +
              drive.root() +
              "\"\n"
              "c:\n"
              "call RUN.BAT\n"
              "exit\n");
    toolkit::ProgramStart start;
    start.program = DOSBOX;
    start.arguments = {"-conf", config, "-noconsole"};
    start.working_directory = home;
    // With the dummy drivers SDL needs no display and no sound device on the host.
    start.extra_environment = {"HOME=" + home, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    start.time_limit_seconds = time_limit_seconds;
    toolkit::ProgramRun dosbox = toolkit::run_program(start);
    result.finished = !dosbox.timed_out;
    result.log = dosbox.output + dosbox.errors;
    // The error_code form keeps a failed clean-up from throwing and losing the session's result.
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return result;
}

std::vector<std::string> record_exit_code(const std::string& file) {
    // "if errorlevel n" holds for codes n and above: one line per level reached.
    std::vector<std::string> lines;
    // The single > starts the file afresh with one mark, so exit code 0 leaves a trace too. Code 3
    // leaves 1 + 3 = 4 marks, which exit_code turns back into 3.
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
    // The recording lines must come straight after the command: another program in between would
    // replace the ERRORLEVEL they test.
    std::vector<std::string> lines = {command};
    for (const std::string& line : record_exit_code(file)) lines.push_back(line);
    return lines;
}

void add_command_with_exit_code(std::vector<std::string>& batch, const std::string& command,
                                const std::string& file) {
    for (const std::string& line : command_with_exit_code(command, file)) batch.push_back(line);
}

toolkit::ProgramRun run_native(const Drive& drive, const std::string& program,
                               const std::string& working_directory, const std::string& input) {
    toolkit::ProgramStart start;
    start.program = program;
    // The drive's root and this directory play the parts of the mounted C: and its current
    // directory, which makes the files comparable with those of a DOSBox run.
    start.drive_c = drive.root();
    start.working_directory = drive.host(working_directory);
    start.input = input;
    start.time_limit_seconds = time_limit_seconds;
    return toolkit::run_program(start);
}

}  // namespace dosbox
