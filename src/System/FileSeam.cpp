// TEMPORARY: see FileSeam.h.
#include "System/FileSeam.h"

#include <string>

#include "System/FileCache.h"
#include "System/FileName.h"
#include "hw/trace.h"

namespace fileseam {

void SetFilePrefix(const char* pszPrefix) {
    // A null prefix is noted as empty text, since a std::string cannot be built from null, while
    // the real call still gets the pointer as given.
    hw::trace::Record(std::string("SetFilePrefix(") + (pszPrefix ? pszPrefix : "") + ")");
    ::SetFilePrefix(pszPrefix);
}

const char* GetFilePrefix() { return ::GetFilePrefix(); }

void FlushFileCache() {
    hw::trace::Record("FlushFileCache");
    ::FlushFileCache();
}

} // namespace fileseam
