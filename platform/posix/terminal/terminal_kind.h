// What the display's terminal takes, as the environment tells: its character set (the
// locale's), escape sequences (none under TERM=dumb) and colours (none under NO_COLOR).
#pragma once

namespace posix {

// utf8: code page 437 glyphs go out and come in as UTF-8; cp437: as the bytes themselves.
enum class Charset { cp437, utf8 };

struct TerminalKind {
    Charset charset;
    bool escapes;  // cursor moves, scrolls, colours, cursor modes and queries may be sent
    bool colours;  // colour and blink changes may be sent
};

// Read from the environment at the first call; the same answer afterwards.
const TerminalKind& terminal_kind();
// The next terminal_kind call reads the environment again. For tests.
void forget_terminal_kind();

}  // namespace posix
