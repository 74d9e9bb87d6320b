// Impact, explosion, bullet and suspension sounds. CrashSoundManager builds, from the user data
// of up to four chained crash banks, a table from every pair of sound materials to up to six
// samples ordered by impulse, and a map from the physics materials to sound materials;
// make_crash_sound turns one collision into a positional one-shot with a randomised pitch and
// volume and then holds further impact sounds off for 2 to 7 frames.
#pragma once

#include "SoundObj/Elision.h"
#include "Sound/ee/SoundRandom.h"
#include "SoundObj/SoundObj.h"
#include "system/Maths.h"
#include "system/Types.h"

struct COLLISIONINFO;
struct OBobject;

struct CrashItem {
    int bank;
    int sample;
    float pitch;
    float vol;
    float impulse; // the smallest impulse that chooses it
};

class CrashSoundTable {
    KV_HEAP_NEW
public:
    enum { MAX_ITEMS = 6 };
    struct Entry {
        int count;
        CrashItem item[MAX_ITEMS];
    };

    // n sound materials: n(n+1)/2 empty entries from the game heap (none when that fails).
    explicit CrashSoundTable(int n);
    ~CrashSoundTable();
    CrashSoundTable(const CrashSoundTable&) = delete;
    CrashSoundTable& operator=(const CrashSoundTable&) = delete;

    // The entry of an unordered pair; null for a material outside 0..n-1.
    Entry* entry_of(int a, int b) const;
    // Keeps the entry's items in ascending impulse; a full entry takes no more (false).
    bool insert(int a, int b, const CrashItem& i);
    // The last item whose impulse is at most the given one, else the softest; null for an empty
    // entry or a pair outside the table.
    const CrashItem* item_query(int a, int b, float impulse) const;

    int num_materials;
    Entry* ptr;
};

// One crash bank's records, decoded: "N" physics materials, sound materials, samples, inputs;
// "M" sound material, physics materials...; "C" sample, material, material, pitch, volume,
// impulse; "D" sample; "X" next bank.
struct CrashSBData {
    KV_HEAP_NEW
public:
    enum { MAX_PHYS = 256, MAX_SOUND = 64, MAX_INPUTS = 1024 };
    struct MaterialEntry {
        int out_val;
        int in_val_cnt;
        int in_val[15];
    };
    struct TableInput {
        int m0, m1;
        CrashItem i;
    };

    CrashSBData() = default;
    ~CrashSBData() { free(); }
    CrashSBData(const CrashSBData&) = delete;
    CrashSBData& operator=(const CrashSBData&) = delete;

    // Reads the records of one bank loaded into driver bank curr_bank. A bank that breaks the
    // records' rules ("M" or "C" before "N", more entries than "N" declared, sizes no table holds)
    // is marked broken: its materials and pairs are not used.
    void decode(int size, const char* data, int curr_bank);
    void free();

    int default_sample = -1;
    int num_samples = 0, num_inputs = 0, num_phys_materials = 0, num_sound_materials = 0;
    int num_entries = 0, num_read_inputs = 0;
    MaterialEntry* entry = nullptr;
    TableInput* input = nullptr;
    int curr_bank = -1;
    int next_bank = -1;
    bool has_n = false;
    bool broken = false;
};

class CrashSoundManager : public Updateable {
public:
    enum { MAX_BANKS = 4 };

    static CrashSoundManager* get();
    static void release();
    static CrashSoundManager* me;
    // The bank being decoded, and the crash banks' numbers in "audio\\stunts.blk" by driver bank.
    static CrashSBData* csbd;
    static int crashBanks[MAX_BANKS];
    static void data_cback(int size, const char* data, void* param);

    // Adds a decoded bank: the first one sizes the material map and the table.
    void add_bank(const CrashSBData& d, int iBankNumber);
    // The material map and pair table part of add_bank: made from the first bank (when both are
    // null), then the bank's entries and items, unless it is broken.
    static void add_tables(const CrashSBData& d, Elision*& elide, CrashSoundTable*& cst);

    const CrashItem* item_query(int physA, int physB, float impulse) const;
    void query_pitch_vol(float* pitch, float* vol);
    void query_defaults(int* bank, int* sample) const;
    void time_out(int frames) { timeout = frames; }
    bool timed_out() const { return timeout > 0; }
    void update() override;

    Elision* elide = nullptr;
    CrashSoundTable* cst = nullptr;
    Random<float> pvar;
    Random<float> vvar;
    int default_bank = -1;
    int default_sample = -1;
    int timeout = 0;

    // A manager with no banks, for building from decoded data without a disc.
    CrashSoundManager();
    ~CrashSoundManager() override;
    // Loads the chain of crash banks from "audio\\stunts.blk".
    void load_banks();
};

// A positional impact sound for a body's contact; b: heard from the sound camera when the camera
// is a car camera (the player's contact, a splash).
void make_crash_sound(OBobject* obj, COLLISIONINFO* ci, bool b);
// One-shots of the permanent banks at a point; the sounds keep their own copy of it.
void make_explosion_sound(MAv3* pPosition);
void make_bullet_sound(MAv3* pPosition);
// A suspension knock by force (above 1, 2.5, 4: samples 0, 1, 2); false when too soft.
bool make_suspension_sound(float force, MAv3& pos, MAv3& vel);

// A self-deleting positional one-shot that stays where it started, on its own copy of the point
// and the velocity, so that it outlives whatever made it.
class PointSound : public SoundObj3D {
public:
    PointSound(int iBank, int iSample, const MAv3& at, const MAv3& velocity, float fPitch, float fVol, bool bLowPri);
    MAv3 m_At;
    MAv3 m_Velocity;
};
