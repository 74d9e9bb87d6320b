// The mission loaded from the disc and played: loading and its failures, the section accessors,
// the stunt's start, end delay and failure prompts, actors and nodes with their wires, and the
// input streams.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Game/Arena/ArenaToyTables.h"
#include "Level/LodTree.h"
#include "Renderer/FrontEnd.h"
#include "MissionFixture.h"
#include "mpf/MpfWriter.h"
#include "System/Heap/Heap.h"
#include "System/InputStream.h"
#include "System/ParkedInputStream.h"
#include "Actors/VehicleManager.h"
#include "hw/memory.h"
#include "props/PropsWriter.h"
#include "van/VanWriter.h"

namespace kvtest {
namespace {

// Takes one mission through a good load, an unload by null name and three failures. An absent file
// and a refused version fail in LoadMission itself, while a structural fault shows only once the
// asynchronous read has been pumped to its end.
TEST_F(MissionTest, LoadingReadsStuntsAndRefusesWhatItMust) {
    ASSERT_TRUE(Load(mps::Drive()));
    EXPECT_TRUE(mission()->IsValid());
    EXPECT_EQ(mission()->GetMissionLevel(), 1);
    EXPECT_EQ(mission()->GetMissionType(), EMS_MT_Career);
    EXPECT_STREQ(mission()->GetString(2), "pTimeInterval");
    EXPECT_EQ(mission()->GetSettings().iSize, 36) << "the loaded settings hold the whole record";
    EXPECT_EQ(mission()->GetPlayerVehicleCount(), 1);
    EXPECT_EQ(mission()->GetProp(0), nullptr) << "no prop table";
    ASSERT_NE(g_pMemPool, nullptr);
    EXPECT_EQ(g_pMemPool->m_npart, 40) << "mission id 0 takes the default pool";

    // A null name unloads and reports success.
    EXPECT_TRUE(mission()->LoadMission(nullptr));
    EXPECT_FALSE(mission()->HasLoaded());
    EXPECT_FALSE(mission()->IsValid());

    mps::Bytes v20;
    ASSERT_TRUE(mps::Corrupt(mps::Drive(), "version", v20));
    mps::Bytes cut;
    ASSERT_TRUE(mps::Corrupt(mps::Drive(), "property-past-block", cut));
    PutMissions({{"v20.mps", v20}, {"cut.mps", cut}});
    EXPECT_FALSE(mission()->LoadMission("absent.mps"));
    const unsigned used = totalUsed; // after the archive's directory has been read
    EXPECT_FALSE(mission()->LoadMission("v20.mps"));
    EXPECT_EQ(totalUsed, used) << "a refused version allocates nothing";
    // A structural fault is found when the read completes: nothing stays allocated.
    ASSERT_TRUE(mission()->LoadMission("cut.mps"));
    // Each pass moves the pending read on; the mission stops being valid when the fault is found.
    // The limit of 1000 keeps a load that never settles from hanging the test.
    for (int n = 0; n < 1000 && mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
    EXPECT_FALSE(mission()->HasLoaded());
    EXPECT_FALSE(mission()->IsValid());
    EXPECT_STREQ(mission()->GetLoadRefusal(), "a property record runs past the end of the file");
    EXPECT_EQ(totalUsed, used);
}

TEST_F(MissionTest, TheAccessorsFindEachSection) {
    mps::Mission m = mps::Everything();
    // Three car entries, the middle one without an image, so that a lookup by index can be told
    // from one that counts only the cars with images.
    m.npcs = {{9, van::Write(van::CanonicalCar())}, {0, {}}, {5, van::Write(van::CanonicalCar())}};
    m.settings.missionId = 9;
    m.settings.type = 1;
    // The pool record for id 9 starts its counts with 7 and ends them with 0; these are the values
    // read back below as m_npart and m_nshad96. Id 9 must match the mission id set above for the
    // record to be chosen.
    WriteArchive({{"stunts\\test.mps", mps::Write(m)},
                  {"Media\\MemPool.mpf", mpf::WriteMpf({{9, 1, {7, 3, 1, 1, 1, 1, 1, 0}}})}});
    ASSERT_TRUE(mission()->LoadMission("test.mps"));
    // LoadMission only starts the read. The loop ends on success, on a refusal or after 1000
    // passes, and the assertion after it tells success from the other two.
    for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
    ASSERT_TRUE(mission()->HasLoaded());
    EXPECT_EQ(mission()->GetNPCVehicleType(2), 5);
    // The id packs the index above the low byte and the type with bit 0x80 below it: (2 << 8) +
    // 0x80 + 5 = 512 + 128 + 5 = 645.
    EXPECT_EQ(mission()->GetNPCVehicleID(2), 645);
    EXPECT_EQ(mission()->GetNPCVehicleType(3), -1);
    EXPECT_EQ(mission()->GetNPCVehicleType(-1), -1);
    ASSERT_NE(mission()->GetNonPlayerCar(645), nullptr);
    const auto* npc = reinterpret_cast<const VEHICLE*>(mission()->GetNonPlayerCar(645));
    // The handed out pointer is to the vehicle body, so the image's identifier is found by
    // stepping back over the 16 bytes in front of it.
    const u8* image = reinterpret_cast<const u8*>(npc) - 16;
    EXPECT_EQ(std::memcmp(image, "VAN*", 4), 0) << "the third car's body, 16 bytes into its image";
    EXPECT_GE(npc->parts.guest(), hw::ToGuest(npc)) << "relocated by the vehicle loader";
    EXPECT_EQ(garage.Get(645, nullptr), npc) << "the garage hands out the mission's car";
    EXPECT_EQ(mission()->GetNonPlayerCar(mission()->GetNPCVehicleID(1)), nullptr) << "no image";
    // Index 3 lies past the three cars, so the id finds nothing.
    EXPECT_EQ(mission()->GetNonPlayerCar(3 << 8), nullptr);
    ASSERT_NE(mission()->GetTrailerClip(7), nullptr);
    EXPECT_EQ(mission()->GetTrailerClip(7)->nLogic, 1);
    EXPECT_EQ(mission()->GetTrailerClip(8), nullptr);
    ASSERT_NE(mission()->GetActorSet(0), nullptr);
    EXPECT_EQ(mission()->GetActorSet(0)->nActors, 2);
    EXPECT_EQ(mission()->GetActorSet(1), nullptr);
    EXPECT_EQ(mission()->GetTrailerInfo().nSlots, 1);
    EXPECT_EQ(mission()->GetTrailerInfo().pClipIDs[0], 7);
    ASSERT_NE(g_pMemPool, nullptr);
    EXPECT_EQ(g_pMemPool->m_npart, 7) << "sized by the pool file's record for mission 9";
    EXPECT_EQ(g_pMemPool->m_nshad96, 0);
    // Unloading also clears g_pMemPool, and afterwards the accessors answer with -1 instead of
    // reading the released block.
    mission()->Unload();
    EXPECT_EQ(g_pMemPool, nullptr);
    EXPECT_EQ(mission()->GetNPCVehicleType(0), -1);
    EXPECT_EQ(mission()->GetStartNode(), -1);
}

TEST_F(MissionTest, ActorsAndNodesAreMadeByClassIdOnceEach) {
    ASSERT_TRUE(Load(mps::Drive()));
    mission()->Initialize(1);
    const HOBJECT car = mission()->ResolveInstance(0);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(mission()->GetPlayer(), car) << "class 2 is the player's car";
    EXPECT_STREQ(GetClassName(car), "Car");
    EXPECT_EQ(mission()->GetStartNode(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NE(mission()->ResolveNode(i), nullptr) << i;
    EXPECT_EQ(mission()->HandleToActorRef(car), 0);
    EXPECT_EQ(mission()->HandleToActorRef(nullptr), -1);
    // A valid handle is not enough: a node's handle is no actor reference, so it gives -1 just as
    // null does.
    EXPECT_EQ(mission()->HandleToActorRef(mission()->ResolveNode(0)), -1);
    // Nothing is made twice: a second pass returns the handles already in the slots.
    mission()->CreateAllActors();
    mission()->CreateAllNodes();
    EXPECT_EQ(mission()->ResolveInstance(0), car);
    EXPECT_EQ(mission()->m_nActors, 1);
    // The start node is enabled at game frame 50 exactly.
    mission()->Begin();
    const HOBJECT start = mission()->ResolveNode(0);
    // Runs one frame past 50 to see that the node stays enabled after the frame that enables it.
    for (u32 f = 0; f <= 51; ++f) {
        CBase::m_uGameFrame = f;
        mission()->OnUpdate();
        EXPECT_EQ(IsLogicNodeEnabled(start) != 0, f >= 50) << "frame " << f;
    }
    // Reset deletes everything and clears the slots.
    mission()->Reset();
    EXPECT_EQ(mission()->ResolveInstance(0), nullptr);
    EXPECT_EQ(mission()->GetPlayer(), nullptr);
    EXPECT_EQ(mission()->GetStartNode(), -1);
}

TEST_F(MissionTest, BeginHandsEveryObjectItsPropertiesThenTheInitialUpdate) {
    ASSERT_TRUE(Load(mps::Drive()));
    mission()->Initialize(1);
    // Emptied after Initialize, so that the counts below cover only the messages sent by Begin.
    Heards().clear();
    mission()->Begin();
    int reads = 0, initial = 0;
    // Each comparison adds 1 when it holds and 0 when it does not, which counts both messages in
    // one pass.
    for (const Heard& h : Heards()) reads += h.id == MSG_READPROPERTIES, initial += h.id == MSG_INITIALUPDATE;
    EXPECT_EQ(reads, 4) << "one car and three nodes";
    EXPECT_GE(initial, 4);
    EXPECT_EQ(mission()->GetTimeLimit(), 60u);
}

// The stunt's distances reach the renderer when it starts: zero fields take the defaults, and
// the draw distance bounds the shadow and pedestrian distances.
TEST_F(MissionTest, InitializeHandsTheStuntsDistancesToTheRenderer) {
    // Each row gives the four stored distances and the four the renderer should receive. In the
    // last row a draw distance of 40 cuts both the shadow distance of 300 and the pedestrian
    // distance of 60 down to 40; in the first the default of 6500 is the bound, so pedestrians
    // keep their 100.
    struct Case {
        const char* what;
        float lod, draw;
        int16_t shadow, pedestrian;
        float wantLod, wantDraw, wantShadow, wantPedestrian;
    } cases[] = {
        {"all zero: the defaults", 0, 0, 0, 0, 1.0f, 6500.0f, 6500.0f, 100.0f},
        {"each its own", 2.5f, 900.0f, 300, 60, 2.5f, 900.0f, 300.0f, 60.0f},
        {"a short draw distance lowers the others", 1.0f, 40.0f, 300, 60, 1.0f, 40.0f, 40.0f, 40.0f},
    };
    for (const Case& c : cases) {
        mps::Mission m = mps::Drive();
        m.settings.lodDistance = c.lod;
        m.settings.drawDistance = c.draw;
        m.settings.shadowDistance = c.shadow;
        m.settings.pedestrianDistance = c.pedestrian;
        ASSERT_TRUE(Load(m)) << c.what;
        // No case expects -1, so a distance that Initialize fails to write cannot pass on a value
        // left by the case before.
        measureScale_g = drawDistance_g = shadowDrawDistance_g = pedDrawDistance_g = -1.0f;
        mission()->Initialize(1);
        EXPECT_EQ(measureScale_g, c.wantLod) << c.what;
        EXPECT_EQ(drawDistance_g, c.wantDraw) << c.what;
        EXPECT_EQ(shadowDrawDistance_g, c.wantShadow) << c.what;
        EXPECT_EQ(pedDrawDistance_g, c.wantPedestrian) << c.what;
        mission()->Unload();
    }
    // These distances are globals outside the mission, so fixed values are written here rather
    // than leaving the last case's 40 to later tests.
    measureScale_g = 1.0f;
    drawDistance_g = 6500.0f;
    shadowDrawDistance_g = pedDrawDistance_g = 100.0f;
}

// Ends the stunt once each way and counts the updates until OnUpdate returns true. The state
// parameter is 0 for success and the negated reason for failure, so StuntFailed(4) leaves -4
// stored as a DWORD.
TEST_F(MissionTest, TheEndDelayRuns151UpdatesAfterSuccessAnd201AfterFailure) {
    struct Case {
        bool success;
        int updates;
        DWORD param;
    };
    for (const Case c : {Case{true, 151, 0}, Case{false, 201, static_cast<DWORD>(-4)}}) {
        SCOPED_TRACE(c.success ? "success" : "failure");
        ASSERT_TRUE(Load(mps::Drive()));
        mission()->Initialize(1);
        mission()->Begin();
        CBase::m_uGameFrame = 100;
        // Drops what Initialize and Begin sent, leaving only the messages that ending the stunt
        // causes.
        Heards().clear();
        if (c.success)
            mission()->StuntComplete(0, 0);
        else
            mission()->StuntFailed(4);
        // Message 66 went to every object with the outcome; the nodes are off; the first call wins.
        int over = 0;
        for (const Heard& h : Heards())
            if (h.id == MSG_STUNTOVER) {
                ++over;
                EXPECT_EQ(h.param, c.success ? 1u : 0u);
            }
        // One car and three nodes make at least four receivers.
        EXPECT_GE(over, 4);
        // Both late calls must change nothing: the outcome, the pending state and the parameter
        // checked below still belong to the first call.
        mission()->StuntFailed(3);
        mission()->StuntComplete(0, 0);
        EXPECT_EQ(mission()->IsSuccess() != 0, c.success);
        EXPECT_EQ(gs_dwPendingGameState, CMission::STATE_SCORING);
        EXPECT_EQ(gs_dwStateParam, c.param);
        // n counts the updates that return false, and the one that returns true ends the loop
        // uncounted. Hence n + 1: 150 false updates and a final true one give 151 after a success.
        int n = 0;
        while (!mission()->OnUpdate() && n < 1000) ++n;
        EXPECT_EQ(n + 1, c.updates);
        EXPECT_TRUE(mission()->IsStuntOver());
        mission()->Unload();
    }
}

TEST_F(MissionTest, LeftAloneTheStuntFailsOnTimeWithPrompt15) {
    mps::Mission m = mps::Drive();
    m.settings.timeLimit = 1;
    ASSERT_TRUE(Load(m));
    mission()->Initialize(1);
    mission()->Begin();
    int n = 0;
    // The frame is advanced before each update, so n is also the number of frames passed. A limit
    // of 1 runs out after 50 of them; the bound of 500 stops the loop if the failure never comes.
    while (!mission()->IsComplete() && n < 500) {
        CBase::IncreaseGameFrame();
        mission()->OnUpdate();
        ++n;
    }
    EXPECT_EQ(n, 50) << "the first update on which the remaining time is 0";
    // The end status keeps the failure reason as it is, here 3, while the state parameter below
    // carries it negated.
    EXPECT_EQ(mission()->GetEndStatus(), 3u);
    EXPECT_EQ(PromptsStarted(), (Prompts{1, 15})) << "one director prompt, sample 15 of the general bank";
    EXPECT_EQ(gs_dwPendingGameState, CMission::STATE_SCORING);
    EXPECT_EQ(gs_dwStateParam, static_cast<DWORD>(-3));
}

// Each row fails a stunt at a chosen frame with a chosen earlier value in m_iLastPromptR, then
// checks the prompt and the value kept.
TEST_F(MissionTest, FailurePromptsFollowTheReasonAndTheStoredFrame) {
    struct Case {
        u32 frame;
        int lastR;
        unsigned reason;
        int prompt; // -1: none
        int storedR;
    };
    // Where a prompt plays, the value kept is the frame's last decimal digit: 1234 keeps 4 and 0
    // keeps 0. Reasons 11 and 12 play nothing and keep the old 2 although the frame is 3. Reasons
    // 1 and 2 give prompts 14 and 15 at frame 0, but 11 and 12 at frames 1232 and 1236, so the
    // reason alone does not settle the prompt.
    const Case cases[] = {
        {0, 0, 1, 14, 0},     {0, 0, 2, 15, 0},  {0, 0, 3, 15, 0},  {0, 0, 4, 16, 0},  {0, 0, 7, 16, 0},
        {0, 0, 5, 18, 0},     {0, 0, 6, 17, 0},  {0, 0, 8, 9, 0},   {0, 0, 9, 10, 0},  {0, 0, 13, 19, 0},
        {3, 2, 11, -1, 2},    {3, 2, 12, -1, 2}, {1234, 0, 0, 12, 4}, {1237, 0, 10, 13, 7}, {1231, 0, 14, 11, 1},
        {1232, 5, 1, 11, 2},  {1236, 6, 2, 12, 6},
    };
    // Reason 1 is ignored while this lock is off, and two rows of the table need it to count as a
    // failure.
    userOptions.m_bWrongWayLock = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " reason " << c.reason);
        ASSERT_TRUE(Load(mps::Drive()));
        mission()->Initialize(1);
        // Set after Initialize and before the failure, so that StuntFailed meets exactly the row's
        // value.
        mission()->m_iLastPromptR = c.lastR;
        CBase::m_uGameFrame = c.frame;
        mission()->StuntFailed(c.reason);
        EXPECT_EQ(PromptsStarted(), (c.prompt < 0 ? Prompts{} : Prompts{1, c.prompt}));
        EXPECT_EQ(mission()->m_iLastPromptR, c.storedR);
        mission()->Unload();
    }
}

TEST_F(MissionTest, FailuresThatAreIgnored) {
    ASSERT_TRUE(Load(mps::Drive()));
    mission()->Initialize(1);
    mission()->StuntFailed(1);
    EXPECT_FALSE(mission()->IsComplete()) << "wrong way without the lock";
    // With 0 the run is a replay: the failure still completes the stunt, but nothing outside the
    // mission is asked to react.
    mission()->Initialize(0);
    mission()->StuntFailed(2);
    EXPECT_TRUE(mission()->IsComplete());
    EXPECT_EQ(gs_dwPendingGameState, 0u) << "a replay requests no scoring";
    EXPECT_EQ(PromptsStarted(), Prompts{}) << "and plays no prompt";
}

TEST_F(MissionTest, GoingTheWrongWayFailsUnderThePlayersLock) {
    ASSERT_TRUE(Load(mps::Drive()));
    // A new player's options have the lock on.
    userOptions = InitialUserOptions();
    mission()->Initialize(1);
    mission()->StuntFailed(1);
    EXPECT_TRUE(mission()->IsComplete());
    EXPECT_EQ(mission()->GetEndStatus(), 1u);
    EXPECT_EQ(gs_dwStateParam, static_cast<DWORD>(-1));
    // Switched off in the options, the same failure is ignored.
    userOptions.m_bWrongWayLock = 0;
    // Initializing again clears the earlier failure. Without it IsComplete would still be true
    // from the first call, whatever the option says.
    mission()->Initialize(1);
    mission()->StuntFailed(1);
    EXPECT_FALSE(mission()->IsComplete());
}

// Fires each kind of notification at nodes with known wires and checks which nodes heard which
// message, in order.
TEST_F(MissionTest, WiresCarrySuccessFailureAndMessages) {
    mps::Mission m = mps::EmptyCareer();
    m.nodes.resize(8);
    for (size_t i = 0; i < m.nodes.size(); ++i) m.nodes[i].classId = 1, m.nodes[i].key = {static_cast<uint32_t>(i + 1), 0};
    // A wire is a kind and a target node. Success sends through both of these, enabling node 4 and
    // disabling node 7; failure uses only the kind 5 wire, which enables node 4 again.
    m.nodes[0].wires = {{5, 4}, {2, 7}};
    // The three kind 11 wires carry the specific messages, to nodes 2, 3 and 6; the kind 1 wire
    // between them must be passed over, both when sending and when counting for a random pick.
    m.nodes[1].wires = {{11, 2}, {1, 5}, {11, 3}, {11, 6}};
    // Wires that name no node load, and reach nothing.
    m.nodes[2].wires = {{1, 99}, {11, 8}, {11, 3}};
    ASSERT_TRUE(Load(m)) << mission()->GetLoadRefusal();
    mission()->Initialize(1);
    // The handles are kept by node index, so that a heard message can be turned back into the
    // number its wire names.
    HOBJECT n[8];
    for (int i = 0; i < 8; ++i) n[i] = mission()->ResolveNode(i);
    struct Case {
        const char* what;
        std::function<void()> fire;
        std::vector<std::pair<int, DWORD>> expected;
    };
    // The random picks fit the number modulo the count of kind 11 wires, counted back from the
    // last one. With targets 2, 3 and 6, 4 % 3 = 1 is one before the last, node 3, and 0 is the
    // last, node 6. With targets 8 and 3, 1 is the wire to 8. Only nodes 0 to 7 exist, so nothing
    // is sent, and no other wire is tried.
    const Case cases[] = {
        {"success", [&] { mission()->NotifyNodeSuccess(n[0], 0); }, {{4, MSG_ENABLE}, {7, MSG_DISABLE}}},
        {"failure", [&] { mission()->NotifyNodeFailure(n[0], 0); }, {{4, MSG_ENABLE}}},
        {"specific", [&] { mission()->NotifyNodeSpecific(n[1], 300); }, {{2, 300}, {3, 300}, {6, 300}}},
        {"random 4 of 3", [&] { mission()->NotifyRandomNodeSpecific(n[1], 301, 4); }, {{3, 301}}},
        {"random 0 of 3", [&] { mission()->NotifyRandomNodeSpecific(n[1], 302, 0); }, {{6, 302}}},
        {"a node without wires", [&] { mission()->NotifyNodeSuccess(n[5], 0); }, {}},
        {"success through a wire to no node", [&] { mission()->NotifyNodeSuccess(n[2], 0); }, {}},
        {"specific past the nodes", [&] { mission()->NotifyNodeSpecific(n[2], 303); }, {{3, 303}}},
        {"random onto a wire to no node", [&] { mission()->NotifyRandomNodeSpecific(n[2], 304, 1); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heards().clear();
        c.fire();
        std::vector<std::pair<int, DWORD>> got;
        // Messages to objects other than the eight nodes are left out. The rest keep their order,
        // and the comparison below depends on it.
        for (const Heard& h : Heards())
            for (int i = 0; i < 8; ++i)
                if (h.h == n[i]) got.emplace_back(i, h.id);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(MissionTest, ArenaRecordsComeFromTheirDataWords) {
    mps::Mission m = mps::EmptyCareer();
    auto words = [](std::vector<int32_t> w) {
        props::ByteWriter b;
        for (int32_t x : w) b.I32(x);
        return b.bytes();
    };
    auto toy = [&](std::vector<int32_t> w) {
        mps::Instance i;
        i.classId = 1;
        i.creation = words(w);
        return i;
    };
    // The words are geometry, toy type and prop, and the type chooses the record: {12, 4, 0} fills
    // toy 4 with geometry 12. Types 50 and -1 name no record, and the last instance has too few
    // words. The 5s around the bad types would show up in toy 5 if the wrong word were taken as
    // the type.
    m.instances = {toy({-1, 3, 77}), toy({12, 4, 0}), toy({5, 50, 5}), toy({5, -1, 5}), toy({9, 6})};
    mps::Instance car;
    car.classId = 19;
    car.creation = {0x80 | 106, 7, 0, 0}; // the arena's third toy car, vehicle 106, is table entry 7
    m.instances.push_back(car);
    ASSERT_TRUE(Load(m));
    // Clears any entry an earlier mission left for vehicle 106, so that the 7 found below can come
    // only from this one. It is cleared again afterwards because the table is not part of the
    // mission.
    saSetMissionTableIdForVehicleId(106, -1);
    mission()->Initialize(1);
    EXPECT_EQ(CMission::GetArenaToy(3).iToyType, 3);
    EXPECT_EQ(CMission::GetArenaToy(3).iProp, 77);
    EXPECT_EQ(CMission::GetArenaToy(3).iGeometry, -1);
    EXPECT_EQ(CMission::GetArenaToy(4).iGeometry, 12);
    EXPECT_EQ(CMission::GetArenaToy(6).iToyType, -1) << "two words are not enough";
    EXPECT_EQ(CMission::GetArenaToy(5).iToyType, -1);
    EXPECT_EQ(saGetExportVehicleForExportModelId(ESAMV_car3), 7);
    saSetMissionTableIdForVehicleId(106, -1);
    EXPECT_EQ(mission()->ResolveInstance(0), nullptr) << "no class, no handle";
}

TEST_F(MissionTest, StreamsAreMadeOnFirstUse) {
    mps::Mission m = mps::Drive();
    // These follow the mission's own stream 0, so they are streams 1 to 3 and index 4 is the first
    // one past the end.
    m.streams.push_back(mps::Stream{-1, 2, {9, 9}, {}});
    m.streams.push_back(mps::Stream{-1, 3, {8, 8}, mps::DiscRecording(4, "none%d.rec")});
    m.streams.push_back(mps::Stream{-1, 3, {7, 7}, mps::DiscRecording(2, "bad%s.rec")});
    ASSERT_TRUE(Load(m));
    mission()->Initialize(1);
    EXPECT_TRUE(mission()->InputsActive()) << "no stream made yet";
    const HOBJECT car = mission()->GetPlayer();
    IInputStream* pads = mission()->ResolveInputStream(0, car);
    ASSERT_NE(pads, nullptr);
    EXPECT_EQ(mission()->ResolveInputStream(0, car), pads) << "made once";
    EXPECT_EQ(mission()->GetPlayerInput(), pads);
    EXPECT_NE(dynamic_cast<CParkedInputStream*>(mission()->ResolveInputStream(1, car)), nullptr);
    // Recordings that are not on the disc, or whose names are no integer format: parked.
    EXPECT_NE(dynamic_cast<CParkedInputStream*>(mission()->ResolveInputStream(2, car)), nullptr);
    EXPECT_NE(dynamic_cast<CParkedInputStream*>(mission()->ResolveInputStream(3, car)), nullptr);
    EXPECT_EQ(mission()->ResolveInputStream(4, car), nullptr);
    EXPECT_EQ(mission()->ResolveInputStream(-1, car), nullptr);
    // The lookup by key returns the mission's stream record, not a made stream: key 9,9 belongs to
    // the type 2 stream added above.
    EXPECT_EQ(mission()->InputFromObjectKey(9, 9)->eStreamType, 2);
    EXPECT_EQ(mission()->InputFromObjectKey(1, 2), nullptr);
    mission()->DestroyInputStreams();
    // A pad stream still held would be returned here. With no car passed, none is made in its
    // place.
    EXPECT_EQ(mission()->ResolveInputStream(0), nullptr);
}

// Shows that allocation only moves forward through m_Actors: releasing a record marks it with a
// model index of -1 but does not offer it again, and only Reset goes back to the first.
TEST_F(MissionTest, RecordsAreHandedOutInOrderAndNotReused) {
    mission()->Reset();
    _tagOBJECT* first = mission()->AllocateActor();
    ASSERT_EQ(first, &mission()->m_Actors[0]);
    mission()->ReleaseActor(first);
    EXPECT_EQ(first->iModelIndex, -1);
    EXPECT_EQ(mission()->AllocateActor(), &mission()->m_Actors[1]) << "a released record waits for Reset";
    // Starts at 2 because records 0 and 1 are already handed out; after this loop the array is
    // used up and the next request gets null.
    for (int i = 2; i < CMission::MAX_ACTORS; ++i) ASSERT_NE(mission()->AllocateActor(), nullptr);
    EXPECT_EQ(mission()->AllocateActor(), nullptr);
    mission()->Reset();
    EXPECT_EQ(mission()->AllocateActor(), &mission()->m_Actors[0]);
    mission()->Reset();
}

TEST_F(MissionTest, TextsQueueTenAFrameAndTheDamageBarHasItsWidths) {
    mission()->Reset();
    // Eleven texts for ten places: the last is dropped, not written over an earlier one. The
    // position 999, 999 does not survive, as the queue places the lines itself, at x 50 and 16
    // apart from y 70 to 214.
    for (int i = 0; i < 11; ++i) mission()->AddString(999, 999, i);
    ASSERT_EQ(mission()->GetQueuedStringCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(mission()->GetQueuedString(i).x, 50);
        EXPECT_EQ(mission()->GetQueuedString(i).y, 70 + 16 * i);
        EXPECT_EQ(mission()->GetQueuedString(i).iString, i);
    }
    // The widths fit 24 + 77 * damage cut to a whole number, with damage held between 0 and 1: 0.5
    // gives 62.5 and so 62, 0.7 gives 77.9 and so 77, and 5.0 is treated as 1.0, giving 101.
    const std::pair<float, int> widths[] = {{0.5f, 62}, {0.7f, 77}, {0.0f, 24}, {1.0f, 101}, {5.0f, 101}, {-1.0f, 24}};
    for (auto [damage, width] : widths) EXPECT_EQ(CMission::DamageBarWidth(damage), width) << damage;
}

TEST_F(MissionTest, EveryClassNameOfBothTablesIsRegistered) {
    // Counting the names keeps the loop from passing on tables that have lost entries, since an id
    // without a name is simply skipped.
    int named = 0;
    for (int id = 0; id < 64; ++id) {
        if (const char* name = CMission::GetObjectClassName(id)) {
            EXPECT_NE(FindClassInfo(name), nullptr) << name;
            ++named;
        }
        if (const char* name = CMission::GetLogicClassName(id)) {
            EXPECT_NE(FindClassInfo(name), nullptr) << name;
            ++named;
        }
    }
    EXPECT_EQ(named, 26 + 51);
    // Gaps in the tables answer null, so code that creates an object by class id has to expect no
    // name.
    for (int id : {0, 14, 25, 1, 19, 31}) EXPECT_EQ(CMission::GetObjectClassName(id), nullptr) << id;
    for (int id : {0, 5, 12, 15, 28, 56}) EXPECT_EQ(CMission::GetLogicClassName(id), nullptr) << id;
    EXPECT_STREQ(CMission::GetObjectClassName(17), "Car");
    EXPECT_STREQ(CMission::GetLogicClassName(55), "CConverterNode");
}

} // namespace
} // namespace kvtest

namespace kvtest {

// Step 9 of the load: the stunt's own cars come from the garage, unless the player picks the car.
TEST_F(MissionTest, ThePlayersCarsAreHeldFromTheGarageWhileTheMissionIsLoaded) {
    // The four rows separate the two reasons for holding no car: an arena mission does not take it
    // although the file is there, and a career mission cannot because the file is missing.
    struct Case {
        int type;
        bool fileOnDisc;
        int usage; // of vehicle 0 while the mission is loaded
    } cases[] = {{EMS_MT_Career, true, 1}, {EMS_MT_ArenaGame, true, 0}, {EMS_MT_ArenaEditor, true, 0},
                 {EMS_MT_Career, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        mps::Mission m = mps::EmptyCareer();
        m.settings.type = c.type;
        // Vehicle 0 is listed twice on purpose: each entry takes its own hold on the car, so a
        // usage of 2 is expected, and unloading has to give back both before the car is freed.
        m.playerVehicles = {0, 0};
        std::vector<kvarchive::Entry> entries{{"stunts\\cars.mps", mps::Write(m)}};
        if (c.fileOnDisc) entries.push_back({"vehicles\\000\\Model001.van", van::Write(van::CanonicalCar())});
        WriteArchive(entries);
        ASSERT_TRUE(mission()->LoadMission("cars.mps"));
        for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
        ASSERT_TRUE(mission()->HasLoaded()) << "a car that does not load does not stop the mission";
        EXPECT_EQ(garage.GetUsage(0), 2 * c.usage) << "once per entry of the table";
        EXPECT_EQ(garage.IsLoaded(0), c.usage != 0);
        mission()->Unload();
        EXPECT_EQ(garage.GetUsage(0), 0);
        EXPECT_FALSE(garage.IsLoaded(0)) << "freed with the mission";
    }
}

} // namespace kvtest
