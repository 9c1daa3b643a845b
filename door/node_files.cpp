// The node's display file names (node_files.h).
#include "door/node_files.h"

namespace {

// Puts text at `at`, NUL-terminated; returns where the NUL is.
char* put(char* at, const char* text) {
    while (*text != 0) *at++ = *text++;
    *at = 0;
    return at;
}

}  // namespace

NodeNumber node_number(uint16_t node) {
    char reversed[6];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + node % 10);
        node = static_cast<uint16_t>(node / 10);
    } while (node != 0);
    NodeNumber number{};
    for (int i = 0; i < count; ++i) number.digits[i] = reversed[count - 1 - i];
    return number;
}

// The node's number has three digits at most, so every name fits its buffer.
NodeFiles node_files(const DoorOptions& options) {
    uint16_t node = options.display_node != 0 ? options.display_node : options.node;
    NodeFiles files{};
    put(put(files.name, "QDNOD"), node_number(node).digits);
    put(put(put(files.clr, "C:\\QD\\DISPLAY\\"), files.name), ".CLR");
    put(put(put(files.bbs, "C:\\QD\\DISPLAY\\"), files.name), ".BBS");
    char side_name[12];
    put(put(side_name, "QDNEW"), node_number(node).digits);
    put(put(put(files.side_clr, "C:\\QD\\DISPLAY\\"), side_name), ".CLR");
    put(put(put(files.side_bbs, "C:\\QD\\DISPLAY\\"), side_name), ".BBS");
    put(put(put(files.erase_command, "ERASE C:\\QD\\DISPLAY\\"), files.name), ".*");
    return files;
}
