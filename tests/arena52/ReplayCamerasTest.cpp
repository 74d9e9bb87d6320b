// The arena replay's automatic camera: the zone holding the player's car chooses the camera (the
// toys' temporary zones before the arena's own, boxes before radii, the nearest zone of a kind),
// a choice is held 150 frames, and outside every zone eight default cameras take turns.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Actors/TrackCamera.h"
#include "ArenaPlayScene.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaReplayCameras.h"
#include "Game/CameraManager.h"
#include "fep/NullFrontend.h"

namespace {

class Labels : public kvfep::NullFrontend {
public:
    using kvfep::NullFrontend::DrawString;
    struct Drawn {
        std::string text;
        int x, y;
        float sx, sy;
        int r, g, b, a;
    };
    // The two unnamed arguments are not recorded. Colours widen to int, so a failed check prints
    // numbers and not characters.
    void DrawString(const char* text, short x, short y, unsigned char, float sx, float sy, unsigned char r,
                    unsigned char g, unsigned char b, unsigned char a, unsigned char) override {
        drawn.push_back({text, x, y, sx, sy, r, g, b, a});
    }
    std::vector<Drawn> drawn;
};

// The flag marks the position as set even when it is left at the origin.
SSetCamParams Cam(ECamId id, MAv3 pos = MAv3(0, 0, 0)) {
    SSetCamParams p;
    p.cameraType = id;
    p.bitFlags = SA_SETCAM_POSITION;
    p.cameraPos = pos;
    return p;
}

class ReplayCameras : public kvtest::ArenaPlayScene {
protected:
    void SetUp() override {
        kvtest::ArenaPlayScene::SetUp();
        // The choice of a track camera fills this global. It is cleared here so that a test sees
        // only its own car's handle, and again in TearDown before that car goes.
        g_trackCameraObj = nullptr;
        cams = g_pArenaReplayCameras;
        params.bAutoCam = true;
    }
    void TearDown() override {
        g_trackCameraObj = nullptr;
        kvtest::ArenaPlayScene::TearDown();
    }
    SReplayCamReturn Frame(Labels* fe = nullptr) { return cams->iterate(&params, fe); }
    // Runs frames until a new camera comes (at most limit); the frames it took, 0 for none.
    int UntilNew(SReplayCamReturn* pOut, int limit = 400) {
        // Frames count from 1 and include the one that brings the camera; *pOut is left alone when
        // none comes.
        for (int f = 1; f <= limit; ++f) {
            const SReplayCamReturn r = Frame();
            if (r.bNewCamera) {
                *pOut = r;
                return f;
            }
        }
        return 0;
    }
    CArenaReplayCameras* cams = nullptr;
    SReplayCamParams params;
};

TEST_F(ReplayCameras, TheZoneHoldingTheCarChoosesInPriorityOrder) {
    struct Case {
        const char* name;
        bool bTempBox, bTempRadius;
        MAv3 car;
        int camera;
        MAv3 cameraPos;
    };
    // The toys' zones sit round (22, 0, 40), inside the arena's radius zones 3 (a track camera,
    // centre 28 away) and 4 (a dolly, 42 away).
    const std::array<Case, 6> cases{{
        {"a toy's box first", true, true, MAv3(22, 0, 40), ECamId_CarrigBoot, MAv3(1, 1, 1)},
        {"then a toy's radius", false, true, MAv3(22, 0, 40), ECamId_CarrigWheelL, MAv3(2, 2, 2)},
        {"then the arena's boxes", false, false, MAv3(-50, 5, 110), ECamId_Dolly, MAv3(-60, 10, 105)},
        {"of two radius zones the nearer centre", false, false, MAv3(22, 0, 40), ECamId_Track, MAv3(0, 0, 0)},
        {"the other way round", false, false, MAv3(8, 0, 40), ECamId_Dolly, MAv3(-30, 15, 50)},
        {"a radius of 0 catches everywhere", false, true, MAv3(-180, 0, 10), ECamId_CarrigWheelL, MAv3(2, 2, 2)},
    }};
    for (const Case& c : cases) {
        // Starting afresh also drops the last row's choice, which would otherwise be held and keep
        // bNewCamera false.
        cams->cleanTempCamLists();
        cams->init();
        // The box spans x 20 to 25, y -1 to 3 and z 35 to 45, so it holds the car at (22, 0, 40).
        // The radius zone's centre is about 1,229 units from there: inside 2,000, but much farther
        // than the arena's own at 28, so it wins by rank and not by nearness.
        if (c.bTempBox) cams->addBoxCam(Cam(ECamId_CarrigBoot, MAv3(1, 1, 1)), MAv3(25, 3, 45), MAv3(20, -1, 35));
        if (c.bTempRadius)
            cams->addRadiusCam(Cam(ECamId_CarrigWheelL, MAv3(2, 2, 2)), MAv3(900, 0, 900),
                               std::string(c.name).find("radius of 0") != std::string::npos ? 0.0f : 2000.0f);
        Place(c.car);
        const SReplayCamReturn r = Frame();
        ASSERT_TRUE(r.bNewCamera) << c.name;
        EXPECT_EQ(r.setCamParams.cameraType, c.camera) << c.name;
        // The type alone would not do: two of the rows expect a dolly, each at its own place.
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(r.setCamParams.cameraPos[k], c.cameraPos[k]) << c.name;
    }
}

TEST_F(ReplayCameras, AChoiceIsHeld150FramesAndTheTrackCameraIsHandedThePlayer) {
    Place(MAv3(22, 0, 40));
    SReplayCamReturn r = Frame();
    ASSERT_TRUE(r.bNewCamera);
    EXPECT_EQ(r.setCamParams.cameraType, ECamId_Track);
    EXPECT_EQ(g_trackCameraObj, hCar);
    // Into the dolly's zone at once: the track camera stays 149 more frames.
    Place(MAv3(8, 0, 40));
    EXPECT_EQ(UntilNew(&r), 150);
    EXPECT_EQ(r.setCamParams.cameraType, ECamId_Dolly);
    // Staying in the zone renews nothing, but the choice is made again each frame after the hold.
    EXPECT_EQ(UntilNew(&r, 160), 0);
    // The 160 frames above outlast the dolly's own hold, so this change of zone is taken in a
    // single frame.
    Place(MAv3(22, 0, 40));
    EXPECT_EQ(UntilNew(&r), 1);
    EXPECT_EQ(r.setCamParams.cameraType, ECamId_Track);
}

TEST_F(ReplayCameras, TheLabelIsDrawnOnlyUnderTheAutomaticCameraAndSwitchingItOnChoosesAtOnce) {
    Labels fe;
    Place(MAv3(22, 0, 40));
    ASSERT_TRUE(Frame(&fe).bNewCamera);
    // The shadow goes first so that the text covers it: the same words 2 units right and down, in
    // opaque black.
    ASSERT_EQ(fe.drawn.size(), 2u);
    const Labels::Drawn& shadow = fe.drawn[0];
    const Labels::Drawn& text = fe.drawn[1];
    EXPECT_EQ(shadow.text, "Auto-Camera");
    EXPECT_EQ(text.text, "Auto-Camera");
    const std::array<int, 6> shadowSeen{shadow.x, shadow.y, shadow.r, shadow.g, shadow.b, shadow.a};
    const std::array<int, 6> textSeen{text.x, text.y, text.r, text.g, text.b, text.a};
    EXPECT_EQ(shadowSeen, (std::array<int, 6>{82, 62, 0, 0, 0, 255}));
    EXPECT_EQ(textSeen, (std::array<int, 6>{80, 60, 37, 149, 197, 160}));
    EXPECT_FLOAT_EQ(text.sx, 1.0f);
    EXPECT_FLOAT_EQ(text.sy, 1.0f);
    // Off: nothing drawn, nothing chosen, the hold forgotten.
    params.bAutoCam = false;
    fe.drawn.clear();
    EXPECT_FALSE(Frame(&fe).bNewCamera);
    EXPECT_TRUE(fe.drawn.empty());
    params.bAutoCam = true;
    Place(MAv3(8, 0, 40));
    // Without the switch-off the first choice would still be held, as it is only two frames old; a
    // dolly at once shows that the hold was dropped.
    const SReplayCamReturn r = Frame(&fe);
    EXPECT_TRUE(r.bNewCamera);
    EXPECT_EQ(r.setCamParams.cameraType, ECamId_Dolly);
}

TEST_F(ReplayCameras, OutsideEveryZoneTheDefaultCamerasTakeTurnsTheDollyAboveTheCar) {
    const std::array<int, 8> cycle{ECamId_Dolly,  ECamId_CarrigBonnet, ECamId_CarrigRearBumper, ECamId_CarrigWheelL,
                                   ECamId_Track,  ECamId_CarrigBumper, ECamId_CarrigWheelR,     ECamId_CarrigBoot};
    std::vector<int> seen;
    int dollies = 0;
    for (int turn = 0; turn < 10; ++turn) {
        // z changes with the turn, so the dolly's position shows that it is placed from where the
        // car stands when it is chosen: at the same z and 4 above, 0.5 + 4 = 4.5.
        const MAv3 at(100.0f, 0.5f, static_cast<float>(turn)); // in no zone
        Place(at);
        SReplayCamReturn r;
        // The first choice has no hold before it and comes at once; later ones wait out the 150
        // frames.
        ASSERT_EQ(UntilNew(&r), turn == 0 ? 1 : 150) << turn;
        seen.push_back(r.setCamParams.cameraType);
        if (r.setCamParams.cameraType == ECamId_Dolly) {
            ++dollies;
            EXPECT_FLOAT_EQ(r.setCamParams.cameraPos[1], 4.5f);
            EXPECT_FLOAT_EQ(r.setCamParams.cameraPos[2], static_cast<float>(turn));
        }
    }
    size_t start = 0;
    while (start < cycle.size() && cycle[start] != seen[0]) ++start;
    ASSERT_LT(start, cycle.size());
    // The round may start at any entry, so the order is checked from the one found. Ten turns over
    // eight entries make the last two repeat the first two, and must include the round's one
    // dolly.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cycle[(start + i) % 8]) << i;
    EXPECT_GE(dollies, 1);
}

TEST_F(ReplayCameras, ASixthTemporaryZoneOfEitherShapeIsDropped) {
    Place(MAv3(100, 0.5f, 0));
    // Five zones of each shape fill both lists. They stand hundreds of units from the car, so they
    // take up places without catching it.
    for (int i = 0; i < 5; ++i) {
        const MAv3 far(500.0f, 0.0f, 500.0f + 10.0f * static_cast<float>(i));
        cams->addRadiusCam(Cam(ECamId_CarrigBonnet), far, 1.0f);
        cams->addBoxCam(Cam(ECamId_CarrigBonnet), far, far + MAv3(1, 1, 1));
    }
    // This zone and the box after it both hold the car at (100, 0.5, 0), so only being dropped can
    // keep them from choosing.
    cams->addRadiusCam(Cam(ECamId_CarrigWheelR), MAv3(100, 0, 0), 5.0f);
    cams->addBoxCam(Cam(ECamId_CarrigBoot), MAv3(110, 10, 10), MAv3(90, -10, -10));
    SReplayCamReturn r = Frame();
    ASSERT_TRUE(r.bNewCamera);
    // A camera still comes, from the default round. That round also has these two types, so the
    // checks need its first turn to be another one.
    EXPECT_NE(r.setCamParams.cameraType, ECamId_CarrigWheelR);
    EXPECT_NE(r.setCamParams.cameraType, ECamId_CarrigBoot);
    // With the lists emptied the same zones are taken; the box's corners given in either order.
    cams->cleanTempCamLists();
    cams->init();
    cams->addRadiusCam(Cam(ECamId_CarrigWheelR), MAv3(100, 0, 0), 5.0f);
    cams->addBoxCam(Cam(ECamId_CarrigBoot), MAv3(110, 10, 10), MAv3(90, -10, -10));
    r = Frame();
    ASSERT_TRUE(r.bNewCamera);
    // Both zones hold the car, and the box goes before the radius.
    EXPECT_EQ(r.setCamParams.cameraType, ECamId_CarrigBoot);
}

TEST_F(ReplayCameras, TheFrameHookAsksForCamerasOnlyDuringAReplay) {
    Place(MAv3(22, 0, 40));
    SAArenaUpdateParams up;
    up.replayCam.bAutoCam = true;
    // Mode 1 is no replay and mode 0 is one. The automatic camera is on in both calls, so the mode
    // alone decides.
    SetRecordReplayMode(1);
    EXPECT_FALSE(saArenaUpdate(&up, nullptr).replayCam.bNewCamera);
    SetRecordReplayMode(0);
    const SAArenaUpdateReturn r = saArenaUpdate(&up, nullptr);
    EXPECT_TRUE(r.replayCam.bNewCamera);
    EXPECT_EQ(r.replayCam.setCamParams.cameraType, ECamId_Track);
}

} // namespace
