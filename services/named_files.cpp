// Files named as a program's caller hands them over.
#include "services/named_files.h"

#include "platform/pc.h"
#include "services/program_frame.h"

void form_named_file(const ByteString& name, NamedFile& named) {
    if (name.empty()) raise_error(RunTimeError::bad_file_name_or_number);
    if (name.length() > max_named_file) raise_error(RunTimeError::bad_file_name);
    for (int16_t i = 0; i < name.length(); ++i) {
        if (name[i] == 0) raise_error(RunTimeError::bad_file_name);
        named.bytes[i] = char(name[i]);
    }
    named.bytes[name.length()] = '\0';
}

NameKind name_kind(const ByteString& name) {
    NamedFile named;
    form_named_file(name, named);
    pc::DosResult found = pc::named_attributes(named.bytes);
    if (found.error != 0) return NameKind::missing;
    return (found.value & pc::attribute_directory) != 0 ? NameKind::directory : NameKind::file;
}

ByteString name_in_directory(const ByteString& directory, const ByteString& entry) {
    NamedFile named;
    form_named_file(directory, named);
    const uint8_t separator = uint8_t(pc::name_separator(named.bytes));
    ByteString joined;
    joined = directory;
    uint8_t last = directory.empty() ? 0 : directory[directory.length() - 1];
    if (last != separator && last != '/') joined.append(&separator, 1);
    joined.append(entry);
    return joined;
}
