// Two-level segregated-fit heap: constant-time allocation and free over one region
// of memory. Free blocks sit in lists indexed by a first-level class (a power of two)
// and a second-level class (32 linear steps inside it); neighbouring free blocks are
// merged at once, using boundary tags.
//
// tlsf_create places the control structure and the single pool in the same region;
// the owner of the region frees it (tlsf_destroy does nothing).
//
// Layout on x86-64: blocks are 8-byte aligned and carry one 8-byte size word; the
// smallest block is 24 bytes (a free block holds two list links plus the boundary
// tag that overlaps the next block); blocks are below 2^30 bytes.
#pragma once

#include <cstddef>

typedef void* tlsf_t;
// Called for every physical block of a heap: its pointer, size and whether it is used.
typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);

// Null (with a message) when the region is too small or too large for one pool, or
// not 8-byte aligned.
tlsf_t tlsf_create(void* memory, size_t bytes);
void tlsf_destroy(tlsf_t tlsf);

void* tlsf_malloc(tlsf_t tlsf, size_t bytes);
// align must be a power of two; null otherwise.
void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t bytes);
// Size 0 frees the block and answers null; a failed resize keeps the old block.
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size);
// As tlsf_realloc, keeping the block at the given alignment.
void* tlsf_realloc_align(tlsf_t tlsf, void* ptr, size_t align, size_t size);
void tlsf_free(tlsf_t tlsf, void* ptr);

// The usable size of a block (0 for null): its size word, the 8 bytes just before
// its data, without the two flag bits. Inline: the heaps ask it on every request
// and free.
inline size_t tlsf_block_size(const void* ptr)
{
    if (!ptr)
        return 0;
    size_t word;
    __builtin_memcpy(&word, static_cast<const char*>(ptr) - sizeof(size_t), sizeof(word));
    return word & ~size_t(3);
}
// Bytes of a region not available to blocks: the control structure and the pool's
// two boundary words.
size_t tlsf_overhead();
// The accepted range of tlsf_create's size argument.
size_t tlsf_pool_bytes_min();
size_t tlsf_pool_bytes_max();

// Consistency check of the free lists, bitmaps and boundary tags: 0 when the heap is
// consistent, else the number of problems found.
int tlsf_check_heap(tlsf_t tlsf);
// Calls the walker for every physical block; a null walker prints each block.
void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user);
