// LAUNCH.COM [mem=PARAGRAPHS] [env=BYTES] PROGRAM [WORDS...]: runs the program with the
// words as its command tail, and ends with the program's exit code.
//   mem=  (hexadecimal) at most that many paragraphs of free memory are left for the
//         program: LAUNCH holds the rest while it runs
//   env=  (hexadecimal) the program gets an environment of its own: padding entries
//         "PADnnnn=XX...", about that many bytes, then LAUNCH's own COMSPEC entry, then
//         "TOLVAEND=last"
#include "output.h"

namespace {

bool starts_with(const char* text, const char* prefix) {
    while (*prefix)
        if (*text++ != *prefix++) return false;
    return true;
}

// 48h: a block of paragraphs; 0 when DOS has too little. largest: what DOS has.
uint16_t allocate(uint16_t paragraphs, uint16_t* largest) {
    dos::Registers r{};
    r.ax = 0x4800;
    r.bx = paragraphs;
    bool failed = dos::dos_call(r);
    if (largest) *largest = r.bx;
    return failed ? 0 : r.ax;
}

uint16_t put(uint16_t segment, uint16_t at, const char* text) {
    while (*text) dos::poke_byte(segment, at++, static_cast<uint8_t>(*text++));
    dos::poke_byte(segment, at++, 0);
    return at;
}

// An environment block of about bytes bytes of padding, then COMSPEC, then TOLVAEND.
uint16_t make_environment(uint32_t bytes) {
    uint16_t segment = allocate(static_cast<uint16_t>((bytes + 512) / 16), nullptr);
    if (segment == 0) return 0;
    char entry[128];
    uint16_t at = 0;
    for (uint16_t n = 0; at + sizeof entry <= bytes; ++n) {
        const char* head = "PAD";
        int i = 0;
        while (head[i]) entry[i] = head[i], ++i;
        for (int shift = 12; shift >= 0; shift -= 4)
            entry[i++] = "0123456789ABCDEF"[(n >> shift) & 0xF];
        entry[i++] = '=';
        while (i < static_cast<int>(sizeof entry) - 1) entry[i++] = 'X';
        entry[i] = 0;
        at = put(segment, at, entry);
    }
    for (const char* own = pc::environment_block(); *own;) {
        if (starts_with(own, "COMSPEC=")) at = put(segment, at, own);
        while (*own) ++own;
        ++own;
    }
    at = put(segment, at, "TOLVAEND=last");
    dos::poke_byte(segment, at, 0);
    return segment;
}

char path[128];
uint8_t tail[130];

}  // namespace

int main() {
    args::Words words;
    args::read(words);
    uint32_t keep = 0, environment_bytes = 0;
    int w = 0;
    for (; w < words.count; ++w) {
        if (starts_with(words.word[w], "mem="))
            keep = args::hex(words.word[w] + 4);
        else if (starts_with(words.word[w], "env="))
            environment_bytes = args::hex(words.word[w] + 4);
        else
            break;
    }
    if (w == words.count) return 250;
    int n = 0;
    for (const char* c = words.word[w++]; *c && n < 127; ++c) path[n++] = *c;
    path[n] = 0;
    uint8_t length = 0;
    for (; w < words.count; ++w) {
        if (length < 126) tail[1 + length++] = ' ';
        for (const char* c = words.word[w]; *c && length < 126; ++c)
            tail[1 + length++] = static_cast<uint8_t>(*c);
    }
    tail[0] = length;
    tail[1 + length] = '\r';

    pc::lend_memory(nullptr);  // the block down to LAUNCH's own 64 KB
    uint16_t environment = 0;
    if (environment_bytes) {
        environment = make_environment(environment_bytes);
        if (environment == 0) return 251;
    }
    if (keep) {
        uint16_t largest = 0;
        allocate(0xFFFF, &largest);
        if (largest > keep + 1 && allocate(static_cast<uint16_t>(largest - keep - 1), nullptr) == 0)
            return 252;
    }
    if (dos::execute_with_environment(path, tail, environment).error) return 253;
    dos::Registers r{};
    r.ax = 0x4D00;  // the child's exit code
    dos::dos_call(r);
    return r.ax & 0xFF;
}
