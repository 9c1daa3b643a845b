// The string space: values packed from the bottom up, each a block that names its owner,
// so that compacting can slide live values down and tell their owners where they went.
#include "services/string_space.h"

#include "platform/pc.h"
#include "services/program_frame.h"

namespace {

struct Block {
    ByteString* owner;  // null once released
    uint16_t size;      // bytes of text that follow the header
};

constexpr uint32_t header_size = sizeof(Block);
// Every block starts where its header may stand (8 bytes on a 64-bit host).
constexpr uint32_t block_alignment = alignof(Block) > 4 ? alignof(Block) : 4;

uint8_t* space_base = nullptr;
uint32_t space_size = 0;
uint32_t space_top = 0;  // first byte above the last block

uint32_t block_span(uint16_t size) {
    return (header_size + size + block_alignment - 1) & ~(block_alignment - 1);
}

Block* block_at(uint32_t offset) { return reinterpret_cast<Block*>(space_base + offset); }

Block* block_of(const ByteString& value) {
    return reinterpret_cast<Block*>(const_cast<uint8_t*>(value.bytes()) - header_size);
}

}  // namespace

void StringSpace::set_up() {
    pc::Memory memory = pc::string_space_memory();
    space_base = memory.base;
    space_size = memory.size;
    space_top = 0;
    space_size &= ~(block_alignment - 1);
    if (space_base == nullptr || space_size < 1024) raise_error(RunTimeError::out_of_memory);
}

const uint8_t* StringSpace::keep_only_values() {
    compact();
    space_size = space_top;
    return space_base + space_top;
}

void StringSpace::take_memory_again() {
    pc::Memory memory = pc::string_space_memory();
    uint32_t size = memory.size & ~(block_alignment - 1);
    if (memory.base != space_base || size < space_top)
        raise_error(RunTimeError::string_space_corrupt);
    space_size = size;
}

void StringSpace::compact() {
    uint32_t from = 0, to = 0;
    while (from < space_top) {
        Block* block = block_at(from);
        uint32_t span = block_span(block->size);
        if (from + span > space_top) raise_error(RunTimeError::string_space_corrupt);
        if (block->owner != nullptr) {
            ByteString* owner = block->owner;
            if (owner->bytes_ != reinterpret_cast<uint8_t*>(block) + header_size)
                raise_error(RunTimeError::string_space_corrupt);
            if (to != from) __builtin_memmove(space_base + to, block, span);
            owner->bytes_ = space_base + to + header_size;
            to += span;
        }
        from += span;
    }
    space_top = to;
}

uint8_t* StringSpace::allocate(ByteString& owner, int16_t length) {
    uint32_t span = block_span(static_cast<uint16_t>(length));
    if (space_top + span > space_size) compact();
    if (space_top + span > space_size) raise_error(RunTimeError::out_of_string_space);
    Block* block = block_at(space_top);
    block->owner = &owner;
    block->size = static_cast<uint16_t>(length);
    space_top += span;
    return reinterpret_cast<uint8_t*>(block) + header_size;
}

uint8_t* StringSpace::extend(ByteString& owner, int16_t extra) {
    uint32_t length = block_of(owner)->size + static_cast<uint32_t>(extra);
    uint32_t span = block_span(static_cast<uint16_t>(length));
    for (int attempt = 0; attempt < 2; ++attempt) {
        Block* block = block_of(owner);
        uint32_t start = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(block) - space_base);
        if (start + block_span(block->size) != space_top) break;  // not the topmost block
        if (start + span <= space_size) {
            block->size = static_cast<uint16_t>(length);
            space_top = start + span;
            return reinterpret_cast<uint8_t*>(block) + header_size;
        }
        compact();  // the topmost block stays topmost, lower down
    }
    // A new block above the others; allocating may compact and move owner's bytes.
    uint16_t kept = block_of(owner)->size;
    uint8_t* bytes = allocate(owner, static_cast<int16_t>(length));
    Block* old_block = block_of(owner);
    __builtin_memcpy(bytes, owner.bytes_, kept);
    old_block->owner = nullptr;
    owner.bytes_ = bytes;
    return bytes;
}

void StringSpace::release(ByteString& owner) {
    Block* block = block_of(owner);
    block->owner = nullptr;
    if (reinterpret_cast<uint8_t*>(block) + block_span(block->size) == space_base + space_top)
        space_top = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(block) - space_base);
}

void StringSpace::hand_over(ByteString& from, ByteString& to) { block_of(from)->owner = &to; }
