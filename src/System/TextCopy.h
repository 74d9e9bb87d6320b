// Copies into the game's fixed text fields. A text longer than its field is cut at the field's
// end and always terminated; what the field held before is overwritten whole.
#pragma once

#include <cstddef>

// pIn into pOut[uSize].
void TextCopy(char* pOut, size_t uSize, const char* pIn);
// pA, a space and pB into pOut[uSize] (pOut may be neither).
void TextJoin(char* pOut, size_t uSize, const char* pA, const char* pB);
