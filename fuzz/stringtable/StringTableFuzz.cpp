// Arbitrary string tables in main memory: relocation either refuses or yields lookups that stay
// inside the table, and a second Initialize changes nothing.
#include <cstdint>
#include <cstring>

#include "System/Heap/Heap.h"
#include "System/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool s_init = (HeapInit(), true);
    (void)s_init;
    if (size > 65536)
        return 0;
    void* p = HeapAllocate(static_cast<unsigned>(size) + 4);
    if (p == nullptr)
        return 0;
    std::memcpy(p, data, size);
    CStringTable t;
    if (t.Initialize(static_cast<_tagSTRINGTABLE*>(p), static_cast<unsigned>(size))) {
        CStringTable again;
        again.Initialize(static_cast<_tagSTRINGTABLE*>(p), static_cast<unsigned>(size));
        for (int i = -1; i <= t.GetStringCount() && i < 64; ++i)
            for (int j = -1; j < 260; j += 37)
                if (const char* s = again.GetSubString(i, j))
                    (void)std::strlen(s);
    }
    HeapFree(p);
    return 0;
}
