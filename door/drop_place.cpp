// Where the drop file is and which form it has: today's C:DOOR.SYS without a place; a
// named file by its name; in a directory the first of the forms' names that exists.
#include "door/drop_file.h"
#include "services/named_files.h"

namespace {

uint8_t upper(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; }

// The name's last name is pattern in any letter case ('?' stands for any byte).
bool last_name_matches(const ByteString& name, const ByteString& pattern) {
    int16_t start = name.length() - pattern.length();
    if (start < 0) return false;
    for (int16_t i = 0; i < pattern.length(); ++i) {
        if (pattern[i] != '?' && upper(name[start + i]) != pattern[i]) return false;
    }
    return start == 0 || name[start - 1] == '/' || name[start - 1] == '\\' ||
           name[start - 1] == ':';
}

DropFile drop_file(const ByteString& name, DropForm form) {
    DropFile found{ByteString(), form};
    found.name = name;
    return found;
}

// The first of the forms' names in the directory that names a file.
DropFile first_in_directory(const ByteString& directory, uint16_t node) {
    const struct {
        ByteString name;
        DropForm form;
    } candidates[] = {
        {ByteString("DOOR.SYS"), DropForm::door_sys},
        {ByteString("DOOR32.SYS"), DropForm::door32_sys},
        {dorinfo_name(node), DropForm::dorinfo},
        {ByteString("DORINFO1.DEF"), DropForm::dorinfo},
        {ByteString("CHAIN.TXT"), DropForm::chain_txt},
    };
    for (const auto& candidate : candidates) {
        ByteString name = name_in_directory(directory, candidate.name);
        if (name_kind(name) == NameKind::file) return drop_file(name, candidate.form);
    }
    return drop_file(name_in_directory(directory, candidates[0].name), DropForm::door_sys);
}

}  // namespace

ByteString dorinfo_name(uint16_t node) {
    uint8_t mark = '1';
    if (node >= 1 && node <= 9) mark = uint8_t('0' + node);
    if (node >= 10 && node <= 35) mark = uint8_t('A' + (node - 10));
    uint8_t name[] = {'D', 'O', 'R', 'I', 'N', 'F', 'O', mark, '.', 'D', 'E', 'F'};
    return ByteString::copy_of(name, sizeof name);
}

DropForm form_of_name(const ByteString& name) {
    if (last_name_matches(name, ByteString("DOOR32.SYS"))) return DropForm::door32_sys;
    if (last_name_matches(name, ByteString("CHAIN.TXT"))) return DropForm::chain_txt;
    if (last_name_matches(name, ByteString("DORINFO?.DEF"))) return DropForm::dorinfo;
    return DropForm::door_sys;
}

DropFile find_drop_file(const DoorOptions& options) {
    if (options.drop_place.empty()) return drop_file(ByteString("C:DOOR.SYS"), DropForm::door_sys);
    if (name_kind(options.drop_place) == NameKind::directory)
        return first_in_directory(options.drop_place, options.node);
    return drop_file(options.drop_place, form_of_name(options.drop_place));
}

void read_drop_file(DropForm form, int16_t channel, Caller& caller) {
    switch (form) {
    case DropForm::door_sys: read_door_sys(channel, caller); return;
    case DropForm::door32_sys: read_door32_sys(channel, caller); return;
    case DropForm::dorinfo: read_dorinfo(channel, caller); return;
    case DropForm::chain_txt: read_chain_txt(channel, caller); return;
    }
}
