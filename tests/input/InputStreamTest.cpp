// Input streams and pad recordings: quantisation, start-up of a stream, commands, the cassette
// running full, "CRDP" files written and read back (held against the tools' own writer), damaged
// recordings, and the non-player and parked variants.
#include "PadFixture.h"

#include <cstring>
#include <functional>

#include "Mission/BaseObject.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "System/InputStream.h"
#include "System/MemoryStream.h"
#include "System/NPCInputStream.h"
#include "System/ParkedInputStream.h"
#include "System/System.h"
#include "hw/memory.h"
#include "crdp/CrdpWriter.h"

// A car that notes the messages its input stream sends.
class CInputProbe : public CBaseObject {
    DECLARE_CREATECLASS(CInputProbe)
public:
    // The car is created by class name and known to the tests as a handle, so its log and its
    // answer are static.
    static inline std::vector<std::pair<DWORD, DWORD>> s_Log;
    static inline DWORD s_dwEnabledAnswer = 0;
    DWORD MessageHandler(_tagMESSAGE* m) override {
        // Message ids from 161 up are the ones the input streams send. Lower ids, such as those of
        // object creation, would clutter the log.
        if (m->dwMessageID >= 161) s_Log.push_back({m->dwMessageID, m->dwParam});
        // The answer decides whether the car becomes the chase car, so a test can set it.
        if (m->dwMessageID == MSG_INPUT_ENABLED) return s_dwEnabledAnswer;
        return CBaseObject::MessageHandler(m);
    }
};
IMPLEMENT_CREATECLASS(CInputProbe, "CBaseObject", 0)

