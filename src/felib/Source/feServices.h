// What the front-end library takes from the game: the front-end file calls, the game heap, the
// console's cache write-back, and the stop for a fatal fault. Nothing else of the game is seen;
// this header is the library's whole seam towards it.
#pragma once

#include <cstddef>
#include <new>

#include "felib/Source/feTypes.h"

// The game's front-end file calls (one file open at a time).
int FEOpen(char* pName, int iMode);
int FESeek(int iHandle, int iOffset, int iWhence);
int FERead(int iHandle, void* pBuffer, int iSize);
void FEClose(int iHandle);
int FEIsLoading(int iHandle);

constexpr int FE_OPEN_READ = 0x0001;
constexpr int FE_OPEN_ASYNC = 0x8001;

// The library's wrappers; feOpen returns a handle or a negative value.
int feOpen(const char* pName, int iMode = FE_OPEN_READ);
int feRead(int iHandle, void* pBuffer, int iSize);
int feSeek(int iHandle, int iOffset, int iWhence);
void feClose(int iHandle);
bool feIsLoading(int iHandle);
// Opens, seeks to the end, closes; 0 when the file cannot be opened.
unsigned GetFileSize(const char* pName);

// Game heap, with the library's file tag.
void* feAlloc(size_t uSize, int iAlign = 16);
void feFree(void* p);
template <class T> void feFreeT(T*& p) { feFree(p); p = nullptr; }

// Prints the message (already printed by the caller) and stops the program.
[[noreturn]] void feFatal();
// A project file or companion the game cannot run on (built for another platform or library
// version, missing, cut short, disagreeing with its header): the program stops, naming the file,
// once the game's current tick ends. Without a reason the file did not open, and the game says
// whether its disc has it at all. The library returns with what it loaded.
void feProjectRefused(const char* pszFile, const char* pszWhy);

// Game-heap new and delete for the library's classes.
#define FE_HEAP_NEW                                                                                     \
public:                                                                                                 \
    static void* operator new(std::size_t n) noexcept { return feAlloc(n, 16); }                         \
    static void* operator new[](std::size_t n) noexcept { return feAlloc(n, 16); }                       \
    static void operator delete(void* p) noexcept { feFree(p); }                                        \
    static void operator delete[](void* p) noexcept { feFree(p); }

// The library's vector allocator on the game heap (alignment 4 is enough for its contents, but
// pointers are 8 bytes on the host, so it keeps their natural alignment).
template <class T> struct STLMemAlloc {
    typedef T value_type;
    STLMemAlloc() = default;
    template <class U> STLMemAlloc(const STLMemAlloc<U>&) {}
    T* allocate(std::size_t n) {
        void* p = n > 0x7FFFFFF ? nullptr : feAlloc(n * sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { feFree(p); }
    template <class U> bool operator==(const STLMemAlloc<U>&) const { return true; }
};

#include <vector>
template <class T> using feVector = std::vector<T, STLMemAlloc<T>>;
