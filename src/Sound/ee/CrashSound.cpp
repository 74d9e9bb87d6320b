/*
 * Chooses and starts the one-shot sounds of impacts, explosions, bullets and suspension knocks.
 * When the manager is created it loads a chain of crash banks, decoding each into a temporary
 * object and merging it into one material map and one pair table. An impact maps its two physics
 * materials to sound materials, looks the pair up by hardness and falls back to a default sample.
 * Each impact that starts a sound sets a hold-off, which the manager's update counts down.
 */
#include "Sound/ee/CrashSound.h"

#include <cmath>
#include <cstring>

#include "Actors/BaseCamera.h"
#include "Mission/PropSeams.h"
#include "Sound/ee/CVFDecoder.h"
#include "Sound/ee/SoundAdmin.h"
#include "SoundObj/SoundLoader.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

CrashSoundManager* CrashSoundManager::me = nullptr;
CrashSBData* CrashSoundManager::csbd = nullptr;
int CrashSoundManager::crashBanks[CrashSoundManager::MAX_BANKS] = {-1, -1, -1, -1};

namespace {

// This bank is itself part of the range, so loops over the crash banks compare with <=.
constexpr int kLastCrashBank = static_cast<int>(IDB_CRASH0) + static_cast<int>(CrashSoundManager::MAX_BANKS) - 1;

// The memory is zeroed and no constructor runs, which is why a new pair entry starts with a count
// of 0. Null means either an empty request or a failed one, so callers that care must check n as
// well.
template <typename T>
T* HeapArray(int n) {
    if (n <= 0) return nullptr;
    return static_cast<T*>(HeapAllocateZeroed(static_cast<unsigned>(n) * sizeof(T), 16, __LINE__, "Unspecified"));
}

} // namespace

// ---- The pair table --------------------------------------------------------------------------------

CrashSoundTable::CrashSoundTable(int n) : num_materials(0), ptr(nullptr) {
    // A refused size leaves num_materials at 0, and entry_of then turns down every pair without
    // touching ptr.
    if (n <= 0 || n > CrashSBData::MAX_SOUND) return;
    ptr = HeapArray<Entry>(n * (n + 1) / 2);
    if (ptr) num_materials = n;
}

CrashSoundTable::~CrashSoundTable() {
    if (ptr) HeapFree(ptr);
}

// Pairs are unordered, so only the upper triangle is stored, row by row. With n = 4, materials 3
// and 1 become i = 1, j = 3 and give 4 - 0 + 2 = 6, the third entry of the row that starts at 4.
CrashSoundTable::Entry* CrashSoundTable::entry_of(int a, int b) const {
    const int n = num_materials;
    if (a < 0 || b < 0 || a >= n || b >= n) return nullptr;
    const int i = a < b ? a : b, j = a < b ? b : a;
    return &ptr[i * n - i * (i - 1) / 2 + (j - i)];
}

bool CrashSoundTable::insert(int a, int b, const CrashItem& item) {
    Entry* e = entry_of(a, b);
    if (!e || e->count >= MAX_ITEMS) return false;
    // Items stay sorted by rising impulse, which item_query relies on. An equal impulse goes in
    // behind the earlier one and so wins the lookup.
    int at = 0;
    while (at < e->count && e->item[at].impulse <= item.impulse) ++at;
    for (int k = e->count; k > at; --k) e->item[k] = e->item[k - 1];
    e->item[at] = item;
    ++e->count;
    return true;
}

const CrashItem* CrashSoundTable::item_query(int a, int b, float impulse) const {
    const Entry* e = entry_of(a, b);
    if (!e || e->count == 0) return nullptr;
    // Searching from the top finds the highest threshold not above the impulse. With items at 10,
    // 50 and 200, an impulse of 60 takes the one at 50; one of 5 is below them all and gets the
    // first.
    for (int k = e->count - 1; k >= 0; --k)
        if (e->item[k].impulse <= impulse) return &e->item[k];
    return &e->item[0];
}

// ---- A crash bank's records ------------------------------------------------------------------------

void CrashSBData::free() {
    if (entry) HeapFree(entry);
    if (input) HeapFree(input);
    entry = nullptr;
    input = nullptr;
    num_entries = num_read_inputs = 0;
}

