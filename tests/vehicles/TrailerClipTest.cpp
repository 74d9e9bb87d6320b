// Five-second trailer clips of the sample disc's second London stunt (the player's car standing,
// the non-player car on the car AI along its route), recorded live through the clip store, saved,
// read back and played in a trailer mission holding the same keys: every car on its live path,
// frame for frame, whether the clip begins on the straight or in the middle of the handbrake turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "CarDriveFixture.h"

#include "Mission/ObjectApi.h"
#include "Mission/Trailer.h"
#include "mps/MpsText.h"

namespace kvtest {
namespace {

// A clip: asked for on the frame before kFrom (it begins on that odd frame), kFrames long.
struct ClipCase {
    const char* name;
    u32 uFrom, uFrames;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

// The AI car's handbrake turn into the top corner begins at game frame 199.
const ClipCase kClips[] = {
    {"OnTheStraight", 101, 250},
    {"InTheHandbrakeTurn", 201, 150},
};

class TrailerClip : public CarDrive, public testing::WithParamInterface<ClipCase> {
protected:
    void TearDown() override {
        CMission::GetInstance()->Unload();
        CarDrive::TearDown();
    }

    static std::string Stunt2() {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/missions/London/stunt2.txt");
        std::stringstream text;
        text << in.rdbuf();
        // The cars, the AI car's route and the route's waypoint chain, whose flags order the
        // handbrake turn and the stop.
        return text.str() + "\nclip 5 actors=0,1,2,3,4,5,6,7,8\n";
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

TEST_P(TrailerClip, EveryCarOfAStunt2ClipPlaysOnItsLivePath) {
    const u32 kClipFrom = GetParam().uFrom, kClipFrames = GetParam().uFrames;
    mps::Mission stunt = mps::ParseText(Stunt2());
    mps::Mission trailer = stunt;
    trailer.settings.type = EMS_MT_Trailer;
    trailer.trailer = mps::Trailer{{{1, 0}}, {5}};
    SampleLevel(van::Write(van::CanonicalCar()),
                {{"stunts\\London\\stunt2.mps", mps::Write(stunt)}, {"stunts\\London\\trailer.mps", mps::Write(trailer)}});
    CMission* m = CMission::GetInstance();

    // Live: the AI car starts at frame 50; clip 5 is asked for on the frame before kClipFrom.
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
            EXPECT_EQ(d, 0.0f) << "car " << car << ", clip frame " << f;
        }
    }
    std::printf("largest deviation over the clip: player's car %.6f m, AI car %.6f m\n", static_cast<double>(worst[0]),
                static_cast<double>(worst[1]));
}

INSTANTIATE_TEST_SUITE_P(Clips, TrailerClip, testing::ValuesIn(kClips),
                         [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kvtest