namespace {

using namespace hw::pad;
using kvtest::Held;

class Streams : public kvtest::PadTest {
protected:
    void SetUp() override {
        PadTest::SetUp();
        CInputProbe::s_Log.clear();
        CInputProbe::s_dwEnabledAnswer = 0;
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        m_hCar = g_pSystem->CreateActor("CInputProbe", &cs);
        ASSERT_NE(m_hCar, nullptr);
        // Cleared a second time, in case creating the car logged something.
        CInputProbe::s_Log.clear();
        // The mission is shared by the tests, so the fields the streams read or write are put into
        // a known state.
        CMission* m = CMission::GetInstance();
        m->m_hPlayer = nullptr;
        m->m_hChaseCar = nullptr;
        m->m_bReplayOutOfMemory = 0;
        m->m_nInputStreams = 0;
        m->m_pInputStreams = nullptr;
        m->m_bRecording = 1;
    }
    void TearDown() override {
        CMission* m = CMission::GetInstance();
        // The table may be a local array of a test that has already returned, so the pointer to it
        // must be gone before anything else uses the mission.
        m->m_nInputStreams = 0;
        m->m_pInputStreams = nullptr;
        m->m_hPlayer = nullptr;
        g_pSystem->DeleteObject(m_hCar);
        CMission::GetInstance()->Reset();
        PadTest::TearDown();
    }
    // Replays on, at once.
    static void ReplaysOn() {
        EnableReplays(1);
        UpdateReplays();
    }
    // Runs one game frame of the pad service over the mission's streams.
    void GameFrame(const PadInput& in) {
        SetPortInput(0, in);
        GetInput()->FrameUpdate();
        CBase::IncreaseGameFrame();
    }
    std::vector<u8> Written(IInputStream* p, bool snapshot = false) {
        CMemoryStream ms;
        EXPECT_TRUE(ms.Open(MEMSTREAM_DATA, 64 * 1024));
        EXPECT_TRUE(snapshot ? p->WriteSnapshot(&ms) : p->Write(&ms));
        // The buffer is larger than any recording. The position after writing tells how many bytes
        // belong to the file.
        return std::vector<u8>(ms.GetRawBuffer(), ms.GetRawBuffer() + ms.GetPosition());
    }
    // The constructor reads the whole recording, since the memory stream ends with this function.
    // The caller holds the one reference and has to release it.
    CInputStream* Load(std::vector<u8>& bytes) {
        CMemoryStream ms;
        ms.Open(bytes.data(), static_cast<unsigned>(bytes.size()));
        return new CInputStream(PST_PAD1, 0, &ms);
    }
    HOBJECT m_hCar = nullptr;
};

TEST(Quantise, ScansAreRewrittenToWhatAReplayGives) {
    struct Case {
        const char* name;
        void (*set)(_tagJOYPADSCAN&);
        void (*check)(const _tagJOYPADSCAN&);
    } cases[] = {
        {"left X 0.5 becomes 64",
         [](_tagJOYPADSCAN& s) { s.fAnalogueLeftX = 0.5f; },
         [](const _tagJOYPADSCAN& s) { EXPECT_EQ(s.fAnalogueLeftX, 64 / 127.0f); }},
        {"full left stays -1 ... almost",
         [](_tagJOYPADSCAN& s) { s.fAnalogueLeftX = -1.0f; },
         [](const _tagJOYPADSCAN& s) { EXPECT_EQ(s.fAnalogueLeftX, -1.0f); }},
        {"right Y keeps its sign",
         [](_tagJOYPADSCAN& s) { s.fAnalogueRightY = -0.25f; },
         [](const _tagJOYPADSCAN& s) { EXPECT_EQ(s.fAnalogueRightY, -32 / 127.0f); }},
        {"L1 32 is released, R1 33 pressed",
         [](_tagJOYPADSCAN& s) { s.iL1 = 32, s.iR1 = 33, s.iTriangle = 200, s.iCircle = 1; },
         [](const _tagJOYPADSCAN& s) {
             // The threshold lies between 32 and 33. Buttons kept as a single bit replay as 0 or
             // 255, whatever the pressure was.
             EXPECT_EQ(s.iL1, 0);
             EXPECT_EQ(s.iR1, 255);
             EXPECT_EQ(s.iTriangle, 255);
             EXPECT_EQ(s.iCircle, 0);
         }},
        {"left vertical, right horizontal, L2, R2, up, down, select, start are not recorded",
         [](_tagJOYPADSCAN& s) {
             s.fAnalogueLeftY = 0.9f, s.fAnalogueRightX = 0.4f, s.iL2 = 200, s.iR2 = 9, s.iUp = 3, s.iDown = 4;
             s.bSelect = s.bStart = 1;
         },
         [](const _tagJOYPADSCAN& s) {
             // Comparing the whole scan with a cleared one also catches an unrecorded control that
             // is written to the wrong field.
             _tagJOYPADSCAN zero{};
             EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
         }},
        {"pressures of left, right, cross and square pass as they are",
         [](_tagJOYPADSCAN& s) { s.iLeft = 17, s.iRight = 250, s.iCross = 1, s.iSquare = 128; },
         [](const _tagJOYPADSCAN& s) {
             EXPECT_EQ(s.iLeft, 17);
             EXPECT_EQ(s.iRight, 250);
             EXPECT_EQ(s.iCross, 1);
             EXPECT_EQ(s.iSquare, 128);
         }},
    };
    kvtest::EnsureHeap();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CJoypadCassette k;
        ASSERT_TRUE(k.Initialize(4, 128));
        _tagJOYPADSCAN live{}, replayed{};
        c.set(live);
        // Record rewrites the scan it is given to the quantised values. The car therefore drives
        // on the same numbers live as in a replay. For example, 0.5 * 127 = 63.5 is stored as 64,
        // and -0.25 * 127 = -31.75 as -32.
        k.Record(&live);
        c.check(live);
        // Playback has to start from the front, where the frame just recorded lies.
        k.Rewind();
        k.Replay(&replayed);
        c.check(replayed);
        EXPECT_EQ(std::memcmp(&live, &replayed, sizeof live), 0);
    }
}

