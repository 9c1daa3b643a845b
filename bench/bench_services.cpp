// The service layer on the scripted test platform: the item scanner over a large drop
// file, and screen_write with its line ends and scrolling.
#include <benchmark/benchmark.h>

#include <string>

#include "services/byte_string.h"
#include "services/channels.h"
#include "services/console.h"
#include "services/program_frame.h"
#include "support/drop_file.h"
#include "support/fake_files.h"
#include "support/fake_screen.h"
#include "support/fake_system.h"

// No keyboard in these benchmarks.
namespace fake {
void reset_keys() {}
}  // namespace fake
namespace pc {
bool enhanced_keyboard() { return true; }
uint16_t read_key(bool) { return 0x1C0D; }
bool key_waiting(bool) { return false; }
void begin_key_input() {}
void end_key_input() {}
}  // namespace pc

namespace {

// A drop file of lines lines: the first eleven as the door reads them, the rest of the
// DOOR.SYS kind, some with commas.
std::string large_drop_file(int lines) {
    std::string text = toolkit::drop_file("Kari Nordmann", "Bergen, Norway", "38400");
    for (int i = toolkit::door_lines; i < lines; ++i)
        text += i % 3 == 0 ? "  field " + std::to_string(i) + ", more, \"quoted, text\"\r\n"
                           : "a plain line of the drop file number " + std::to_string(i) + "\r\n";
    return text;
}

void BM_ReadItem_WholeDropFile(benchmark::State& state) {
    std::string file = large_drop_file(static_cast<int>(state.range(0)));
    long items = 0;
    for (auto _ : state) {
        fake::reset_machine();
        fake::redirect_output(true);
        fake::add_file("C:\\DOOR.SYS", file);
        fake::run_program([&] {
            start_program("TOLVA   ");
            open_channel("C:DOOR.SYS", 1, ChannelMode::input);
            for (;;) {
                ByteString item;
                read_item(1, item);
                ++items;
                benchmark::DoNotOptimize(item.length());
            }
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(file.size()));
    state.counters["items"] = benchmark::Counter(double(items), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadItem_WholeDropFile)->Arg(52)->Arg(2000);

// The door's report line and a screenful of text lines, scrolling the text area.
void BM_ScreenWrite_Lines(benchmark::State& state) {
    static const char line[] = " Last Caller Added to QDNOD1 Files.";
    for (auto _ : state) {
        fake::reset_machine();
        fake::run_program([&] {
            start_program("TOLVA   ");
            for (int i = 0; i < state.range(0); ++i) {
                set_color(31);
                print_text("\xFE");
                set_color(14, 0);
                print_line(line);
            }
            end_program();
        });
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScreenWrite_Lines)->Arg(1)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
