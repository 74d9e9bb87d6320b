// A file the game needs that is absent from the disc archive, or that its loader refuses, never
// comes right by waiting or reading again (the archive layer already retries a read that failed on
// a dirty disc). Rather than leave the player on a loading screen for ever or in a scene with
// pieces missing, the loader's caller reports the file and the reason here: the first report is
// kept, the main loop ends after the tick, and the program's entry prints it.
#pragma once

#include "system/Types.h"

// The reason given for a file that has no entry in the archive's directory.
extern const char kContentNotOnDisc[];

// Keeps "FILE: REASON" when no fault is kept yet (a later one is a consequence) and ends the
// main loop with ERR_NOFILE.
void ContentFault(const char* pszFile, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
// "" when no content fault stopped the run.
const char* ContentFaultText();
void ContentFaultClear();

// Whether a game file ("levels\\London.lvl") has an entry in the disc archive's directory, so
// that a file that did not open can be told from one the drive could not open yet.
BOOL ContentFileOnDisc(const char* pszName);
