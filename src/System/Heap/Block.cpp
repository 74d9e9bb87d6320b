#include "System/Heap/Block.h"

#include "System/Heap/Heap.h"

#include <cstdio>

namespace {

const char* const kFile = "Heap/Block.cpp";

#ifndef NDEBUG
// A null check on `this` that the compiler may neither warn about nor fold away on its own say-so:
// the heap's own callers never pass null, so this only ever catches a corrupted link.
[[gnu::noinline]] bool Present(const void* p) { return p != nullptr; }

#define BLOCK_ASSERT_PTR(p, text) (Present(p) ? true : (HeapAssertFailed(kFile, __LINE__, text), false))
#else
#define BLOCK_ASSERT_PTR(p, text) true
#endif

} // namespace

void HeapAssertFailed(const char* pFile, int iLine, const char* pExpression) {
    std::printf("Assertion failed in file %s, line %d (%s).\n", pFile, iLine, pExpression);
    std::fflush(stdout);
}

int Block::Init(BLOCK_STATE eState, unsigned uSize, unsigned uActualSize, int iAlign, int iLine, const char* pOwner) {
    if (!BLOCK_ASSERT_PTR(this, "this")) return 0;
    state = eState;
    size = uSize;
    actualSize = uActualSize;
    align = static_cast<s16>(iAlign);
    pointer = Guest() + sizeof(Block);
    identity = static_cast<s16>(blockCount);
    ++blockCount;
    return identity;
}

void Block::LinkAfter(Block* pBefore) {
    if (!BLOCK_ASSERT_PTR(this, "this")) return;
    if (!BLOCK_ASSERT_PTR(pBefore, "pBefore")) return;
    Block* pAfter = pBefore->Next();
    previous = pBefore->Guest();
    next = pAfter ? pAfter->Guest() : 0;
    if (pAfter) pAfter->previous = Guest();
    pBefore->next = Guest();
}

void Block::LinkOut() {
    if (Block* pPrev = Previous()) pPrev->next = next;
    if (Block* pNext = Next()) pNext->previous = previous;
    next = 0;
    previous = 0;
}

char* Block::Pointer() { return reinterpret_cast<char*>(this) + sizeof(Block); }

BOOL Block::Validate() {
    if (!BLOCK_ASSERT_PTR(this, "this")) return FALSE;
    return TRUE;
}