// Starts from an empty state each time, so a call with size 0 serves as a plain reset. A bad
// record sets broken but decoding goes on, so the default sample and the next bank are still read.
void CrashSBData::decode(int size, const char* data, int iCurrBank) {
    free();
    default_sample = next_bank = -1;
    num_samples = num_inputs = num_phys_materials = num_sound_materials = 0;
    has_n = broken = false;
    curr_bank = iCurrBank;
    if (size <= 0 || !data) return;
    CVFDecoder dec(size, data);
    CVFParam p;
    while (dec(&p)) {
        const int n = p.args > 0 ? p.args : 0;
        switch (p.type) {
        case 'N':
            // Only one N is accepted, since a second would allocate the arrays again over the
            // first pair.
            if (has_n || n < 4) {
                broken = true;
                break;
            }
            has_n = true;
            num_phys_materials = RecordInt(p.arg[0]);
            num_sound_materials = RecordInt(p.arg[1]);
            num_samples = RecordInt(p.arg[2]);
            num_inputs = RecordInt(p.arg[3]);
            if (num_phys_materials < 0 || num_phys_materials > MAX_PHYS || num_sound_materials < 0 ||
                num_sound_materials > MAX_SOUND || num_samples < 0 || num_samples > 24 || num_inputs < 0 ||
                num_inputs > MAX_INPUTS) {
                broken = true;
                // With the counts at 0, the M and C records that follow are refused before they
                // reach the arrays.
                num_phys_materials = num_sound_materials = num_samples = num_inputs = 0;
                break;
            }
            // A count of 0 gives a null array that is no error; only a missing array with a
            // nonzero count marks the bank broken.
            entry = HeapArray<MaterialEntry>(num_sound_materials);
            input = HeapArray<TableInput>(num_inputs);
            if ((num_sound_materials && !entry) || (num_inputs && !input)) broken = true;
            break;
        case 'M': {
            if (!has_n || n < 1 || num_entries >= num_sound_materials) {
                broken = true;
                break;
            }
            MaterialEntry& e = entry[num_entries++];
            e.out_val = RecordInt(p.arg[0]);
            // The first argument is the sound material and the rest are the physics materials that
            // map to it, so four arguments give three inputs.
            e.in_val_cnt = n - 1;
            for (int i = 1; i < n; ++i) e.in_val[i - 1] = RecordInt(p.arg[i]);
            break;
        }
        case 'C': {
            if (!has_n || n < 6 || num_read_inputs >= num_inputs) {
                broken = true;
                break;
            }
            TableInput& t = input[num_read_inputs++];
            // The item carries its bank because the pair table mixes items from the whole chain.
            t.i.bank = curr_bank;
            t.i.sample = RecordInt(p.arg[0]);
            t.m0 = RecordInt(p.arg[1]);
            t.m1 = RecordInt(p.arg[2]);
            t.i.pitch = p.arg[3];
            t.i.vol = p.arg[4];
            t.i.impulse = p.arg[5];
            // One sample outside 0 to 23 keeps all of this bank's materials and pairs out of the
            // tables.
            if (t.i.sample < 0 || t.i.sample >= 24) broken = true;
            break;
        }
        case 'D':
            default_sample = n >= 1 ? RecordInt(p.arg[0]) : -1;
            if (default_sample < 0 || default_sample >= 24) default_sample = -1;
            break;
        case 'X':
            next_bank = n >= 1 ? RecordInt(p.arg[0]) : -1;
            if (next_bank < 0) next_bank = -1;
            break;
        default:
            break;
        }
    }
}

// ---- The manager ------------------------------------------------------------------------------------

CrashSoundManager* CrashSoundManager::get() {
    if (!me) {
        me = new CrashSoundManager;
        if (me) me->load_banks();
    }
    return me;
}

void CrashSoundManager::release() {
    delete me;
    me = nullptr;
}

// The first outputs are the seeds' own: pitch and volume of the first impact of a run are fixed.
CrashSoundManager::CrashSoundManager()
    : pvar(static_cast<u32>(-1905), 1918u, 0.88f, 1.14f), vvar(static_cast<u32>(-1848), 1850u, 0.82f, 1.0f) {
    reg(this);
}

CrashSoundManager::~CrashSoundManager() {
    // The destructor clears the pointer itself, so deleting the manager by another way than
    // release leaves no dangling me.
    if (me == this) me = nullptr;
    for (int b = IDB_CRASH0; b <= kLastCrashBank; ++b) snd()->bank_clear(b);
    for (int& b : crashBanks) b = -1;
    delete elide;
    delete cst;
}

