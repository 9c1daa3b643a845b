// Forming the full path of a channel's file.
#include "services/channel_path.h"

#include "platform/pc.h"
#include "services/program_frame.h"

namespace {

uint8_t upper(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; }

// Device names that a path of the form "NAME:" means instead of a file.
constexpr char device_names[][5] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                    "LPT1", "LPT2", "LPT3", "PIPE"};

bool is_device_form(const ByteString& path) {
    if (path.length() < 5 || path[4] != ':') return false;
    for (const auto& name : device_names) {
        bool same = true;
        for (int16_t i = 0; i < 4; ++i) same = same && upper(path[i]) == uint8_t(name[i]);
        if (same) return true;
    }
    return false;
}

// Bytes that no DOS file name may hold; blanks are ordinary name bytes.
bool is_forbidden(uint8_t byte) {
    if (byte < 0x20) return true;
    switch (byte) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
    case '*':
    case '?': return true;
    default: return false;
    }
}

class PathWriter {
public:
    explicit PathWriter(FullPath& full) : full_(full) { full_.length = 0; }
    void put(uint8_t byte) {
        if (full_.length == max_full_path) raise_error(RunTimeError::bad_file_name);
        full_.bytes[full_.length++] = char(byte);
    }
    void put(const char* text) {
        while (*text) put(uint8_t(*text++));
    }
    void finish() { full_.bytes[full_.length] = '\0'; }

private:
    FullPath& full_;
};

// The drive's current directory after "D:\", with a closing backslash unless it is the
// root; 68 when DOS cannot report it.
void put_current_directory(PathWriter& out, uint8_t drive_letter) {
    if (drive_letter < 'A' || drive_letter > 'Z') raise_error(RunTimeError::device_unavailable);
    char directory[pc::current_directory_size];
    pc::DosResult result = pc::current_directory(uint8_t(drive_letter - 'A' + 1), directory);
    if (result.error != 0) raise_error(RunTimeError::device_unavailable);
    directory[pc::current_directory_size - 1] = '\0';
    out.put('\\');
    if (directory[0] != '\0') {
        out.put(directory);
        out.put('\\');
    }
}

}  // namespace

bool operator==(const FullPath& a, const FullPath& b) {
    return a.length == b.length && __builtin_memcmp(a.bytes, b.bytes, size_t(a.length)) == 0;
}

FormedPath form_full_path(const ByteString& path) {
    if (path.empty()) raise_error(RunTimeError::bad_file_name_or_number);
    FormedPath formed{PathForm::file, {}};
    PathWriter out(formed.full);
    if (is_device_form(path)) {
        out.finish();
        formed.form = PathForm::device;
        return formed;
    }
    int16_t next = 0;
    uint8_t drive_letter;
    if (path.length() >= 2 && path[1] == ':') {
        drive_letter = upper(path[0]);
        next = 2;
    } else {
        drive_letter = uint8_t('A' + pc::current_drive());
    }
    out.put(drive_letter);
    out.put(':');
    if (next == path.length() || (path[next] != '\\' && path[next] != '/')) {
        put_current_directory(out, drive_letter);
    }
    for (; next < path.length(); ++next) {
        uint8_t byte = path[next];
        if (is_forbidden(byte)) raise_error(RunTimeError::bad_file_name);
        out.put(upper(byte));
    }
    out.finish();
    return formed;
}
