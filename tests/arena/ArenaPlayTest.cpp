// The arena play: a drive set up on the start podium in the layout's car, a replay in the vehicle
// it was recorded with, cars that cannot be made, the camera cycle with the arena's automatic
// replay camera, and the menu results (restart, drive-replay, exit) with the fresh instance a
// restart pushes.
#include "ArenaFixture.h"

#include <cstdio>

#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaReplayCameras.h"
#include "Game/CameraManager.h"
#include "Mission/ObjectApi.h"

namespace kvtest {
namespace {

// The fixture's SetUp has already moved a one-podium layout into the play buffer, so a single
// PushPlay has all it needs to build the toys, make the car and put it on the podium.
TEST_F(ArenaPlayTest, ADriveStartsOnThePodiumInTheLayoutsCar) {
    saArenaCarType = 5;
    // Read before the push, because the push itself replaces the seed; read afterwards, the
    // comparison below would have nothing to differ from.
    const u32 seedBefore = saArenaStartVars.startSeed;
    CArenaGameState* play = PushPlay();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->m_iExtraDynamicPhObj, 400);
    EXPECT_EQ(play->m_iExtraStaticPhObj, 240);
    EXPECT_FALSE(play->m_bHasMissionVolumes);
    const Car* car = CarOf(play);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->getVehicleId(), static_cast<VEHICLE_ID>(saCars[5]));
    EXPECT_EQ(CMission::GetInstance()->GetPlayer(), play->m_hArenaCar);
    // The mission holds the player as a handle and gs_pPlayerCar is a plain pointer; CarOf
    // resolves the play's handle, so both routes must lead to one car.
    EXPECT_EQ(gs_pPlayerCar, car);
    // The layout's podium is built, and the car starts 4.2 above it.
    ASSERT_EQ(g_pArenaObjects->GetGroupCount(), 1u);
    EXPECT_EQ(g_pArenaObjects->GetGroup(0)->getToyGroupType(), SA_ETG_Podium);
    // The layout in SetUp puts its podium at x 11, y 0, z 16, so the expected start is 11, 0 +
    // 4.2, 16.
    const MAv3 at = GetObjectPosition(play->m_hArenaCar);
    EXPECT_NEAR(at.x(), 11.0f, 1e-4f);
    EXPECT_NEAR(at.y(), 4.2f, 1e-4f);
    EXPECT_NEAR(at.z(), 16.0f, 1e-4f);
    // SetUp leaves this at -1, so a match means the play wrote the id while it was being set up.
    EXPECT_EQ(MemcardVehicleId, saCars[5]) << "the drive's own replay plays the same car";
    EXPECT_TRUE(saArenaEffectsOn());
    EXPECT_NE(saArenaStartVars.startSeed, seedBefore) << "a live drive starts from a new seed";
    EXPECT_EQ(CCameraManager::GetCurrentCameraId(), ECamId_Chase);
    ASSERT_NE(play->m_pFrontendInterface, nullptr);
    const char* label = play->m_pFrontendInterface->GetScreenLabel();
    // Screen labels are compared by their first four characters at most, and strnlen keeps the
    // read inside them when no terminator follows.
    EXPECT_EQ(std::string(label, strnlen(label, 4)), "MAIN") << "the arena's menus keep their first screen";

    // The show stops under a menu.
    play->SetInGameMenuState("MAIN");
    // SetInGameMenuState asks for the menu, and the state manager's next pass puts it on top; the
    // effects checked as on above must be off after that pass.
    g_pSystem->ManageGameState();
    EXPECT_FALSE(saArenaEffectsOn());

    // Leaving takes the car and the toys with it and clears the mission's player.
    kvtest::UnwindStates();
    // Checked before TearDown, which destroys the arena objects: g_pArenaObjects must still exist
    // for its group count to be read.
    EXPECT_EQ(CMission::GetInstance()->GetPlayer(), nullptr);
    EXPECT_EQ(gs_pPlayerCar, nullptr);
    EXPECT_EQ(g_pArenaObjects->GetGroupCount(), 0u);
}

