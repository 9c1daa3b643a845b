// A small program on the services for the terminal tests: a blinking square, a yellow
// text, a white-on-blue box in code page 437 line characters, then a grey line, as the
// door writes its report. PROBE_LINES=n first prints n numbered lines, to scroll (an
// argument would be refused, as by the programs).
#include <stdlib.h>

#include "services/byte_string.h"
#include "services/channels.h"
#include "services/console.h"
#include "services/program_frame.h"

int main() {
    start_program("CPROBE  ");
    const char* count = getenv("PROBE_LINES");
    int lines = count != nullptr ? atoi(count) : 0;
    for (int i = 1; i <= lines; ++i) {
        uint8_t number[3] = {'L', static_cast<uint8_t>('0' + i / 10 % 10),
                             static_cast<uint8_t>('0' + i % 10)};
        print_line(ByteView(number, 3));
    }
    set_color(31);
    print_text("\xFE");
    set_color(14, 0);
    print_text(" probe yellow");
    print_line("");
    set_color(15, 1);
    print_line("\xC9\xCD\xCD\xCD\xBB");
    set_color(7, 0);
    print_line("probe end");
    end_program();
}