TEST_F(Streams, StartsOnTheFirstEvenFrameAfterCommandOneAndHoldsCircleUntilThen) {
    BringUp(Model::DualShock2);
    ReplaysOn();
    CInputStream* s = new CInputStream(PST_PAD1, 1, nullptr);
    s->SetOwner(m_hCar);
    CInputProbe::s_dwEnabledAnswer = 1;
    // Command 1 arrives on an odd frame, so the stream has to wait. Frame 6 is the first on which
    // it may start.
    CBase::m_uGameFrame = 5;
    s->OnCommand(1);
    EXPECT_EQ(CMission::GetInstance()->m_hChaseCar, m_hCar) << "a non-zero answer to 161 makes it the chase car";
    s->Update();
    _tagJOYPADSCAN scan;
    s->GetPadData(&scan, 0);
    // Until the stream is active the car is given a fully pressed circle instead of the live pad.
    EXPECT_EQ(scan.iCircle, 255);
    EXPECT_FALSE(s->m_uFlags & CInputStream::ISF_ACTIVE);
    CBase::m_uGameFrame = 6;
    SetPortInput(0, Held({{kCross, 77}}));
    // Fetches the new pad state before the stream's update, which would otherwise record the state
    // from before cross was pressed.
    g_IGamepad->Update();
    s->Update();
    EXPECT_TRUE(s->m_uFlags & CInputStream::ISF_ACTIVE);
    s->GetPadData(&scan, 0);
    EXPECT_EQ(scan.iCircle, 0);
    EXPECT_EQ(scan.iCross, 77);
    s->GetPadData(&scan, 1);
    EXPECT_EQ(scan.iCircle, 255) << "the previous frame's scan";
    // The enabled message goes out with the command, the started message with the first active
    // frame. Each is sent once.
    EXPECT_EQ(CInputProbe::s_Log,
              (std::vector<std::pair<DWORD, DWORD>>{{MSG_INPUT_ENABLED, 0}, {MSG_INPUT_STARTED, 0}}));
    // A count of 0 means the last reference is gone, so s must not be used after this.
    EXPECT_EQ(s->Release(), 0u);
}

TEST_F(Streams, CommandsAndTheHoldScan) {
    BringUp(Model::DualShock2, Held({{kCross, 90}}));
    ReplaysOn();
    CInputStream* s = new CInputStream(PST_PAD1, 1, nullptr);
    s->SetOwner(m_hCar);
    struct Case {
        int command;
        u32 set, cleared;
    } cases[] = {{7, CInputStream::ISF_ACTIVE, 0},  {5, CInputStream::ISF_HOLD, 0}, {6, 0, CInputStream::ISF_HOLD},
                 {9, CInputStream::ISF_MUTE, 0},    {8, 0, CInputStream::ISF_MUTE}, {2, 0, CInputStream::ISF_ACTIVE},
                 {10, 0, 0},                         {0, 0, 0}};
    for (const Case& c : cases) {
        // The flags carry over from case to case. Comparing against the value before the command
        // shows that it left the other bits alone. Commands 10 and 0 change nothing.
        u32 before = s->m_uFlags;
        EXPECT_EQ(s->OnCommand(c.command), 0u);
        EXPECT_EQ(s->m_uFlags, (before | c.set) & ~c.cleared) << c.command;
    }
    s->OnCommand(3);
    s->OnCommand(4);
    // Commands 3 and 4 are passed on to the car as messages. The log also proves that the flag
    // commands above sent none.
    EXPECT_EQ(CInputProbe::s_Log, (std::vector<std::pair<DWORD, DWORD>>{{MSG_INPUT_COMMAND3, 0}, {MSG_INPUT_COMMAND4, 0}}));

    _tagJOYPADSCAN scan;
    // Unlike command 1, this activates the stream at once, without waiting for an even frame.
    s->OnCommand(7);
    s->OnCommand(5);
    Frame(Held({{kCross, 90}}));
    s->Update();
    s->GetPadData(&scan, 0);
    // While the hold flag is set, a fixed scan replaces the live one, so the pressed cross does
    // not get through.
    EXPECT_EQ(scan.iTriangle, 242);
    EXPECT_EQ(scan.iCircle, 241);
    EXPECT_EQ(scan.iSquare, 255);
    EXPECT_EQ(scan.iCross, 0);
    // Hold is cleared before mute is set, so the 0 checked next is due to the mute alone.
    s->OnCommand(6);
    s->OnCommand(9);
    s->Update();
    s->GetPadData(&scan, 0);
    EXPECT_EQ(scan.iCross, 0) << "muted";
    s->OnCommand(8);
    s->Update();
    s->GetPadData(&scan, 0);
    EXPECT_EQ(scan.iCross, 90);
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u);
}

