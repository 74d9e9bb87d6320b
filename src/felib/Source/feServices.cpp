/*
 * Forwards the library's file and memory requests to the game's own functions, adding limits where
 * a size is narrowed and a reason when a project file is refused without one.
 */
#include "felib/Source/feServices.h"

#include <cstdio>
#include <cstdlib>

#include "System/ContentFault.h"

void* HeapAllocate(unsigned size, int alignment, int line, const char* owner);
void* HeapFree(void* p, int line, const char* owner);

namespace {
constexpr const char* kFileTag = "felib";
}

int feOpen(const char* pName, int iMode) { return FEOpen(const_cast<char*>(pName), iMode); }
int feRead(int iHandle, void* pBuffer, int iSize) { return FERead(iHandle, pBuffer, iSize); }
int feSeek(int iHandle, int iOffset, int iWhence) { return FESeek(iHandle, iOffset, iWhence); }
void feClose(int iHandle) { FEClose(iHandle); }
bool feIsLoading(int iHandle) { return FEIsLoading(iHandle) != 0; }

unsigned GetFileSize(const char* pName) {
    int h = feOpen(pName);
    if (h < 0) return 0;
    // Whence 2 seeks from the end, so the position returned at offset 0 is the file's size; a
    // negative result becomes 0.
    int n = feSeek(h, 0, 2);
    feClose(h);
    return n < 0 ? 0 : static_cast<unsigned>(n);
}

void* feAlloc(size_t uSize, int iAlign) {
    // The heap takes a 32-bit size, so a larger request is refused here before the cast could cut
    // it down to a small one.
    if (uSize > 0xFFFFFFF0u) return nullptr;
    return HeapAllocate(static_cast<unsigned>(uSize ? uSize : 1), iAlign, __LINE__, kFileTag);
}

void feFree(void* p) {
    if (p) HeapFree(p, __LINE__, kFileTag);
}

void feProjectRefused(const char* pszFile, const char* pszWhy) {
    if (!pszWhy) pszWhy = ContentFileOnDisc(pszFile) ? "the file does not open" : kContentNotOnDisc;
    ContentFault(pszFile, "%s", pszWhy);
}

void feFatal() {
    std::fflush(stdout);
    std::abort();
}
