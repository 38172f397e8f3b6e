#include "db/blocks.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace {

// Blocks from this size on are mapped.
constexpr size_t MAPPED_FROM = 1 << 20;

bool mapped(size_t size)
{
    return size >= MAPPED_FROM;
}

void *map_anonymous(size_t size)
{
    void *block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

} // namespace

void *new_block(size_t size, bool zeroed)
{
    if (mapped(size))
        return map_anonymous(size); // zero already
    if (size == 0)
        size = 1;
    return zeroed ? calloc(1, size) : malloc(size);
}

void *resize_block(void *block, size_t size, size_t new_size)
{
    if (block == nullptr)
        return new_block(new_size);
    if (mapped(size) && mapped(new_size)) {
        void *moved = mremap(block, size, new_size, MREMAP_MAYMOVE);
        return moved == MAP_FAILED ? nullptr : moved;
    }
    if (!mapped(size) && !mapped(new_size))
        return realloc(block, new_size == 0 ? 1 : new_size);
    // From the heap into a mapping or back.
    void *other = new_block(new_size);
    if (other == nullptr)
        return nullptr;
    memcpy(other, block, size < new_size ? size : new_size);
    free_block(block, size);
    return other;
}

void free_block(void *block, size_t size)
{
    if (block == nullptr)
        return;
    if (mapped(size))
        munmap(block, size);
    else
        free(block);
}