// The bank number travels inside the pointer-sized parameter. Data that arrives while no load is
// running is ignored.
void CrashSoundManager::data_cback(int size, const char* data, void* param) {
    if (csbd) csbd->decode(size, data, static_cast<int>(reinterpret_cast<intptr_t>(param)));
}

void CrashSoundManager::load_banks() {
    for (int& b : crashBanks) b = -1;
    CrashSBData data;
    // The callback writes through this pointer to a local object, so it must be null again before
    // the function returns.
    csbd = &data;
    SoundLoader<BLK_FILE_COMMON> load(&CrashSoundManager::data_cback);
    int number = OFFB_CRASH;
    // The chain ends at a bank without "X", at one that does not load, or after the fourth
    // bank, also when it loops back on itself.
    for (int bank = IDB_CRASH0; bank <= kLastCrashBank && number >= 0; ++bank) {
        // The reset keeps the previous bank's records and its next_bank from being used again if
        // this load delivers no data.
        data.decode(0, nullptr, bank);
        load.set_param(reinterpret_cast<void*>(static_cast<intptr_t>(bank)));
        if (!load(bank, number)) break;
        add_bank(data, number);
        number = data.next_bank;
    }
    csbd = nullptr;
}

void CrashSoundManager::add_tables(const CrashSBData& d, Elision*& elide, CrashSoundTable*& cst) {
    // The first bank's counts size both tables for the whole chain. A later bank cannot enlarge
    // them, and its pairs beyond that size are refused by insert.
    if (!elide && !cst) {
        elide = new Elision(d.num_phys_materials, d.num_sound_materials);
        cst = new CrashSoundTable(d.num_sound_materials);
    }
    if (d.broken || !elide || !cst) return;
    // Entries naming materials outside the map, and pairs outside the table, are not used.
    for (int e = 0; e < d.num_entries; ++e)
        elide->add(Elision::Entry{d.entry[e].out_val, d.entry[e].in_val_cnt, d.entry[e].in_val});
    for (int k = 0; k < d.num_read_inputs; ++k) cst->insert(d.input[k].m0, d.input[k].m1, d.input[k].i);
}

void CrashSoundManager::add_bank(const CrashSBData& d, int iBankNumber) {
    const int slot = d.curr_bank - IDB_CRASH0;
    if (slot < 0 || slot >= MAX_BANKS) return;
    crashBanks[slot] = iBankNumber;
    add_tables(d, elide, cst);
    // A later bank with a default replaces the one from an earlier bank; a bank without one leaves
    // it alone.
    if (d.default_sample >= 0) {
        default_bank = d.curr_bank;
        default_sample = d.default_sample;
    }
}

// Two mappings and one lookup: each physics material becomes a sound material, and a result
// outside the pair table gives null.
const CrashItem* CrashSoundManager::item_query(int physA, int physB, float impulse) const {
    if (!elide || !cst) return nullptr;
    return cst->item_query(elide->query(physA), elide->query(physB), impulse);
}

void CrashSoundManager::query_pitch_vol(float* pitch, float* vol) {
    // Both numbers are drawn even if the caller wants just one, so the two sequences advance
    // together.
    const float p = pvar(), v = vvar();
    if (pitch) *pitch = p;
    if (vol) *vol = v;
}

void CrashSoundManager::query_defaults(int* bank, int* sample) const {
    if (bank) *bank = default_bank;
    if (sample) *sample = default_sample;
}

void CrashSoundManager::update() {
    // Stops at 0, so idle updates never push the counter negative.
    if (timeout >= 1) --timeout;
}

// ---- The one-shots ---------------------------------------------------------------------------------

PointSound::PointSound(int iBank, int iSample, const MAv3& at, const MAv3& velocity, float fPitch, float fVol,
                       bool bLowPri)
    : SoundObj3D(iBank, iSample, &m_At, &m_Velocity, false, fPitch, fVol, bLowPri), m_At(at), m_Velocity(velocity) {
    // The sound frees itself, so PlayAt can drop the pointer. Its position and velocity are copies
    // because the caller's values are often locals.
    set_self_delete();
}

namespace {

// Sounds only start while a driver is up: the game's sound state holds it through the level.
bool Audible(const MAv3& at) {
    Sound* s = SoundObjBase::snd();
    return s && s->camera_query_audible(&at);
}

void PlayAt(int bank, int sample, const MAv3& at, const MAv3& vel, float pitch, float vol, bool lowpri) {
    new PointSound(bank, sample, at, vel, pitch, vol, lowpri);
}

} // namespace

