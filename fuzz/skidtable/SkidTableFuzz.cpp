// Arbitrary skid or rolling-noise user data through the decoder (CVFDecoder's records) into a
// surface table, then every surface queried: a table that breaks its rules is silent, and none
// may be read outside its arrays.
#include <cstdint>

#include "SoundObj/SkidSound.h"
#include "System/Heap/Heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static const bool once = (HeapInit(), true);
    (void)once;
    SkidSoundManager::Data d;
    SkidSoundManager::data_cback(static_cast<int>(size), reinterpret_cast<const char*>(data), &d);
    for (int s = -1; s <= d.num + 1; ++s) {
        float pitch = 0.0f, vol = 0.0f;
        d.query(s, &pitch, &vol);
    }
    d.free();
    return 0;
}
