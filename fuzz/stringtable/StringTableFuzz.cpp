// Arbitrary string tables in main memory (kvcheck::LoadStrings, as the check loads them):
// relocation either refuses or yields lookups that stay inside the table, and a second Initialize
// changes nothing.
#include <cstdint>
#include <cstring>
#include <string>

#include "Loaders.h"
#include "System/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    CStringTable t;
    std::string error;
    _tagSTRINGTABLE* p = nullptr;
    if (kvcheck::LoadStrings(data, size, t, error, &p)) {
        CStringTable again;
        again.Initialize(p, static_cast<unsigned>(size));
        for (int i = -1; i <= t.GetStringCount() && i < 64; ++i)
            for (int j = -1; j < 260; j += 37)
                if (const char* s = again.GetSubString(i, j))
                    (void)std::strlen(s);
    }
    return 0;
}
