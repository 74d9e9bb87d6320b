// An allocator for a large buffer that starts zeroed: calloc hands out fresh pages that already
// read zero, and elements are default-initialised instead of written with zeros, so a page is not
// touched (and costs no fault) until something uses it. A run that draws nothing never touches
// most of the GS's local memory.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace hw::gs::detail {

template <class T>
struct ZeroedPagesAllocator {
    using value_type = T;

    ZeroedPagesAllocator() = default;
    template <class U>
    ZeroedPagesAllocator(const ZeroedPagesAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    // Growing the buffer leaves calloc's zeros as they are; any other construction is as usual.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const ZeroedPagesAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace hw::gs::detail