TEST_F(Streams, ReplaySwitchOffGivesAClearedScan) {
    BringUp(Model::DualShock2, Held({{kCross, 90}}));
    // ReplaysOn is deliberately not called in this test. The stream is active and the pad pressed,
    // yet the scan stays empty.
    CInputStream* s = new CInputStream(PST_PAD1, 1, nullptr);
    s->OnCommand(7);
    s->Update();
    _tagJOYPADSCAN scan;
    s->GetPadData(&scan, 0);
    EXPECT_EQ(scan.iCross, 0);
    // The frame must not reach the cassette either, or a later replay would contain it.
    EXPECT_EQ(s->m_Cassette.m_pCassetteStreams[0]->write.nRecordedValues, 0);
    s->Release();
}

TEST_F(Streams, FullCassetteStopsRecordingButTheCarKeepsLiveControl) {
    BringUp(Model::DualShock2);
    ReplaysOn();
    CInputStream* s = new CInputStream(PST_PAD1, 1, nullptr);
    s->SetOwner(m_hCar);
    CMission::GetInstance()->m_hPlayer = m_hCar;
    s->OnCommand(7);
    int frames = 0;
    // Every recorded byte changes every frame: the worst case for the coder.
    while (!s->m_Cassette.m_bAtEnd && frames < 10000) {
        // Alternating two values per control leaves the coder no runs, so it writes literal
        // phrases of 257 bytes for 255 values. The library has 224 blocks of 124 data bytes,
        // shared by seven streams: 32 blocks or 3968 bytes each, enough for about 3937 frames.
        // That is where the bounds 3800 and 4000 come from.
        PadInput in = Held({{kLeft, u8(frames % 2 ? 10 : 20)},
                            {kRight, u8(frames % 2 ? 30 : 40)},
                            {kCross, u8(frames % 2 ? 50 : 60)},
                            {kSquare, u8(frames % 2 ? 70 : 80)},
                            {kTriangle, u8(frames % 2 ? 255 : 0)}});
        in.lx = frames % 2 ? 0 : 255;
        in.ry = frames % 2 ? 255 : 0;
        Frame(in);
        s->Update();
        ++frames;
    }
    EXPECT_GT(frames, 3800);
    EXPECT_LT(frames, 4000);
    // Running full does not raise the mission's flag by itself. The next update, which has a frame
    // it cannot record, does.
    EXPECT_FALSE(CMission::GetInstance()->m_bReplayOutOfMemory);
    Frame(Held({{kSquare, 99}}));
    s->Update();
    EXPECT_TRUE(CMission::GetInstance()->m_bReplayOutOfMemory);
    _tagJOYPADSCAN scan;
    s->GetPadData(&scan, 0);
    // The scan still follows the pad, so the player does not lose control when the recording ends.
    EXPECT_EQ(scan.iSquare, 99);
    EXPECT_FALSE(s->HasFinished()) << "a recording stream never finishes";

    // What was recorded stays playable and writes a whole file.
    std::vector<u8> file = Written(s);
    CInputStream* r = Load(file);
    int played = 0;
    // A loaded recording does not start by itself here, so it is activated before the first
    // update.
    r->OnCommand(7);
    while (!r->HasFinished() && played < 10000) {
        r->Update();
        ++played;
    }
    // In the last frame some streams may still have taken their byte before one was refused. Such
    // a partial frame has to be left out for the seven streams to stay in step.
    EXPECT_EQ(played, frames - 1) << "the frame that found the library full is not whole";
    r->Release();
    s->Release();
}

