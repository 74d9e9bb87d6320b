// Blocks this program relocated in place. A relocated table marks itself in its own words (a
// length of -1, an ident tied to its address), but a file that knows where it will be loaded can
// write those marks too; so a table counts as relocated only while its address is listed here.
// The heap forgets every address inside a block it takes back, so a listing never outlives the
// bytes it vouches for; a loader that reuses a buffer of its own forgets the buffer before reading.
#pragma once

#include "system/Types.h"

// Lists p; when the list is full the oldest entry gives way (a program holds a handful of
// relocated tables at a time, and a table that is not listed is only checked and relocated again).
void RelocatedList(const void* p);
BOOL RelocatedIsListed(const void* p);
// Forgets every listed address in [p, p + n). The heap asks on every free, so an empty list is
// answered here.
void RelocatedForgetListed(const void* p, unsigned n);
extern int gRelocatedCount; // addresses listed
inline void RelocatedForget(const void* p, unsigned n) {
    if (gRelocatedCount != 0) RelocatedForgetListed(p, n);
}
