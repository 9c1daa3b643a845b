// The program's environment block, scanned entry by entry from its start.
#include "services/environment.h"

#include "platform/pc.h"

namespace {

// Returns the byte after prefix when entry begins with it, else nullptr.
const char* after_prefix(const char* entry, const char* prefix) {
    for (; *prefix != 0; ++entry, ++prefix)
        if (*entry != *prefix) return nullptr;
    return entry;
}

}  // namespace

EnvironmentValue find_environment_entry(const char* prefix) {
    for (const char* entry = pc::environment_block(); *entry != 0;) {
        const char* end = entry;
        while (*end != 0) ++end;
        if (const char* value = after_prefix(entry, prefix))
            return {value, static_cast<int>(end - value)};
        entry = end + 1;
    }
    return {nullptr, 0};
}