// Records the scans of a short script of pad input, frame by frame through the mission's stream
// table, and returns the recording stream and the scans the car saw.
struct Session {
    CInputStream* stream;
    std::vector<_tagJOYPADSCAN> seen;
};

TEST_F(Streams, ScriptedRecordingWritesWhatTheToolsWriteAndReplaysFrameForFrame) {
    ScriptError e;
    // The relative times resolve to pad frames 82, 85, 125 and 325. R2 is held although it is not
    // recorded, and L1 at 32 and R1 at 33 sit on either side of the button threshold.
    ASSERT_TRUE(LoadScriptText("0 1 plug dualshock2\n"
                               "70 1 hold cross r2=200 lx=-100 ry=-50\n"
                               "+12 1 hold triangle=40 left=30\n"
                               "+3 1 release cross\n"
                               "+40 1 hold lx=90 square=120 l1=32 r1=33\n"
                               "+200 1 release all\n",
                               e));
    // The set-up uses up 60 pad frames, so turn f of the loop below sees script frame 60 + f. The
    // final release at 325 is turn 265, still inside the 300.
    ASSERT_TRUE(g_IDevice->Initialise(1, true));
    ReplaysOn();
    // The car has to be in place before the recording starts, because the file carries its start
    // position.
    SetObjectPosition(m_hCar, MAv3(1.0f, 2.0f, 3.0f));
    CInputStream* s = new CInputStream(PST_PAD1, 1, nullptr);
    // The mission's stream record holds the stream's guest address, as a loaded mission block does.
    _tagINPUT_STREAM table[1] = {};
    table[0].pStream = hw::ToGuest(s);
    CMission::GetInstance()->m_pInputStreams = table;
    CMission::GetInstance()->m_nInputStreams = 1;
    s->SetOwner(m_hCar);
    s->OnCommand(1);
    std::vector<_tagJOYPADSCAN> seen;
    std::vector<kvcrdp::Frame> frames;
    CBase::m_uGameFrame = 0;
    for (int f = 0; f < 300; ++f) {
        // The pad service updates the streams in the mission's table, so the stream is not updated
        // by hand here. A second update would record the frame twice.
        GetInput()->FrameUpdate();
        CBase::IncreaseGameFrame();
        _tagJOYPADSCAN scan;
        s->GetPadData(&scan, 0);
        if (!(s->m_uFlags & CInputStream::ISF_ACTIVE)) continue;
        seen.push_back(scan);
        // The scan is already quantised, so the tools' quantiser has to arrive at the same bytes
        // the recorder stored.
        kvcrdp::Scan q;
        q.leftX = scan.fAnalogueLeftX, q.rightY = scan.fAnalogueRightY;
        q.left = scan.iLeft, q.right = scan.iRight, q.cross = scan.iCross, q.square = scan.iSquare;
        q.triangle = scan.iTriangle, q.circle = scan.iCircle, q.l1 = scan.iL1, q.r1 = scan.iR1;
        frames.push_back(kvcrdp::Quantise(q));
    }
    // Takes the local table out of use before the replay, so the pad service cannot touch the
    // recording stream again.
    CMission::GetInstance()->m_nInputStreams = 0;
    ASSERT_EQ(seen.size(), 300u) << "started at frame 0, an even frame";
    // Pad frame 75 (the device's set-up took 60): ry -50 is up, positive here; through the dead
    // zone 0.23828125, recorded as 30.
    EXPECT_EQ(seen[15].iCross, 255);
    EXPECT_EQ(seen[15].fAnalogueRightY, 30 / 127.0f);
    EXPECT_EQ(seen[30].iCross, 0);

    std::vector<u8> file = Written(s);
    kvcrdp::Recording rec;
    // The stream is active while it is written, yet the file carries the record bit alone.
    rec.flags = CInputStream::ISF_RECORD;
    // Copies the start position with its fourth component, 16 bytes in all, since the file stores
    // all four.
    std::memcpy(rec.position.data(), &s->m_vectCarStart, 16);
    EXPECT_EQ(rec.position[0], 1.0f);
    rec.frames = frames;
    const std::vector<u8> tools = kvcrdp::Write(rec);
    // Sizes first, so the byte loop cannot run past the shorter one and its message can name the
    // first byte that differs.
    ASSERT_EQ(file.size(), tools.size());
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_EQ(file[i], tools[i]) << "the game's recorder and the tools' writer differ at byte " << i;

    // Read back: the same scans, frame for frame, and the car placed at the start.
    SetObjectPosition(m_hCar, MAv3(0.0f, 0.0f, 0.0f));
    CInputStream* r = Load(file);
    EXPECT_EQ(r->m_uFlags, u32(CInputStream::ISF_REPLAY));
    r->SetOwner(m_hCar);
    EXPECT_EQ(GetObjectPosition(m_hCar).x(), 1.0f);
    r->OnCommand(7);
    for (size_t f = 0; f < seen.size(); ++f) {
        // Asked before each update: the replay may not finish until the last recorded frame has
        // been played.
        EXPECT_FALSE(r->HasFinished()) << f;
        r->Update();
        _tagJOYPADSCAN scan;
        r->GetPadData(&scan, 0);
        ASSERT_EQ(std::memcmp(&scan, &seen[f], sizeof scan), 0) << "frame " << f;
    }
    EXPECT_TRUE(r->HasFinished());
    r->Update();
    _tagJOYPADSCAN scan;
    r->GetPadData(&scan, 0);
    EXPECT_EQ(scan.iCross, 0) << "past its end a replay gives a cleared scan";
    EXPECT_FALSE(r->IsActive()) << "finished, and not the player's car";
    // A replay that has run out still counts as active for the player's car.
    CMission::GetInstance()->m_hPlayer = m_hCar;
    EXPECT_TRUE(r->IsActive());
    r->Release();
    s->Release();
}

