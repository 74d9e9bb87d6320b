/*
 * Counts failed heap checks and prints each to stdout, flushed at once so the text is out before
 * the caller goes on.
 */
#include "System/Heap/Block.h"

#include <cstdio>

namespace {
unsigned s_uReports = 0;
} // namespace

unsigned HeapReports() { return s_uReports; }

void HeapAssertFailed(const char* pFile, int iLine, const char* pExpression) {
    ++s_uReports;
    std::printf("Assertion failed in file %s, line %d (%s).\n", pFile, iLine, pExpression);
    std::fflush(stdout);
}

#ifndef NDEBUG
bool BlockPresent(const void* p) { return p != nullptr; }
#endif
