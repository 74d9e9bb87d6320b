/*
 * Fills bounded text fields through one append step that moves a shared offset, so a piece that
 * fills the field leaves no room for the next.
 */
#include "System/TextCopy.h"

#include <cstring>

namespace {

// Appends what fits of pIn at pOut[*pAt], leaving room for the terminator.
void Append(char* pOut, size_t uSize, size_t* pAt, const char* pIn) {
    // uSize must be at least 1, or the unsigned subtraction wraps; both callers return early on 0.
    const size_t n = strnlen(pIn, uSize - 1 - *pAt);
    std::memcpy(pOut + *pAt, pIn, n);
    *pAt += n;
}

} // namespace

void TextCopy(char* pOut, size_t uSize, const char* pIn) {
    if (uSize == 0) return;
    size_t at = 0;
    Append(pOut, uSize, &at, pIn ? pIn : "");
    pOut[at] = 0;
}

void TextJoin(char* pOut, size_t uSize, const char* pA, const char* pB) {
    if (uSize == 0) return;
    size_t at = 0;
    Append(pOut, uSize, &at, pA ? pA : "");
    Append(pOut, uSize, &at, " ");
    Append(pOut, uSize, &at, pB ? pB : "");
    pOut[at] = 0;
}