TEST_F(Streams, StoredFlagsAreTakenOnlyFromVersionThree) {
    kvcrdp::Recording rec;
    // One frame with a different value in every byte is enough to have something to play.
    rec.frames = {kvcrdp::Frame{1, 2, 3, 4, 5, 6, 7}};
    struct Case {
        u32 version, flags, expected;
    } cases[] = {
        {3, 0x45, 0x46},           // record bit dropped, replay bit added
        {3, 0x21, 0x02},           // snapshot bit dropped
        {2, 0x44, 0x02},           // other versions keep the construction flags
        {4, 0x44, 0x02},
    };
    for (const Case& c : cases) {
        rec.version = c.version;
        rec.flags = c.flags;
        std::vector<u8> file = kvcrdp::Write(rec);
        CInputStream* r = Load(file);
        // In the first case 0x45 loses bit 0x01 and gains 0x02, which gives 0x46. Bits 0x40 and
        // 0x04 pass through.
        EXPECT_EQ(r->m_uFlags, c.expected) << c.version << " " << c.flags;
        EXPECT_FALSE(r->HasFinished()) << "the cassette was read all the same";
        r->Release();
    }
}

TEST_F(Streams, DamagedRecordingsPlayNothingAndFinishAtOnce) {
    kvcrdp::Recording rec;
    // Two of the bytes change in every frame, so their streams need more than one block and the
    // library contains real links.
    for (int f = 0; f < 200; ++f) rec.frames.push_back(kvcrdp::Frame{u8(f), 0, 0, u8(f * 3), 0, 0, 1});
    kvcrdp::Coded coded;
    const std::vector<u8> good = kvcrdp::Write(rec, &coded);
    const size_t lib = kvcrdp::kLibraryOffset;
    struct Case {
        const char* name;
        std::function<void(std::vector<u8>&)> damage;
    } cases[] = {
        {"bad JC tag", [&](std::vector<u8>& f) { f[lib + 1] = 'Q'; }},
        {"stream checksum: byte 12 changed",
         [&](std::vector<u8>& f) { f[kvcrdp::StreamOffset(rec, coded.usedBlocks, 3) + 12] ^= 1; }},
        {"300 blocks in a library of 224",
         [&](std::vector<u8>& f) {
             // 300 is 0x012C, stored as 0x01 and 0x2C.
             f[lib + 8] = 300 >> 8;
             f[lib + 9] = 300 & 0xFF;
             // The file grows to the full size that 300 blocks and seven stream records would
             // take, and the sums are renewed. The block count is then the one thing left to
             // refuse.
             f.resize(lib + 16 + 300 * 128 + 7 * 16, 0);
             kvcrdp::FixChecksums(f, rec, 300);
         }},
        {"a link past the used blocks",
         [&](std::vector<u8>& f) {
             // A high byte of 1 makes the link at least 256, beyond even the 224 blocks of the
             // library.
             f[lib + 16 + 2] = 0x01; // block 0's next = 0x01xx
             kvcrdp::FixChecksums(f, rec, coded.usedBlocks);
         }},
        {"cut short", [&](std::vector<u8>& f) { f.resize(f.size() > 5 ? f.size() - 5 : 0); }},
        {"only a header", [&](std::vector<u8>& f) { f.resize(50); }},
    };
    BringUp(Model::DualShock2);
    ReplaysOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> file = good;
        c.damage(file);
        CInputStream* r = Load(file);
        // A refused recording is finished as soon as it is constructed, before any command or
        // update.
        EXPECT_TRUE(r->HasFinished());
        // Activating it must not help: the update has nothing to play and gives a cleared scan.
        r->OnCommand(7);
        r->Update();
        _tagJOYPADSCAN scan;
        r->GetPadData(&scan, 0);
        _tagJOYPADSCAN zero{};
        EXPECT_EQ(std::memcmp(&scan, &zero, sizeof scan), 0);
        r->Release();
    }
    // The control: without damage the same bytes load, so the refusals above come from the
    // changes.
    std::vector<u8> file = good;
    CInputStream* r = Load(file);
    EXPECT_FALSE(r->HasFinished()) << "the undamaged file plays";
    r->Release();
}

