// Memory blocks of the tables and the loader: a large one is a mapping of
// its own, outside malloc's heap. Freed, it goes back to the system at
// once; from the heap, the blocks a growing table leaves behind stay
// resident, and freeing one large block raises the size from which malloc
// maps a block of its own, so the next table's blocks come from the heap.
#pragma once

#include <cstddef>

// A block of size bytes, zeroed when zeroed is set; null without memory.
void *new_block(size_t size, bool zeroed = false);

// Block (of size bytes, null for none) grown or shrunk to new_size bytes,
// its first bytes kept; bytes beyond the old size are zero for a mapped
// block and undefined otherwise. Null without memory: block is then
// unchanged.
void *resize_block(void *block, size_t size, size_t new_size);

// Frees block, of size bytes (null: nothing).
void free_block(void *block, size_t size);
