/*
 * Builds two tables, for skids and for wheel noise, out of the user data of two sound banks. While
 * the manager is constructed, its loader hands each bank's bytes to data_cback, which decodes them
 * into the table set as the parameter. A query then turns a surface into a sample through the
 * table's Elision and reads that sample's pitch and volume. One bad record marks the whole table
 * broken, which is checked before any lookup.
 */
#include "SoundObj/SkidSound.h"

#include "Sound/ee/CVFDecoder.h"
#include "System/Heap/Heap.h"

SkidSoundManager* SkidSoundManager::me = nullptr;

namespace {

// Physics surfaces are a few dozen; a table claiming more is not one of ours.
constexpr int kMostSurfaces = 1024;
// A bank holds at most 24 samples.
constexpr int kMostSamples = 24;

// n always matches the array returned: it is 0 whenever the result is null, so bounds tests
// against it cover a failed allocation too.
float* CopyFloats(const CVFParam& p, int& n) {
    n = p.args > 0 ? p.args : 0;
    if (n == 0) return nullptr;
    float* out = static_cast<float*>(HeapAllocate(static_cast<unsigned>(n) * sizeof(float), 16, __LINE__, "Unspecified"));
    if (!out) {
        n = 0;
        return nullptr;
    }
    for (int i = 0; i < n; ++i) out[i] = p.arg[i];
    return out;
}

} // namespace

void SkidSoundManager::Data::free() {
    delete elide;
    elide = nullptr;
    if (pitch) HeapFree(pitch);
    if (vol) HeapFree(vol);
    pitch = vol = nullptr;
    num = npitch = nvol = 0;
    broken = false;
}

int SkidSoundManager::Data::query(int surface, float* pPitch, float* pVol) const {
    if (surface < 1 || surface > num) return 0;
    if (broken || !elide) return -1;
    // Surfaces count from 1 and the map from 0: surface 3 reads store[2].
    const int k = elide->query(surface - 1);
    // A surface no record names is silent; its pitch and volume do not exist.
    if (k < 0 || k >= npitch || k >= nvol) return -1;
    if (pPitch) *pPitch = pitch[k];
    if (pVol) *pVol = vol[k];
    return k;
}

void SkidSoundManager::data_cback(int size, const char* data, void* param) {
    Data* d = static_cast<Data*>(param);
    if (!d) return;
    // Emptying first lets a bank be loaded again without leaking, and leaves an empty table when
    // the bank brings no data.
    d->free();
    if (size <= 0 || !data) return;
    CVFDecoder dec(size, data);
    CVFParam p;
    while (dec(&p)) {
        switch (p.type) {
        case 'N': {
            const int surfaces = p.args >= 1 ? RecordInt(p.arg[0]) : -1;
            const int samples = p.args >= 2 ? RecordInt(p.arg[1]) : -1;
            if (d->elide || surfaces < 0 || surfaces > kMostSurfaces || samples < 0 || samples > kMostSamples) {
                d->broken = true;
                break;
            }
            d->num = surfaces;
            d->elide = new Elision(surfaces, samples);
            // Elision sets its max_in to 0 when it gets no store, so a mismatch here reveals a
            // full heap.
            if (!d->elide || d->elide->max_in != surfaces) d->broken = true;
            break;
        }
        case 'M': {
            if (!d->elide || p.args < 1) {
                d->broken = true;
                break;
            }
            int in[16];
            for (int i = 1; i < p.args; ++i) in[i - 1] = RecordInt(p.arg[i]);
            if (!d->elide->add(Elision::Entry{RecordInt(p.arg[0]), p.args - 1, in})) d->broken = true;
            break;
        }
        case 'P':
            // A repeated record replaces the earlier array.
            if (d->pitch) HeapFree(d->pitch);
            d->pitch = CopyFloats(p, d->npitch);
            break;
        case 'V':
            if (d->vol) HeapFree(d->vol);
            d->vol = CopyFloats(p, d->nvol);
            break;
        default:
            break;
        }
    }
    // Every sample a surface maps to needs its pitch and volume.
    if (d->elide)
        for (int s = 0; s < d->elide->max_in && !d->broken; ++s) {
            // An unmapped surface holds -1 and passes both tests; it does not break the table.
            const int k = d->elide->store[s];
            if (k >= d->npitch || k >= d->nvol) d->broken = true;
        }
}

SkidSoundManager* SkidSoundManager::get() {
    if (!me) me = new SkidSoundManager;
    return me;
}

void SkidSoundManager::release() {
    delete me;
    me = nullptr;
}

SkidSoundManager::SkidSoundManager() {
    SoundLoader<BLK_FILE_COMMON> load(&SkidSoundManager::data_cback, &skid);
    load(IDB_SKID, OFFB_SKIDS);
    // Same loader and callback, but from here the records go into the other table.
    load.set_param(&wnoise);
    load(IDB_WHEELNOISE, OFFB_WHEELNOISE);
}

SkidSoundManager::~SkidSoundManager() {
    // The driver is still up here, because the base destructor that drops this object's reference
    // runs after this body.
    snd()->bank_clear(IDB_SKID);
    snd()->bank_clear(IDB_WHEELNOISE);
    skid.free();
    wnoise.free();
}
