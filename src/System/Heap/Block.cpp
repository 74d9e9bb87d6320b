#include "System/Heap/Block.h"

#include <cstdio>

void HeapAssertFailed(const char* pFile, int iLine, const char* pExpression) {
    std::printf("Assertion failed in file %s, line %d (%s).\n", pFile, iLine, pExpression);
    std::fflush(stdout);
}

#ifndef NDEBUG
bool BlockPresent(const void* p) { return p != nullptr; }
#endif
