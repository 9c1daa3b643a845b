// Gathered standard output (see standard_output.h).
#include "platform/posix/terminal/standard_output.h"

#include <errno.h>
#include <string.h>

#include "platform/posix/terminal/terminal.h"
#include "platform/posix/write_all.h"

namespace posix {
namespace {

constexpr size_t gathered_size = 1024;
char gathered[gathered_size];
size_t gathered_count = 0;

}  // namespace

bool standard_output_gathered() { return !is_terminal(1); }

int flush_standard_output() {
    if (gathered_count == 0) return 0;
    int error = write_all(1, gathered, gathered_count);
    gathered_count = 0;
    return error;
}

int gather_standard_output(const void* bytes, size_t count, size_t* written) {
    *written = 0;
    if (count > gathered_size - gathered_count) {
        if (int error = flush_standard_output()) return error;
        if (count > gathered_size) return write_all(1, bytes, count, written);
    }
    size_t waiting_before = gathered_count;
    memcpy(gathered + gathered_count, bytes, count);
    gathered_count += count;
    *written = count;
    if (count == 0 || gathered[gathered_count - 1] != '\n') return 0;
    size_t out = 0;
    int error = write_all(1, gathered, gathered_count, &out);
    gathered_count = 0;
    *written = out > waiting_before ? out - waiting_before : 0;
    return error;
}

}  // namespace posix