void make_crash_sound(OBobject* obj, COLLISIONINFO* ci, bool b) {
    CrashSoundManager* m = CrashSoundManager::me;
    // Uses me rather than get, so a collision never triggers the loading of banks. The hold-off is
    // shared: one impact silences those of all other objects until it runs out.
    if (!m || !obj || !ci || m->timed_out()) return;
    MAv3 at;
    HOBJECT camera = g_pSystem ? g_pSystem->GetCamera() : nullptr;
    // With b set and a car camera active, the impact is placed at the listener instead of at the
    // object.
    if (b && camera && SendMessage(camera, MSG_ISCARCAMERA) != 0) at = *sndCamera.GetPosition();
    else at = *phObjectPosition(&obj->head);
    if (!Audible(at)) return;
    // The table's thresholds are on this scale: an impulse of magnitude 0.25 gives a hardness of
    // 50.
    const float hardness = 100.0f * std::sqrt(ci->impulse.Magnitude());
    float pitch = 1.0f, vol = 1.0f;
    m->query_pitch_vol(&pitch, &vol);
    const MAv3 vel = *phObjectVelocity(obj);
    int bank = -1, sample = -1;
    // Collision materials count from 1 and the map from 0, so material 0 becomes -1.
    const CrashItem* item = m->item_query(ci->material[0] - 1, ci->material[1] - 1, hardness);
    // An item with pitch 0 counts as no item. The default sample then plays with the random pitch
    // and volume unscaled.
    if (item && item->pitch != 0.0f) {
        pitch *= item->pitch;
        vol *= item->vol;
        bank = item->bank;
        sample = item->sample;
    } else {
        m->query_defaults(&bank, &sample);
    }
    // The check also keeps the index into crashBanks below within the array, and it drops the
    // impact when no default sample was set.
    if (bank < IDB_CRASH0 || bank > kLastCrashBank || sample < 0) return;
    // Samples of particular banks that never sit well as impacts, or only at low priority.
    const int number = CrashSoundManager::crashBanks[bank - IDB_CRASH0];
    // The exceptions go by the number of the loaded file bank, not by the slot, because the chain
    // decides which bank lands in which slot.
    bool lowpri = false;
    if (number == OFFB_CRASH) {
        if (sample == 7) return;
        lowpri = sample == 0;
    } else if (number == OFFB_CRASH2) {
        if (sample == 19) return;
    } else if (number == OFFB_CRASH3) {
        if (sample == 0) return;
        lowpri = sample == 7 || sample == 8 || sample == 9;
    }
    PlayAt(bank, sample, at, vel, pitch, vol, lowpri);
    // 2 to 7 frames from the pitch's bits; taken unsigned so that a negative pitch from the data
    // cannot give a hold-off that never runs out.
    u32 bits;
    std::memcpy(&bits, &pitch, sizeof bits);
    // Pitch 1.0 has the bits 1065353216, which leave 2 after division by 6 and give 4 frames.
    // Impacts dropped earlier never get here, so they do not hold off the next one.
    m->time_out(static_cast<int>(bits % 6u) + 2);
}

void make_explosion_sound(MAv3* pPosition) {
    if (pPosition && Audible(*pPosition)) PlayAt(IDB_EXPLOSION, 0, *pPosition, MAv3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f, false);
}

void make_bullet_sound(MAv3* pPosition) {
    // Bullets share the explosion bank, whose sample 0 belongs to the explosion, so their random
    // choice starts at 1.
    if (pPosition && Audible(*pPosition))
        PlayAt(IDB_EXPLOSION, 1 + GameRand() % 3, *pPosition, MAv3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f, false);
}

// The result tells whether the force was enough for a knock, not whether one was heard: an
// inaudible one still returns true. The bounds are strict, so a force of 4.0 takes sample 1 and
// 1.0 returns false.
bool make_suspension_sound(float force, MAv3& pos, MAv3& vel) {
    int sample = -1;
    if (force > 4.0f) sample = 2;
    else if (force > 2.5f) sample = 1;
    else if (force > 1.0f) sample = 0;
    else return false;
    if (Audible(pos)) PlayAt(IDB_SUSPENSION, sample, pos, vel, 1.0f, 1.0f, false);
    return true;
}
