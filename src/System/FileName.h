// Disc names of game files: "media\\x.tsc" becomes "cdrom0:\\MEDIA\\X.TSC;1", and the file prefix
// that module paths start with. Names are formed into bounded buffers: a name that does not fit
// is refused, so the open that asked for it fails instead of overrunning.
#pragma once

#include "system/Types.h"

// Every formed disc name fits in this many bytes with its terminator (archive names hold at most
// 47 characters; "cdrom0:\\" and ";1" add 10).
constexpr unsigned FILENAME_SIZE = 64;

void SetFilePrefix(const char* pPrefix);
const char* GetFilePrefix();

// Writes "cdrom0:\\NAME;1" with the name upper-cased into pOut (FILENAME_SIZE bytes unless
// uOutSize says otherwise). 0, with pOut empty, when it does not fit.
BOOL CreateFilename(char* pOut, const char* pName, unsigned uOutSize = FILENAME_SIZE);

// Length of the named game file, or 0 when it cannot be opened.
unsigned GetFileLength(const char* pName);