// Two kinds of number meet here: saArenaCarType is an index into saCars, while MemcardVehicleId
// holds the vehicle id found there, with -1 for none. A replay prefers the id when there is one; a
// live drive goes by the index.
TEST_F(ArenaPlayTest, AReplayPlaysTheVehicleItWasRecordedWith) {
    struct Case {
        const char* what;
        bool replay;
        int memcard; // -1: none
        int type;
        VEHICLE_ID expected;
    };
    const Case cases[] = {
        {"a replay loaded from the card, the layout naming another car", true, saCars[33], 5, VEHICLE_ID(saCars[33])},
        {"a replay with no vehicle of its own", true, -1, 7, VEHICLE_ID(saCars[7])},
        {"a live drive after a replay: the player's car, not the replay's", false, saCars[33], 5, VEHICLE_ID(saCars[5])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode 0 plays back and mode 1 records, so the flag is turned round here. Mode, card
        // vehicle and car type must all be set before PushPlay, which chooses the car.
        SetRecordReplayMode(c.replay ? 0 : 1);
        MemcardVehicleId = c.memcard;
        saArenaCarType = c.type;
        CArenaGameState* play = PushPlay();
        ASSERT_NE(play, nullptr);
        ASSERT_NE(CarOf(play), nullptr);
        EXPECT_EQ(CarOf(play)->getVehicleId(), c.expected);
        // Whatever it held before, the id ends as the car in play: the second case goes from -1 to
        // saCars[7], and the third from saCars[33] to saCars[5].
        EXPECT_EQ(MemcardVehicleId, static_cast<int>(c.expected));
        kvtest::UnwindStates();
    }
}

TEST_F(ArenaPlayTest, ACarThatCannotBeMadeEndsTheDriveAtOnce) {
    struct Case {
        const char* what;
        int level, type;
    };
    // Off the arena a model without its file has no fallback: the car would be an inert shell.
    const Case cases[] = {{"a car type past the table", kArenaLevel, SA_ECT__Final},
                          {"a negative car type", kArenaLevel, -1},
                          {"a vehicle whose model does not load", 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in each round because the last case leaves the arena for level 0. The disc has model
        // files under vehicles/000 alone, so car type 5 finds no file of its own there.
        gs_LevelList.SetLevel(c.level);
        saArenaCarType = c.type;
        // PushPlay gives null whenever another state, or none, is on top; the check for 0 that
        // follows narrows this to an empty stack.
        EXPECT_EQ(PushPlay(), nullptr);
        EXPECT_EQ(Top(), 0u) << "the state went at once";
        EXPECT_EQ(CMission::GetInstance()->GetPlayer(), nullptr);
        EXPECT_EQ(gs_dwPendingGameState, 0u) << "nothing restarts";
        // A fault raised by one case must not still be standing when the next one pushes its play.
        ContentFaultClear();
        kvtest::UnwindStates();
    }
}

TEST_F(ArenaPlayTest, TheRecordedReplayIdIsTheArenaPlay) {
    CArenaGameState* play = PushPlay(GS_ArenaRecordedReplay);
    // PushPlay returns a play only if the top state reports GS_CArenaGameState, so this also
    // proves that a state pushed under the replay id identifies itself as the ordinary arena play.
    ASSERT_NE(play, nullptr);
    EXPECT_NE(play->m_hArenaCar, nullptr);
}

TEST_F(ArenaPlayTest, TheCameraCycle) {
    struct Case {
        // A plain int, so that the table can also hold 14, which is cast to ECamId at the call and
        // must give no next camera.
        int id;
        ECamId live, replay;
        bool autoCam;
    };
    // Followed from the chase camera, the live rows make a ring of five: chase, driver, bonnet,
    // drop, drop zoom, chase. A replay differs in one row, where drop zoom leads to velocity and
    // that leads back to chase.
    const Case cases[] = {
        {ECamId_Velocity, ECamId_Chase, ECamId_Chase, false},
        {ECamId_CarrigDriver, ECamId_CarrigBonnet, ECamId_CarrigBonnet, false},
        {ECamId_CarrigBonnet, ECamId_Drop, ECamId_Drop, true},
        {ECamId_CarrigBumper, ECamId__Invalid, ECamId__Invalid, false},
        {ECamId_Chase, ECamId_CarrigDriver, ECamId_CarrigDriver, false},
        {ECamId_Drop, ECamId_DropZoom, ECamId_DropZoom, false},
        {ECamId_DropZoom, ECamId_Chase, ECamId_Velocity, false},
        {ECamId_Track, ECamId__Invalid, ECamId__Invalid, false},
        {ECamId__Invalid, ECamId__Invalid, ECamId__Invalid, false},
        {14, ECamId__Invalid, ECamId__Invalid, false},
    };
    for (const Case& c : cases) {
        for (bool replay : {false, true}) {
            SetRecordReplayMode(replay ? 0 : 1);
            // Starting from the opposite of the expected value catches a call that leaves the flag
            // untouched: for the bonnet it starts false and must come back true.
            bool autoCam = !c.autoCam; // cleared (or set) whatever it held
            EXPECT_EQ(CArenaGameState::whichIsNextCamera(static_cast<ECamId>(c.id), &autoCam), replay ? c.replay : c.live)
                << "camera " << c.id << (replay ? " in a replay" : " live");
            // The bonnet raises the flag live as well as in a replay. The flag alone therefore
            // does not bring in the arena's camera; the select test below expects a live play to
            // go straight on to the drop camera.
            EXPECT_EQ(autoCam, c.autoCam) << "camera " << c.id;
        }
    }
    SetRecordReplayMode(1);
}

// Select pressed and let go, one frame each, as the play reads its pad.
void PressSelect(CArenaGameState* play) {
    _tagJOYPADSCAN scan{};
    scan.bSelect = 1;
    play->OnUpdate_PadHandle(&scan);
    // The release frame is needed because a held select counts once; without it the next call
    // would look like the same press going on.
    scan.bSelect = 0;
    play->OnUpdate_PadHandle(&scan);
}

TEST_F(ArenaPlayTest, SelectCyclesTheViewsAndHandsAReplayToTheArenasCamera) {
    struct Step {
        ECamId camera;
        bool autoCam;
    };
    // Live, the drop cameras follow the bonnet; in a replay the arena's camera comes between: the
    // replay cameras give the dolly of the zone round the podium.
    _saCreateArenaReplayCameras();
    const std::vector<Step> live = {{ECamId_CarrigDriver, false}, {ECamId_CarrigBonnet, false}, {ECamId_Drop, false},
                                    {ECamId_DropZoom, false},     {ECamId_Chase, false}};
    // On the third press the dolly takes the turn the table gives to the drop camera, and the
    // fourth press goes on to the drop camera, so no view is lost.
    const std::vector<Step> replay = {{ECamId_CarrigDriver, false}, {ECamId_CarrigBonnet, false}, {ECamId_Dolly, true},
                                      {ECamId_Drop, false},         {ECamId_DropZoom, false},     {ECamId_Velocity, false},
                                      {ECamId_Chase, false}};
    for (bool bReplay : {false, true}) {
        SCOPED_TRACE(bReplay ? "replay" : "live");
        SetRecordReplayMode(bReplay ? 0 : 1);
        // Cleared for each round so that both start from the chase camera, whatever view the live
        // round ended on.
        CBasicGameState::PlayerCameraChoice = -1;
        CArenaGameState* play = PushPlay();
        ASSERT_NE(play, nullptr);
        ASSERT_EQ(CCameraManager::GetCurrentCameraId(), ECamId_Chase);
        for (const Step& s : bReplay ? replay : live) {
            PressSelect(play);
            EXPECT_EQ(CCameraManager::GetCurrentCameraId(), s.camera);
            EXPECT_EQ(play->m_bArenaAutoCam, s.autoCam);
        }
        // Holding select is one press.
        _tagJOYPADSCAN held{};
        held.bSelect = 1;
        play->OnUpdate_PadHandle(&held);
        play->OnUpdate_PadHandle(&held);
        // Both step lists end on the chase camera, so one press leads to the driver's view; if the
        // second held frame counted too, this would be the bonnet.
        EXPECT_EQ(CCameraManager::GetCurrentCameraId(), ECamId_CarrigDriver);
        kvtest::UnwindStates();
    }
    _saDestroyArenaReplayCameras();
}

TEST_F(ArenaPlayTest, EachMenuResultSetsRecordingAndRestart) {
    struct Case {
        DWORD code;
        int recording; // -1 unchanged
        bool restart, ends;
    };
    // Replay results set mode 0 and results that go back to driving, or leave a replay, set mode
    // 1. A restart always comes with an end, but an exit ends without one. The last three codes
    // are not arena results and must change nothing.
    const Case cases[] = {
        {PARAM_OUT_ARENA_DRIVE_RETURN, -1, false, false},
        {PARAM_OUT_ARENA_REPLAY_RETURN, -1, false, false},
        {PARAM_OUT_ARENA_DRIVE_RESTART_CAR, -1, false, false},
        {PARAM_OUT_ARENA_DRIVE_RESET_AND_RESTART, -1, true, true},
        {PARAM_OUT_ARENA_DRIVE_REPLAY, 0, true, true},
        {PARAM_OUT_ARENA_DRIVE_EXIT, -1, false, true},
        {PARAM_OUT_ARENA_REPLAY_RESTART, 0, true, true},
        {PARAM_OUT_ARENA_END_REPLAY_RESTART, 0, true, true},
        {PARAM_OUT_ARENA_REPLAY_DRIVE, 1, true, true},
        {PARAM_OUT_ARENA_END_REPLAY_DRIVE, 1, true, true},
        {PARAM_OUT_ARENA_REPLAY_EXIT, 1, false, true},
        {PARAM_OUT_ARENA_END_REPLAY_EXIT, 1, false, true},
        {PAUSE_EXIT_LEVEL, -1, false, false},
        {PAUSE_RESTART_LEVEL, -1, false, false},
        {99, -1, false, false},
    };
    // One play serves every row: OnFocusState just sets flags, and the play stays on the stack
    // because the state manager, which acts on them, is not run inside the loop.
    CArenaGameState* play = PushPlay();
    ASSERT_NE(play, nullptr);
    for (const Case& c : cases) {
        // Both starting modes are needed to tell "unchanged" from "set": DRIVE_REPLAY must end at
        // 0 from either, while DRIVE_EXIT must keep 0 as 0 and 1 as 1.
        for (int before : {0, 1}) {
            SetRecordReplayMode(before);
            play->m_bRestart = false;
            g_bRemoveGameState = 0;
            // Switched off first, so effects found on afterwards can only have been started by
            // this result.
            saArenaEffectsSwitch(0);
            play->OnFocusState(GS_CInGameMenuState, c.code);
            EXPECT_EQ(RecordReplay() != 0, c.recording == -1 ? before != 0 : c.recording != 0) << c.code;
            EXPECT_EQ(play->m_bRestart, c.restart) << c.code;
            EXPECT_EQ(g_bRemoveGameState != 0, c.ends) << c.code;
            const bool back = c.code == PARAM_OUT_ARENA_DRIVE_RETURN || c.code == PARAM_OUT_ARENA_REPLAY_RETURN;
            EXPECT_EQ(saArenaEffectsOn(), back) << "the show goes on only when the drive does: " << c.code;
        }
    }
    g_bRemoveGameState = 0;
    SetRecordReplayMode(1);
}

TEST_F(ArenaPlayTest, DriveReplayPlaysBackWhatWasJustDrivenInAFreshInstance) {
    saArenaCarType = 5;
    CArenaGameState* play = PushPlay();
    ASSERT_NE(play, nullptr);
    const u32 driveSeed = saArenaStartVars.startSeed;
    // The player picks another car for later; the replay is of the drive just made.
    saArenaCarType = 7;
    play->OnFocusState(GS_CInGameMenuState, PARAM_OUT_ARENA_DRIVE_REPLAY);
    EndPlayAndFollow();
    // The old play has been removed by now and its pointer must not be used, so the new one is
    // taken from the top of the stack.
    CArenaGameState* replay = Top() == GS_CArenaGameState ? static_cast<CArenaGameState*>(g_pCurrentState) : nullptr;
    ASSERT_NE(replay, nullptr) << "a restart pushes a fresh arena play";
    EXPECT_TRUE(CMission::GetInstance()->IsReplay());
    ASSERT_NE(CarOf(replay), nullptr);
    // The live drive stored saCars[5] in MemcardVehicleId, and the replay takes that over car type
    // 7.
    EXPECT_EQ(CarOf(replay)->getVehicleId(), static_cast<VEHICLE_ID>(saCars[5]));
    EXPECT_EQ(saArenaStartVars.startSeed, driveSeed) << "the replay keeps the drive's seed";

    // From the replay, DRIVE: live again, in the car chosen since.
    replay->OnFocusState(GS_CInGameMenuState, PARAM_OUT_ARENA_END_REPLAY_DRIVE);
    EndPlayAndFollow();
    ASSERT_EQ(Top(), static_cast<DWORD>(GS_CArenaGameState));
    EXPECT_FALSE(CMission::GetInstance()->IsReplay());
    ASSERT_NE(CarOf(static_cast<CArenaGameState*>(g_pCurrentState)), nullptr);
    // The stored id is still that of the first drive, but a live play ignores it and takes type 7.
    EXPECT_EQ(CarOf(static_cast<CArenaGameState*>(g_pCurrentState))->getVehicleId(), static_cast<VEHICLE_ID>(saCars[7]));

    // EXIT: nothing follows.
    static_cast<CArenaGameState*>(g_pCurrentState)->OnFocusState(GS_CInGameMenuState, PARAM_OUT_ARENA_DRIVE_EXIT);
    EndPlayAndFollow();
    // EXIT sets no restart, so removing the play leaves the stack empty.
    EXPECT_EQ(Top(), 0u);
}

} // namespace
} // namespace kvtest
