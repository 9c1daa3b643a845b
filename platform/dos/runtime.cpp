// What the compiler expects of a run-time library: the block memory functions, and the
// C++ entry that the start-up code calls.
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/dos_calls.h"

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    void* to = destination;
    asm volatile("cld\n\trep movsb" : "+D"(to), "+S"(source), "+c"(count) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    if (to <= from || to >= from + count) return memcpy(destination, source, count);
    to += count - 1;
    from += count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    void* to = destination;
    asm volatile("cld\n\trep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return destination;
}

int memcmp(const void* left, const void* right, size_t count) {
    const uint8_t* a = static_cast<const uint8_t*>(left);
    const uint8_t* b = static_cast<const uint8_t*>(right);
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Called from the start-up code with the stack and the zeroed data in place.
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
int program_main() __asm__("main");

[[noreturn]] void dos_run() {
    dos::copy_environment();
    for (void (**constructor)() = __init_array_start; constructor != __init_array_end;
         ++constructor)
        (*constructor)();
    pc::exit_program(static_cast<uint8_t>(program_main()));
}
}
