// Class-level new and delete for game classes: KV_HEAP_NEW in a class body routes the class's
// new/new[]/delete/delete[] to the game heap. The allocators are noexcept, so a new that finds no
// space yields 0 and the constructor is skipped; the process-wide allocator is left alone.
#pragma once

#include <cstddef>

#include "System/Heap/Heap.h"

// Requests that cannot fit a 32-bit size can never be satisfied; say so instead of truncating.
// Objects are made in zeroed memory: the game's classes are written for a heap whose new memory
// reads as zero, and leave the members they do not set at 0.
inline void* HeapAllocateForNew(std::size_t uSize, int iLine, const char* pOwner) noexcept {
    if (uSize > 0xFFFFFFFFu) return nullptr;
    return HeapAllocateZeroed(static_cast<unsigned>(uSize), 16, iLine, pOwner);
}

inline void HeapFreeForDelete(void* p) noexcept {
    if (p) HeapFree(p);
}

// Leaves the class body in public access.
#define KV_HEAP_NEW                                                                                         \
public:                                                                                                     \
    static void* operator new(std::size_t uSize) noexcept {                                                 \
        return HeapAllocateForNew(uSize, -1, "new operator");                                               \
    }                                                                                                       \
    static void* operator new[](std::size_t uSize) noexcept {                                               \
        return HeapAllocateForNew(uSize, -1, "array new operator");                                         \
    }                                                                                                       \
    static void* operator new(std::size_t uSize, const char* pOwner, int iLine) noexcept {                  \
        return HeapAllocateForNew(uSize, iLine, pOwner);                                                    \
    }                                                                                                       \
    static void* operator new[](std::size_t uSize, const char* pOwner, int iLine) noexcept {                \
        return HeapAllocateForNew(uSize, iLine, pOwner);                                                    \
    }                                                                                                       \
    static void operator delete(void* p) noexcept { HeapFreeForDelete(p); }                                 \
    static void operator delete[](void* p) noexcept { HeapFreeForDelete(p); }                               \
    static void operator delete(void* p, const char*, int) noexcept { HeapFreeForDelete(p); }               \
    static void operator delete[](void* p, const char*, int) noexcept { HeapFreeForDelete(p); }
