// NAME and KILL: one DOS call each, failing as an open of the file by that name does.
#include "services/whole_files.h"

#include "platform/pc.h"
#include "services/dos_errors.h"
#include "services/program_frame.h"
#include "services/statement.h"

bool file_present(const char* full_path) { return pc::file_attributes(full_path).error == 0; }

void name_file(const char* from, const char* to) {
    SERVICE_STATEMENT();
    pc::DosResult named = pc::rename_file(from, to);
    if (named.error != 0) raise_error(input_open_error(named.error));
}

void kill_file(const char* full_path) {
    SERVICE_STATEMENT();
    pc::DosResult killed = pc::delete_file(full_path);
    if (killed.error != 0) raise_error(input_open_error(killed.error));
}
