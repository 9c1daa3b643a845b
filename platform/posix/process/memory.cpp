// Memory on Linux: a fixed string space; the DOS memory block calls always succeed, as
// the host gives a child its own memory.
#include "platform/pc.h"

namespace {

constexpr uint32_t string_space_bytes = 160 * 1024;
alignas(16) uint8_t string_space[string_space_bytes];

}  // namespace

pc::Memory pc::string_space_memory() { return Memory{string_space, string_space_bytes}; }

pc::DosResult pc::grow_memory() { return DosResult{0, 0}; }
pc::DosResult pc::lend_memory(const uint8_t*) { return DosResult{0, 0}; }
pc::DosResult pc::take_memory_back() { return DosResult{0, 0}; }
