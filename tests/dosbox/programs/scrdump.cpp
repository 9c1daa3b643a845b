// SCRDUMP.COM [file]: copies the text memory of page 0 (B800:0000, or B000:0000 in mode
// 7; 4000 bytes, 80 by 25 cells) into the file, SCREEN.DAT by default. Exit code 1 when
// the file could not be written.
#include "output.h"

int main() {
    args::Words words;
    args::read(words);
    const char* name = words.count > 0 ? words.word[0] : "SCREEN.DAT";
    uint16_t segment = pc::video_state().mode == 7 ? 0xB000 : 0xB800;
    static uint8_t cells[4000];
    for (uint16_t i = 0; i < sizeof cells; ++i) cells[i] = dos::peek_byte(segment, i);
    pc::DosResult file = pc::create_file(name);
    if (file.error) return 1;
    pc::DosResult written = pc::write_file(file.value, cells, sizeof cells);
    pc::close_file(file.value);
    return written.error || written.value != sizeof cells ? 1 : 0;
}
