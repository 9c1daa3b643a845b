// The Linux stand-in: the terminal renderer drawing cells on a pseudo-terminal, and
// whole runs of the built door against the start of the command interpreter alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc.h"
#include "platform/posix/terminal/terminal.h"
#include "support/drop_file.h"
#include "support/program_run.h"
#include "support/temp_drive.h"

namespace posix {
void use_terminal(int fd);
}

namespace {

// A pseudo-terminal of 80 x 25 whose other side is read and thrown away; a question for
// the cursor position is answered with row 1, column 1.
class Terminal {
public:
    Terminal() {
        winsize size{25, 80, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) abort();
        reader_ = std::thread([this] {
            char buffer[65536];
            while (!stop_) {
                ssize_t got = read(master_, buffer, sizeof buffer);
                if (got <= 0) break;
                bytes_ += got;
                if (std::string(buffer, size_t(got)).find("\x1b[6n") != std::string::npos) {
                    ssize_t ignored = write(master_, "\x1b[1;1R", 6);
                    (void)ignored;
                }
            }
        });
        posix::use_terminal(slave_);
    }
    ~Terminal() {
        posix::use_terminal(-1);
        stop_ = true;
        close(slave_);
        close(master_);
        reader_.join();
    }
    long bytes() const { return bytes_; }

private:
    int master_ = -1, slave_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<long> bytes_{0};
};

// One text row of 80 cells in changing colours, sent to the terminal.
void BM_Terminal_DrawRow(benchmark::State& state) {
    Terminal terminal;
    uint16_t cells[80];
    uint8_t row = 0;
    for (auto _ : state) {
        for (int i = 0; i < 80; ++i)
            cells[i] = static_cast<uint16_t>(('A' + (i + row) % 26) | ((i / 8 % 15 + 1) << 8));
        pc::write_cells(0, row, 0, cells, 80);
        posix::flush_terminal();
        row = static_cast<uint8_t>((row + 1) % 24);
    }
    state.SetItemsProcessed(state.iterations() * 80);
    state.counters["terminal_bytes_per_row"] =
        benchmark::Counter(double(terminal.bytes()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Terminal_DrawRow);

// A line end on the text area's bottom row: the scroll of 24 rows.
void BM_Terminal_ScrollTextArea(benchmark::State& state) {
    Terminal terminal;
    for (auto _ : state) {
        pc::scroll_up(0, 0, 23, 79, 1, 0x07);
        posix::flush_terminal();
    }
}
BENCHMARK(BM_Terminal_ScrollTextArea);

// ---- whole runs -----------------------------------------------------------------------

using toolkit::build_path;

// Drive C with NODE1, QD\DISPLAY, the stand-in interpreter, a sysop file and a drop file.
struct Drive : toolkit::TempDrive {
    Drive() : TempDrive(toolkit::DriveNames::exact, "tolva-bench") {
        make_directory("NODE1");
        make_directory("QD/DISPLAY");
        toolkit::link_interpreter(root());
        write("NODE1/SYSOP.DAT", "Sysop Sam\r\n");
        write("NODE1/DOOR.SYS", toolkit::drop_file("Kari Nordmann", "Bergen, Norway", "38400"));
    }
};

// Runs a built program in the drive's NODE1 with standard input and output /dev/null;
// waits.
void run(const Drive& drive, const std::string& program,
         const std::vector<std::string>& arguments = {}) {
    toolkit::ProgramStart start;
    start.program = toolkit::build_path(program);
    start.arguments = arguments;
    start.drive_c = drive.root();
    start.working_directory = drive.host("NODE1");
    start.streams = toolkit::Streams::null_device;
    if (toolkit::run_program(start).exit_code != 0) abort();
}

// The door's record outcome: the interpreter erases, both records are written.
void BM_Run_DoorRecordOutcome(benchmark::State& state) {
    Drive drive;
    for (auto _ : state) run(drive, "tolva");
}
BENCHMARK(BM_Run_DoorRecordOutcome)->UseRealTime()->Unit(benchmark::kMillisecond);

// The interpreter alone, carrying out the door's erase.
void BM_Run_InterpreterAlone(benchmark::State& state) {
    Drive drive;
    for (auto _ : state) run(drive, "doscmd", {"/C", "ERASE C:\\QD\\DISPLAY\\QDNOD1.*"});
}
BENCHMARK(BM_Run_InterpreterAlone)->UseRealTime()->Unit(benchmark::kMillisecond);

// The sysop outcome: no interpreter, nothing written.
void BM_Run_DoorSysopOutcome(benchmark::State& state) {
    Drive drive;
    drive.write("NODE1/SYSOP.DAT", "Kari Nordmann\r\n");
    for (auto _ : state) run(drive, "tolva");
}
BENCHMARK(BM_Run_DoorSysopOutcome)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
