// The caller's text as the display files carry it: every byte that a BBS showing the file
// would act on is written as '?', every other byte as it stands.
#include "door/door.h"
#include "services/channels.h"

namespace {

constexpr uint8_t tab = 0x09;
constexpr uint8_t delete_byte = 0x7F;
constexpr uint8_t stand_in = '?';  // shows alike on every terminal and opens no code
// Bytes printed at a time from the stack: the record takes no string space.
constexpr int16_t piece_size = 64;

}  // namespace

// Control bytes but the tab, and the characters that open the BBS display codes:
// @ of @HANGUP@ or @EXEC:...@, | of |07 or |{...}, % of %CL, ^ of ^1.
bool acted_on_by_bbs(uint8_t byte) {
    if (byte < 0x20) return byte != tab;
    return byte == delete_byte || byte == '@' || byte == '|' || byte == '%' || byte == '^';
}

void print_caller_text(const ByteString& caller_text) {
    uint8_t piece[piece_size];
    int16_t piece_length = 0;
    for (int16_t i = 0; i < caller_text.length(); ++i) {
        piece[piece_length++] = acted_on_by_bbs(caller_text[i]) ? stand_in : caller_text[i];
        if (piece_length == piece_size || i + 1 == caller_text.length()) {
            print_text(ByteView(piece, piece_length));
            piece_length = 0;
        }
    }
}
