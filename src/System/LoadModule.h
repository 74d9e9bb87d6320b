// Loading of I/O-processor modules from the disc's MODULES folder.
#pragma once

#include "system/Types.h"

// Upper-cases the name, forms "<file prefix>MODULES\\<NAME>;1" and has the I/O processor load
// and start it with the arguments. 1 when the load result is not negative.
BOOL LoadModule(const char* pszName, int iArgLength, const char* pszArgs);
