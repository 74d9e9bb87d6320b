#include "Sound/ee/MissionSound.h"

#include <cstring>

#include "Game/FlybySubtitles.h"
#include "Mission/Mission.h"
#include "Sound/ee/CVFDecoder.h"
#include "SoundObj/SoundLoader.h"

// None chosen yet, so the first run may pick any of the four.
int MissionSound::pseudo_random = -1;
unsigned MissionSound::random_state = 1;

// The director draws from a generator of his own: choosing a bank at each stunt's start must not
// move the game's shared sequence, from which pedestrians, impacts and debris draw in play.
int MissionSound::NextRandom() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int>((random_state >> 16) & 0x7FFF);
}

namespace {

constexpr int kGeneralBanks = 4; // OFFB_ENG_DIR_GENERAL_1 .. 4, the first banks of the director's block

int Slot(int slot) { return IDB_MISSION1 + slot; }

} // namespace

MissionVocal::MissionVocal(MissionVocal** pp, int iBank, int iSample)
    : SoundObj(iBank, iSample, true, 1.0f, 0.6f), ptr(pp) {
    set_self_delete();
}

MissionVocal::~MissionVocal() {
    if (ptr) *ptr = nullptr;
}

MissionSound::Plan MissionSound::PlanRequests(const MissionSoundBankRequest* pRequests) {
    Plan plan;
    for (int i = 0; i < SLOTS; ++i) plan.map[i] = -1, plan.load[i] = false, plan.block[i] = -1;
    plan.general_slot = -1;
    int n = 0;
    for (; pRequests && n < SLOTS; ++n) {
        const MissionSoundBankRequest& r = pRequests[n];
        if (r.block == -1 && r.bank == -1) break;
        plan.map[n] = r.bank;
        plan.block[n] = r.block;
        if (r.block == BLK_FILE_DIRECTOR && r.bank >= 0 && r.bank < kGeneralBanks) plan.general_slot = n;
        else plan.load[n] = true;
    }
    // The general bank needs a slot of its own: the one after the requests, when there is one
    // (four requests without a general one leave none, and the mission plays no general prompt).
    if (plan.general_slot < 0 && n < SLOTS) {
        plan.map[n] = 0;
        plan.general_slot = n;
    }
    return plan;
}

MissionSound::MissionSound(const MissionSoundBankRequest* pRequests) {
    const Plan plan = PlanRequests(pRequests);
    std::memcpy(map, plan.map, sizeof map);
    general_slot = plan.general_slot;
    // The game holds the driver from start-up to the end (the permanent samples); a mission made
    // without it (a tool, a test without a disc) loads nothing rather than bring it up here.
    if (!SoundObjBase::snd()) return;
    bool flags[2] = {false, false};
    SoundLoader<BLK_FILE_ANY> load(&MissionSound::data_cback, flags);
    for (int i = 0; i < SLOTS; ++i) {
        if (!plan.load[i]) continue;
        flags[0] = flags[1] = false;
        load(Slot(i), plan.block[i], plan.map[i]);
        if (flags[1]) director_bank = i;
    }
}

MissionSound::~MissionSound() {
    // A prompt still playing reads a bank cleared below and points back here: it goes first.
    delete pLastVocal;
    if (!SoundObjBase::snd()) return;
    SoundHack hold;
    for (int i = 0; i < SLOTS; ++i)
        if (map[i] != -1 || i == general_bank || i == director_bank) hold.snd()->bank_clear(Slot(i));
}

void MissionSound::LoadRandomDirector() {
    CMission* pMission = CMission::GetInstance();
    if (pMission->GetMissionType() == EMS_MT_ArenaEditor || pMission->IsFlyBy() || general_slot < 0) return;
    general_bank = general_slot;
    if (!SoundObjBase::snd()) return;
    SoundLoader<BLK_FILE_DIRECTOR> load;
    load.snd()->bank_clear(Slot(general_bank));
    int r = NextRandom() & 3;
    if (r == pseudo_random) r = (r + 1) & 3;
    pseudo_random = r;
    load(Slot(general_bank), r);
}

int MissionSound::DriverBank(int bank) const {
    for (int i = 0; i < SLOTS; ++i)
        if (map[i] == bank) return Slot(i);
    return -1;
}

void MissionSound::play(int bank, int sample, bool vocal) {
    CMission* pMission = CMission::GetInstance();
    if (vocal && pMission->IsFlyBy()) CFlybySubtitles::Activate();
    int slot = -1;
    for (int i = 0; i < SLOTS && slot < 0; ++i)
        if (map[i] == bank) slot = i;
    // A bank the mission did not ask for has nothing to play.
    if (slot < 0) return;
    int driverBank = Slot(slot);
    if (slot == director_bank && sample == 0) {
        // The introduction once more: a general prompt instead (1, 2, then 0 for ever after).
        if (said_intro_this_many_times > 0 && general_bank >= 0) {
            driverBank = Slot(general_bank);
            sample = said_intro_this_many_times > 2 ? 0 : said_intro_this_many_times;
        }
        if (pMission->IsRecording() && !pMission->IsFlyBy()) ++said_intro_this_many_times;
    }
    if (vocal) return StartVocal(driverBank, sample);
    auto* pSound = new SoundObj(driverBank, sample, false, 1.0f, 1.0f);
    pSound->set_self_delete();
}

void MissionSound::PlayGeneralDirectorPrompt(int sample) {
    if (general_bank < 0) return;
    StartVocal(Slot(general_bank), sample);
}

void MissionSound::StartVocal(int driverBank, int sample) {
    delete pLastVocal; // a new prompt cuts the one playing off
    pLastVocal = new MissionVocal(&pLastVocal, driverBank, sample);
    ++vocals_started;
}

void MissionSound::data_cback(int size, const char* data, void* param) {
    bool* flags = static_cast<bool*>(param);
    if (!flags) return;
    CVFDecoder decode(size, data);
    CVFParam p;
    decode(&p);
    if (std::strstr(p.hdr, "general")) flags[0] = true;
    else if (std::strstr(p.hdr, "mission")) flags[1] = true;
}