TEST_F(Streams, SnapshotRecordsAlongsideAndWritesItsOwnRecording) {
    BringUp(Model::DualShock2, Held({{kSquare, 200}}));
    ReplaysOn();
    CInputStream* s = new CInputStream(PST_PAD1, 1, nullptr);
    s->SetOwner(m_hCar);
    s->OnCommand(7);
    CMemoryStream none;
    none.Open(MEMSTREAM_DATA, 16);
    EXPECT_FALSE(s->WriteSnapshot(&none)) << "no snapshot running";
    // The move comes before the snapshot begins, because the snapshot stores the car's position at
    // that moment as its own start.
    SetObjectPosition(m_hCar, MAv3(5.0f, 0.0f, 0.0f));
    s->OnSnapshotBegin();
    // The flags the stream had when the snapshot began are kept apart and go into the snapshot's
    // file.
    EXPECT_EQ(s->m_uFlagSnapshot, u32(CInputStream::ISF_RECORD | CInputStream::ISF_ACTIVE));
    for (int f = 0; f < 10; ++f) {
        Frame(Held({{kSquare, 200}}));
        s->Update();
    }
    // Has to be written before OnSnapshotEnd, which gives up the second cassette.
    std::vector<u8> file = Written(s, true);
    CInputStream* r = Load(file);
    EXPECT_EQ(r->m_vectCarStart.x(), 5.0f);
    // The active bit was stored with the snapshot, so unlike an ordinary recording it plays
    // without command 7.
    EXPECT_EQ(r->m_uFlags, u32(CInputStream::ISF_ACTIVE | CInputStream::ISF_REPLAY));
    int n = 0;
    while (!r->HasFinished()) {
        r->Update();
        _tagJOYPADSCAN scan;
        r->GetPadData(&scan, 0);
        EXPECT_EQ(scan.iSquare, 200);
        ++n;
    }
    // The snapshot holds the ten frames since it began and nothing from before.
    EXPECT_EQ(n, 10);
    s->OnSnapshotEnd();
    EXPECT_FALSE(s->m_uFlags & CInputStream::ISF_SNAPSHOT);
    EXPECT_FALSE(s->m_TrailerCassette.m_bInitialized);
    // Built without the record argument, so it has no recording to write.
    EXPECT_FALSE(CInputStream(PST_PAD1, 0, nullptr).Write(&none)) << "only a recording stream writes";
    r->Release();
    s->Release();
}

