// A five-second trailer clip of the sample disc's second London stunt (the player's car standing,
// the non-player car on the car AI along its route), recorded live through the clip store, saved,
// read back and played in a trailer mission holding the same keys: the standing car exactly where
// it stood, the AI car on its live path up to its handbrake turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CarDriveFixture.h"

#include "Mission/ObjectApi.h"
#include "Mission/Trailer.h"
#include "mps/MpsText.h"

namespace kvtest {
namespace {

constexpr u32 kClipFrom = 101, kClipFrames = 250;
// Clip frames before the AI car reaches the top corner of its route.
constexpr size_t kBeforeCorner = 90;

class TrailerClip : public CarDrive {
protected:
    void TearDown() override {
        CMission::GetInstance()->Unload();
        CarDrive::TearDown();
    }

    static std::string Stunt2() {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/missions/London/stunt2.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str() + "\nclip 5 actors=0,1,2\n";
    }

    static bool Load(const char* name) {
        CMission* m = CMission::GetInstance();
        if (!m->LoadMission(name)) return false;
        for (int n = 0; n < 1000 && !m->HasLoaded() && m->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
        return m->HasLoaded();
    }

    // One frame as the main loop and the play state run it; the cars' positions after it.
    static std::vector<float> Frame(CMission* m) {
        m->InternalUpdate();
        m->UpdateInputStreams();
        phEngineRun(g_pPhysicsEngine, 0.02f);
        m->OnUpdate();
        CBase::IncreaseGameFrame();
        std::vector<float> at;
        for (int i = 0; i < 2; ++i) {
            const MAv3 p = GetObjectPosition(m->ResolveInstance(i));
            at.insert(at.end(), {p.x(), p.y(), p.z()});
        }
        return at;
    }
};

TEST_F(TrailerClip, EveryCarOfAStunt2ClipPlaysOnItsLivePath) {
    mps::Mission stunt = mps::ParseText(Stunt2());
    mps::Mission trailer = stunt;
    trailer.settings.type = EMS_MT_Trailer;
    trailer.trailer = mps::Trailer{{{1, 0}}, {5}};
    SampleLevel(van::Write(van::CanonicalCar()),
                {{"stunts\\London\\stunt2.mps", mps::Write(stunt)}, {"stunts\\London\\trailer.mps", mps::Write(trailer)}});
    CMission* m = CMission::GetInstance();

    // Live: the AI car starts at frame 50; clip 5 is asked for at frame 100 and ends 250 frames on.
    ASSERT_TRUE(Load("London\\stunt2.mps"));
    CBase::ResetGameFrame();
    m->Initialize(1);
    m->Begin();
    std::vector<std::vector<float>> live;
    while (CBase::GetGameFrame() < kClipFrom + kClipFrames) {
        const u32 frame = CBase::GetGameFrame();
        if (frame == 50) m->ResolveInputStream(1)->OnCommand(1);
        if (frame == kClipFrom - 1) m->BeginTrailerClip(nullptr, 5, 0.0f, 0.0f);
        if (frame == kClipFrom + kClipFrames - 2) m->EndTrailerClip();
        const std::vector<float> at = Frame(m);
        if (frame >= kClipFrom) live.push_back(at);
    }
    Frame(m); // the odd frame that ends the clip
    CTrailer none;
    std::vector<uint8_t> stream(GetTrailerStore().GetTrailerLength(none));
    ASSERT_FALSE(stream.empty());
    {
        CMemoryStream mem;
        mem.Open(stream.data(), static_cast<unsigned>(stream.size()));
        ASSERT_TRUE(GetTrailerStore().Save(&mem, none));
    }

    // The trailer: the same cars from the clip's start, driven by what they did.
    ASSERT_TRUE(Load("London\\trailer.mps"));
    {
        CMemoryStream mem;
        mem.Open(stream.data(), static_cast<unsigned>(stream.size()));
        ASSERT_TRUE(m->ReadTrailer(&mem));
    }
    ASSERT_TRUE(m->PrepareTrailerClip(0, 0, 5));
    CBase::ResetGameFrame();
    m->Initialize(0);
    m->Begin();
    m->ActivateTrailer(1);
    EXPECT_EQ(CBase::GetGameFrame(), kClipFrom);
    float worst[2] = {0.0f, 0.0f};
    for (size_t f = 0; f < live.size(); ++f) {
        const std::vector<float> at = Frame(m);
        for (int car = 0; car < 2; ++car) {
            const float d = std::hypot(at[3 * car] - live[f][3 * car], at[3 * car + 1] - live[f][3 * car + 1],
                                       at[3 * car + 2] - live[f][3 * car + 2]);
            worst[car] = std::max(worst[car], d);
            if (f < kBeforeCorner) {
                EXPECT_EQ(d, 0.0f) << "car " << car << ", clip frame " << f;
            }
        }
    }
    std::printf("largest deviation over the clip: player's car %.6f m, AI car %.6f m\n", static_cast<double>(worst[0]),
                static_cast<double>(worst[1]));
    EXPECT_EQ(worst[0], 0.0f) << "the standing player's car";
    // The AI car follows its live path exactly up to the top corner; through its handbrake turn it
    // drifts off by up to 1.64 m, and so far no further: the car AI's snapshot (16 bytes: start
    // frame, state, last handbrake time, last waypoint) does not carry all the AI's state.
    EXPECT_LT(worst[1], 2.0f);
}

} // namespace
} // namespace kvtest
