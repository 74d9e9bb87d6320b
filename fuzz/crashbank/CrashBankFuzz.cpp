// Arbitrary crash-bank user data through the decoder (CVFDecoder's records) into the material
// map and the pair table, twice as a chain would add it, then every pair queried: no record may
// make the tables read or write outside themselves.
#include <cstdint>

#include "Sound/ee/CrashSound.h"
#include "System/Heap/Heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static const bool once = (HeapInit(), true);
    (void)once;
    Elision* elide = nullptr;
    CrashSoundTable* cst = nullptr;
    for (int bank = IDB_CRASH0; bank < IDB_CRASH0 + 2; ++bank) {
        CrashSBData d;
        d.decode(static_cast<int>(size), reinterpret_cast<const char*>(data), bank);
        CrashSoundManager::add_tables(d, elide, cst);
    }
    if (elide && cst)
        for (int a = -1; a <= elide->max_in; ++a)
            for (float impulse : {-1.0f, 0.0f, 500.0f, 1e30f}) cst->item_query(elide->query(a), elide->query(a / 2), impulse);
    delete elide;
    delete cst;
    return 0;
}