TEST_F(Streams, NonPlayerAndParkedCars) {
    BringUp(Model::DualShock2);
    CNPCInputStream* npc = new CNPCInputStream(PST_PAD1, 0, nullptr);
    npc->m_Cassette.m_bAtEnd = 1; // a stream with nothing to play is not active
    npc->SetOwner(m_hCar);
    EXPECT_EQ(CInputProbe::s_Log, (std::vector<std::pair<DWORD, DWORD>>{{MSG_INPUT_NPCIDLE, 0}}));
    // A non-player stream does not report an end, even with its cassette marked as run out.
    EXPECT_FALSE(npc->HasFinished());
    EXPECT_EQ(npc->GetTrailerInputType(), IST_PadRecordedData);
    npc->OnCommand(2);
    _tagJOYPADSCAN scan;
    npc->GetPadData(&scan, 0);
    // After command 2 the car is given the same pressed circle as a player's car that has not
    // started.
    EXPECT_EQ(scan.iCircle, 255);
    npc->OnSnapshotBegin();
    // The trailer type was recorded pad data before. With the stream stopped when the snapshot
    // begins, the car is entered as parked and WriteSnapshot has nothing to write.
    EXPECT_EQ(npc->GetTrailerInputType(), IST_Parked);
    EXPECT_FALSE(npc->m_uFlags & CInputStream::ISF_SNAPSHOT) << "a parked car records nothing";
    CMemoryStream ms;
    ms.Open(MEMSTREAM_DATA, 64);
    EXPECT_FALSE(npc->WriteSnapshot(&ms));
    npc->Release();

    // The log is static and still holds the message from the non-player stream.
    CInputProbe::s_Log.clear();
    CParkedInputStream* parked = new CParkedInputStream(PST_PAD1, 0, nullptr);
    parked->SetOwner(m_hCar);
    EXPECT_EQ(CInputProbe::s_Log, (std::vector<std::pair<DWORD, DWORD>>{{MSG_INPUT_PARK, 1}}));
    EXPECT_FALSE(parked->IsActive());
    EXPECT_EQ(parked->GetTrailerInputType(), IST_Parked);
    parked->Update();
    parked->GetPadData(&scan, 0);
    // Updating a parked stream changes nothing for the car: circle stays fully pressed, whatever
    // the pad does.
    EXPECT_EQ(scan.iCircle, 255);
    parked->OnSnapshotBegin();
    // No second cassette is set up for a parked car, so a snapshot costs it no recording memory.
    EXPECT_FALSE(parked->m_TrailerCassette.m_bInitialized);
    parked->Release();
}

} // namespace
