// The impact sounds a test can hear: a driver held for the test (see SoundProbe), a crash manager
// whose only bank plays its default sample for every contact, the listener at a point the test
// chooses, and the one-shots started since, read off the sound objects' update list.
#pragma once

#include <vector>

#include "Sound/ee/CrashSound.h"
#include "sound/SoundProbe.h"

namespace kvtest {

class ImpactProbe {
public:
    static constexpr int kDefaultSample = 3;

    ImpactProbe() : m_probe(true) {
        for (int bank : {int(IDB_CRASH0), int(IDB_EXPLOSION), int(IDB_SUSPENSION)}) m_probe.PretendLoaded(bank);
        Listen(MAv3(0.0f, 0.0f, 0.0f));
        CrashSoundManager::me = new CrashSoundManager;
        CrashSBData d;
        d.curr_bank = IDB_CRASH0;
        d.default_sample = kDefaultSample;
        // Not one of the banks whose samples have exceptions.
        CrashSoundManager::me->add_bank(d, 99);
    }
    ~ImpactProbe() {
        CrashSoundManager::release();
        SoundObjBase::snd()->camera_set_pos(nullptr);
    }
    ImpactProbe(const ImpactProbe&) = delete;
    ImpactProbe& operator=(const ImpactProbe&) = delete;

    // The listener stands here (impacts further than about 109 units away are not heard).
    void Listen(const MAv3& at) {
        m_listener = at;
        SoundObjBase::snd()->camera_set_pos(&m_listener);
    }
    // The hold-off after an impact sound has run out.
    static void Quiet() { CrashSoundManager::me->timeout = 0; }

    struct Made {
        int bank, sample;
        MAv3 at;
        float pitch, vol;
    };
    // Forgets the one-shots started so far.
    static void Forget() {
        Updateable* at = SoundObjBase::list;
        for (int n = SoundObjBase::list_len; n > 0 && at; --n) {
            Updateable* next = at->next;
            if (dynamic_cast<PointSound*>(at)) delete at;
            at = next;
        }
    }
    // The explosions (sample 0) and bullets (samples 1 to 3) of the explosion bank.
    static std::vector<Made> Explosions() { return Of(IDB_EXPLOSION, 0, 0); }
    static std::vector<Made> Bullets() { return Of(IDB_EXPLOSION, 1, 3); }

    // The point one-shots on a driver bank started and not yet played.
    static std::vector<Made> Started(int bank = IDB_CRASH0) {
        std::vector<Made> out;
        Updateable* at = SoundObjBase::list;
        for (int n = SoundObjBase::list_len; n > 0 && at; --n, at = at->next)
            if (auto* p = dynamic_cast<PointSound*>(at); p && p->bank == bank)
                out.push_back({p->bank, p->sample, p->m_At, p->pitch, p->vol});
        return out;
    }

    static std::vector<Made> Of(int bank, int first, int last) {
        std::vector<Made> out;
        for (const Made& m : Started(bank))
            if (m.sample >= first && m.sample <= last) out.push_back(m);
        return out;
    }

private:
    SoundProbe m_probe;
    MAv3 m_listener;
};

} // namespace kvtest
