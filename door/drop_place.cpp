// Where the drop file is and which form it has: today's C:DOOR.SYS without a place; a
// named file by its name; in a directory the first of the forms' names that exists.
#include "door/drop_file.h"
#include "services/named_files.h"

namespace {

// The forms' names in the order a directory is searched; '?' is the node's mark.
struct FormName {
    char name[13];
    DropForm form;
};
constexpr FormName form_names[] = {
    {"DOOR.SYS", DropForm::door_sys},    {"DOOR32.SYS", DropForm::door32_sys},
    {"DORINFO?.DEF", DropForm::dorinfo}, {"DORINFO1.DEF", DropForm::dorinfo},
    {"CHAIN.TXT", DropForm::chain_txt},
};
constexpr int16_t dorinfo_mark_at = 7;

uint8_t upper(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; }

int16_t length_of(const char* name) {
    int16_t length = 0;
    while (name[length] != '\0') ++length;
    return length;
}

// The name's last name is pattern in any letter case ('?' stands for any byte).
bool last_name_matches(const ByteString& name, const char* pattern) {
    int16_t start = name.length() - length_of(pattern);
    if (start < 0) return false;
    for (int16_t i = 0; pattern[i] != '\0'; ++i) {
        if (pattern[i] != '?' && upper(name[start + i]) != uint8_t(pattern[i])) return false;
    }
    return start == 0 || name[start - 1] == '/' || name[start - 1] == '\\' ||
           name[start - 1] == ':';
}

// The DORINFOn.DEF mark of a node: 1-9 a digit, 10-35 a letter from A; else 1.
uint8_t dorinfo_mark(uint16_t node) {
    if (node >= 1 && node <= 9) return uint8_t('0' + node);
    if (node >= 10 && node <= 35) return uint8_t('A' + (node - 10));
    return '1';
}

// The form's name in the directory, the node's mark put in.
ByteString name_of_form(const ByteString& directory, const FormName& form, uint16_t node) {
    uint8_t name[sizeof form.name];
    int16_t length = length_of(form.name);
    for (int16_t i = 0; i < length; ++i) name[i] = uint8_t(form.name[i]);
    if (name[dorinfo_mark_at] == '?') name[dorinfo_mark_at] = dorinfo_mark(node);
    return name_in_directory(directory, ByteView(name, length));
}

DropFile drop_file(ByteString&& name, DropForm form) {
    return DropFile{static_cast<ByteString&&>(name), form};
}

}  // namespace

DropForm form_of_name(const ByteString& name) {
    for (const FormName& form : form_names) {
        if (last_name_matches(name, form.name)) return form.form;
    }
    return DropForm::door_sys;
}

DropFile find_drop_file(const DoorOptions& options) {
    const ByteString& place = options.drop_place;
    if (place.empty()) return drop_file(ByteString("C:DOOR.SYS"), DropForm::door_sys);
    if (name_kind(place) != NameKind::directory) {
        ByteString name;
        name = place;
        return drop_file(static_cast<ByteString&&>(name), form_of_name(place));
    }
    for (const FormName& form : form_names) {
        ByteString name = name_of_form(place, form, options.node);
        if (name_kind(name) == NameKind::file)
            return drop_file(static_cast<ByteString&&>(name), form.form);
    }
    return drop_file(name_of_form(place, form_names[0], options.node), DropForm::door_sys);
}

void read_drop_file(DropForm form, int16_t channel, Caller& caller) {
    switch (form) {
    case DropForm::door_sys: read_door_sys(channel, caller); return;
    case DropForm::door32_sys: read_door32_sys(channel, caller); return;
    case DropForm::dorinfo: read_dorinfo(channel, caller); return;
    case DropForm::chain_txt: read_chain_txt(channel, caller); return;
    }
}
