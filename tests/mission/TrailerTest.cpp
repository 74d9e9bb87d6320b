// Trailer clips: a clip recorded from a live stunt through the clip store, its "TRAL"/"SNAP"
// bytes, the store's merge and refusals, and the clip played back in the trailer mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Mission/ObjectApi.h"
#include "Mission/ObjectSnapshot.h"
#include "Mission/ObjectWorld.h"
#include "Mission/Trailer.h"
#include "MissionFixture.h"
#include "System/InputStream.h"
#include "snap/SnapWriter.h"

namespace kvtest {
namespace {

using kvsnap::Bytes;

u32 Word(const Bytes& b, size_t at) {
    u32 v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}
std::string Tag(const Bytes& b, size_t at) { return at + 4 <= b.size() ? std::string(b.begin() + at, b.begin() + at + 4) : ""; }

CTrailer& Store() { return GetTrailerStore(); }

bool HeardBy(HOBJECT h, DWORD id) {
    for (const Heard& x : Heards())
        if (x.h == h && x.id == id) return true;
    return false;
}

// The canonical trailer fixture: two cars (keys 1,1 and 1,2), a volume outside the clip (1,3); a
// start node (256,1) and a complete node (3,3). Clip 1 is both cars and the start node; the trailer
// has one slot, clip 1. Played as a career stunt, it records clips of its own.
mps::Mission ClipMission(int type) {
    mps::Mission m = mps::TrailerFixture();
    m.settings.type = type;
    return m;
}

Bytes Saved(CTrailer& store) {
    CTrailer none;
    Bytes out(store.GetTrailerLength(none));
    CMemoryStream mem;
    mem.Open(out.data(), static_cast<unsigned>(out.size()));
    if (!store.Save(&mem, none)) out.clear();
    return out;
}

bool LoadInto(CTrailer& store, Bytes bytes) {
    CMemoryStream mem;
    mem.Open(bytes.data(), static_cast<unsigned>(bytes.size()));
    return store.Load(&mem);
}

std::vector<int> ClipIds(const Bytes& trailer) {
    std::vector<int> ids;
    for (size_t at = 16; at + 16 <= trailer.size(); at += 16 + Word(trailer, at + 8)) ids.push_back(static_cast<int>(Word(trailer, at + 12)));
    return ids;
}

class Trailer : public MissionTest {
protected:
    void TearDown() override {
        Store().Flush();
        MissionTest::TearDown();
    }

    // Plays the clip mission live, with the first car moved to (5, 6, 7) and marked with object
    // flag 8, and records clip 1 from game frame 60 to 72; returns the saved trailer.
    Bytes RecordClip() {
        EXPECT_TRUE(Load(ClipMission(EMS_MT_Career)));
        mission()->Initialize(1);
        mission()->Begin();
        const HOBJECT car = mission()->ResolveInstance(0);
        EXPECT_NE(mission()->ResolveInputStream(0, car), nullptr);
        EXPECT_NE(mission()->ResolveInputStream(1, mission()->ResolveInstance(1)), nullptr);
        SetObjectPosition(car, MAv3(5.0f, 6.0f, 7.0f));
        AddObjectFlags(car, 8);
        CBase::m_uGameFrame = 60;
        mission()->BeginTrailerClip(mission()->ResolveNode(0), 1, 2.5f, 1.0f);
        for (; CBase::m_uGameFrame <= 72; ++CBase::m_uGameFrame) {
            if (CBase::m_uGameFrame == 70) mission()->EndTrailerClip();
            mission()->InternalUpdate();
            mission()->UpdateInputStreams();
        }
        return Saved(Store());
    }
};

TEST_F(Trailer, AClipBeginsOnTheNextOddFrameAndEndsOnOne) {
    ASSERT_TRUE(Load(ClipMission(EMS_MT_Career)));
    mission()->Initialize(1);
    mission()->Begin();
    struct Case {
        u32 frame;
        float t1, t2;
        u32 minEnd, maxEnd, begunAt;
    };
    // The end frames are whole frames of t1 and t1 + t2 seconds; the clip starts on the first odd
    // frame whatever the times.
    const Case cases[] = {{60, 2.5f, 1.0f, 185, 235, 61}, {61, 0.0f, 0.0f, 61, 61, 61}, {100, 0.019f, 0.03f, 100, 101, 101}};
    for (const Case& c : cases) {
        Store().Flush();
        Heards().clear();
        CBase::m_uGameFrame = c.frame;
        mission()->BeginTrailerClip(mission()->ResolveNode(0), 1, c.t1, c.t2);
        EXPECT_EQ(mission()->m_uMinTrailerFrame, c.minEnd) << c.frame;
        EXPECT_EQ(mission()->m_uMaxTrailerFrame, c.maxEnd) << c.frame;
        for (u32 f = c.frame; f <= c.begunAt; ++f) {
            CBase::m_uGameFrame = f;
            EXPECT_EQ(Store().GetActiveSnapshot(), -1) << "begun before frame " << f;
            mission()->InternalUpdate();
        }
        EXPECT_EQ(Store().GetActiveSnapshot(), 0) << c.frame;
        const auto heard322 = [&] {
            const std::vector<DWORD> heard = MessagesTo(mission()->ResolveNode(0));
            return std::count(heard.begin(), heard.end(), 322u);
        };
        EXPECT_EQ(heard322(), 0) << "the start node hears nothing while its clip records";
        mission()->EndTrailerClip();
        CBase::m_uGameFrame = c.begunAt + 1;
        mission()->InternalUpdate();
        EXPECT_EQ(Store().GetActiveSnapshot(), 0) << "an even frame ends nothing";
        CBase::m_uGameFrame = c.begunAt + 2;
        mission()->InternalUpdate();
        EXPECT_EQ(Store().GetActiveSnapshot(), -1);
        EXPECT_EQ(heard322(), 1) << "the start node hears that its clip is done";
        EXPECT_EQ(Store().GetSnapshotCount(), 1);
        EXPECT_EQ(mission()->m_iPendingTrailerClip, -1);
    }
    // A trailer mission records nothing.
    mission()->SetMissionTypeForTests(EMS_MT_Trailer);
    Store().Flush();
    mission()->BeginTrailerClip(nullptr, 1, 0, 0);
    CBase::m_uGameFrame = 201;
    mission()->InternalUpdate();
    EXPECT_EQ(Store().GetActiveSnapshot(), -1);
    mission()->SetMissionTypeForTests(EMS_MT_Career);
}

// A clip no end node ends is done when its window closes, on the first odd frame from its latest
// end frame; an end asked for sooner ends it sooner. A clip asked for on the frame another ends
// keeps its own window. Whichever way it ends, the clip is kept and its start node hears it.
TEST_F(Trailer, AClipEndsAtItsEndNodeOrWhenItsWindowCloses) {
    ASSERT_TRUE(Load(ClipMission(EMS_MT_Career)));
    mission()->Initialize(1);
    mission()->Begin();
    struct Case {
        const char* what;
        float t1, t2;
        u32 endAskedAt; // 0: never
        bool nextAskedWithTheEnd;
        u32 endedAt;
    };
    // Asked for at frame 60, recording from 61.
    const Case cases[] = {
        {"the window closes on an odd frame, 60 + 25 + 12", 0.5f, 0.25f, 0, false, 97},
        {"the window closes on an even frame, 60 + 50 + 100", 1.0f, 2.0f, 0, false, 211},
        {"an end node before the window closes", 1.0f, 2.0f, 90, false, 91},
        {"an end node after the latest end frame, 60 + 12 + 12", 0.25f, 0.25f, 200, false, 85},
        {"an empty window", 0.0f, 0.0f, 0, false, 63},
        {"the next clip asked for with the end", 1.0f, 2.0f, 90, true, 91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store().Flush();
        Heards().clear();
        CBase::m_uGameFrame = 60;
        mission()->BeginTrailerClip(mission()->ResolveNode(0), 1, c.t1, c.t2);
        u32 endedAt = 0;
        for (u32 f = 61; f <= 400 && !endedAt; ++f) {
            CBase::m_uGameFrame = f;
            if (f == c.endAskedAt) {
                mission()->EndTrailerClip();
                if (c.nextAskedWithTheEnd) mission()->BeginTrailerClip(mission()->ResolveNode(0), 1, 1.0f, 2.0f);
            }
            mission()->InternalUpdate();
            if (f > 61 && Store().GetSnapshotCount() == 1) endedAt = f;
        }
        EXPECT_EQ(endedAt, c.endedAt);
        const std::vector<DWORD> heard = MessagesTo(mission()->ResolveNode(0));
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 322u), 1);
        if (!c.nextAskedWithTheEnd) {
            EXPECT_EQ(Store().GetActiveSnapshot(), -1);
            continue;
        }
        // The next clip records from the same frame to its own window's close, 90 + 150.
        EXPECT_TRUE(Store().IsRecording());
        EXPECT_EQ(Store().GetMaxEndFrame(), 240u);
        for (u32 f = c.endedAt + 1; f <= 241; ++f) {
            CBase::m_uGameFrame = f;
            mission()->InternalUpdate();
            EXPECT_EQ(Store().IsRecording() != 0, f < 241) << "frame " << f;
        }
        EXPECT_EQ(Store().GetSnapshotCount(), 2);
    }
}

// The stunt ends with a clip still recording: the clip is kept, for a clip being recorded would
// stop the whole trailer's save.
TEST_F(Trailer, AClipStillRecordingWhenTheStuntIsOverIsKept) {
    ASSERT_TRUE(Load(ClipMission(EMS_MT_Career)));
    mission()->Initialize(1);
    mission()->Begin();
    CBase::m_uGameFrame = 60;
    mission()->BeginTrailerClip(mission()->ResolveNode(0), 1, 10.0f, 10.0f);
    CBase::m_uGameFrame = 61;
    mission()->InternalUpdate();
    ASSERT_TRUE(Store().IsRecording());
    CTrailer none;
    EXPECT_EQ(Store().GetTrailerLength(none), 0u) << "nothing is saved while a clip records";
    mission()->StuntComplete(0, 1);
    int n = 0;
    while (!mission()->OnUpdate() && n < 1000) {
        CBase::IncreaseGameFrame();
        ++n;
    }
    ASSERT_TRUE(mission()->IsStuntOver());
    EXPECT_FALSE(Store().IsRecording());
    EXPECT_EQ(Store().GetSnapshotCount(), 1);
    EXPECT_GT(Store().GetTrailerLength(none), 0u);
}

TEST_F(Trailer, ARecordedClipIsStoredByteExactAndWrittenAgainAfterReading) {
    const Bytes t = RecordClip();
    ASSERT_GE(t.size(), 32u);
    EXPECT_EQ(Tag(t, 0), "TRAL");
    EXPECT_EQ(Word(t, 4), 2u);
    EXPECT_EQ(Word(t, 8), t.size() - 16);
    EXPECT_EQ(Word(t, 12), 1u);
    EXPECT_EQ(Tag(t, 16), "SNAP");
    EXPECT_EQ(Word(t, 20), 5u);
    EXPECT_EQ(Word(t, 24), t.size() - 32);
    EXPECT_EQ(Word(t, 28), 1u);
    // MISC: the mission's 68 bytes, the game frame the clip began on among them.
    size_t at = 32;
    EXPECT_EQ(Tag(t, at), "MISC");
    EXPECT_EQ(Word(t, at + 4), 68u);
    EXPECT_EQ(Word(t, at + 16 + 20 + 8 + 16 + 4), 61u) << "game frame";
    at += 16 + 68;
    // OBHD: both cars, then the start node; each record its flags and the object's state.
    EXPECT_EQ(Tag(t, at), "OBHD");
    EXPECT_EQ(Word(t, at + 8), 3u);
    const size_t obhdEnd = at + 16 + Word(t, at + 4);
    at += 16;
    const u32 actorData = 4 + 4 + SNAPSHOT_ACTOR_SIZE; // flags, then the water hits and the handle's record
    struct Rec {
        const char* tag;
        u32 k0, k1, length;
    };
    for (const Rec& r : {Rec{"SOBJ", 1, 1, actorData}, Rec{"SOBJ", 1, 2, actorData}, Rec{"SNDE", 256, 1, 4 + 4 + SNAPSHOT_NODE_SIZE}}) {
        EXPECT_EQ(Tag(t, at), r.tag);
        EXPECT_EQ(Word(t, at + 4), r.length) << r.tag << r.k1;
        EXPECT_EQ(Word(t, at + 8), r.k0);
        EXPECT_EQ(Word(t, at + 12), r.k1);
        at += 16 + Word(t, at + 4);
    }
    EXPECT_EQ(at, obhdEnd);
    // INHD: the pad recording of the first car (12 frames from the clip's start), the parked car.
    EXPECT_EQ(Tag(t, at), "INHD");
    EXPECT_EQ(Word(t, at + 8), 2u);
    at += 16;
    EXPECT_EQ(Word(t, at), static_cast<u32>(IST_PadRecordedData));
    EXPECT_EQ(Word(t, at + 8), 1u);
    EXPECT_EQ(Tag(t, at + 16), "CRDP");
    at += 16 + Word(t, at + 4);
    EXPECT_EQ(Word(t, at), static_cast<u32>(IST_Parked));
    EXPECT_EQ(Word(t, at + 4), 0u);
    EXPECT_EQ(at + 16, t.size());

    // Read back and written again: the same bytes.
    CTrailer again;
    ASSERT_TRUE(LoadInto(again, t));
    EXPECT_EQ(Saved(again), t);
}

TEST_F(Trailer, GoneObjectsAndObjectsWithoutStateKeepTheRestOfTheClip) {
    ASSERT_TRUE(Load(ClipMission(EMS_MT_Career)));
    mission()->Initialize(1);
    mission()->Begin();
    // The second car is gone by the clip's start; the start node keeps no state of its own (it
    // does not answer the serialise message).
    GetObjectWorld().pHandles->DeleteObject(mission()->ResolveInstance(1));
    mission()->m_pInstanceHandles[1] = 0;
    CBase::m_uGameFrame = 61;
    mission()->BeginTrailerClip(nullptr, 1, 0, 0);
    mission()->InternalUpdate();
    mission()->EndTrailerClip();
    CBase::m_uGameFrame = 63;
    mission()->InternalUpdate();
    const Bytes t = Saved(Store());
    const size_t obhd = 32 + 16 + 68;
    ASSERT_EQ(Tag(t, obhd), "OBHD");
    EXPECT_EQ(Word(t, obhd + 8), 2u) << "no record for the car that is gone";
    const size_t node = obhd + 16 + 16 + Word(t, obhd + 16 + 4);
    EXPECT_EQ(Tag(t, node), "SNDE");
    const size_t inhd = node + 16 + Word(t, node + 4);
    EXPECT_EQ(Tag(t, inhd), "INHD") << "the input segment follows the node's record";
}

TEST_F(Trailer, TheStoreMergesKeepingTheNewClipAndNeverWritesMoreThanItLoads) {
    auto trailer = [](std::vector<int> ids, uint8_t fill) {
        std::vector<Bytes> snaps;
        for (int id : ids) snaps.push_back(kvsnap::Snapshot(id, Bytes(20, fill)));
        return kvsnap::Trailer(snaps);
    };
    auto range = [](int from, int n) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(from + i);
        return v;
    };
    struct Case {
        std::vector<int> older, newer, written;
    };
    const Case cases[] = {
        {{1, 3}, {3, 5}, {1, 3, 5}},
        {{}, {2}, {2}},
        {range(100, 10), range(0, 15), [&] {
             std::vector<int> v = range(106, 4);
             for (int id : range(0, 15)) v.push_back(id);
             return v;
         }()},
        {range(100, 19), range(0, 19), range(0, 19)},
    };
    for (const Case& c : cases) {
        CTrailer older, newer;
        ASSERT_TRUE(LoadInto(older, trailer(c.older, 0xAA)));
        ASSERT_TRUE(LoadInto(newer, trailer(c.newer, 0xBB)));
        Bytes out(newer.GetTrailerLength(older));
        CMemoryStream mem;
        mem.Open(out.data(), static_cast<unsigned>(out.size()));
        ASSERT_TRUE(newer.Save(&mem, older));
        EXPECT_EQ(mem.GetPosition(), out.size()) << "the length is what Save writes";
        EXPECT_EQ(ClipIds(out), c.written);
        EXPECT_EQ(Word(out, 12), c.written.size());
        for (size_t at = 16; at + 16 <= out.size(); at += 16 + Word(out, at + 8)) {
            const bool fromNewer = std::find(c.newer.begin(), c.newer.end(), static_cast<int>(Word(out, at + 12))) != c.newer.end();
            EXPECT_EQ(out[at + 16], fromNewer ? 0xBB : 0xAA) << "clip " << Word(out, at + 12);
        }
        CTrailer back;
        EXPECT_TRUE(LoadInto(back, out)) << "a merged trailer loads again";
    }
    // Nothing to write: a store without clips, and one whose clip is still being recorded.
    CTrailer empty, older;
    ASSERT_TRUE(LoadInto(older, trailer({1}, 0xAA)));
    EXPECT_EQ(empty.GetTrailerLength(older), 0u);
    CTrailerSnapshot never;
    CMemoryStream count;
    count.Open(MEMSTREAM_COUNT, 0);
    EXPECT_FALSE(never.Write(&count));
    EXPECT_EQ(count.GetLength(), 0u);
}

TEST_F(Trailer, SlotsAreSelectedOnlyWhenValid) {
    ASSERT_TRUE(LoadInto(Store(), kvsnap::Trailer({kvsnap::Snapshot(4, {}), kvsnap::Snapshot(9, {})})));
    EXPECT_EQ(Store().FindSnapshotFromID(9), 1);
    EXPECT_EQ(Store().FindSnapshotFromID(5), -1);
    Store().SelectSnapshot(1);
    EXPECT_EQ(Store().GetTrailerClipID(), 9);
    for (int slot : {19, 2, -2, 18}) {
        Store().SelectSnapshot(slot);
        EXPECT_EQ(Store().GetActiveSnapshot(), 1) << slot;
    }
    Store().SelectSnapshot(-1);
    EXPECT_EQ(Store().GetActiveSnapshot(), -1);
    EXPECT_EQ(Store().GetTrailerClipID(), -1);
    CTrailer copy;
    ASSERT_TRUE(copy.Copy(Store()));
    EXPECT_EQ(Saved(copy), Saved(Store()));
}

TEST_F(Trailer, DamagedStreamsAreRefusedAndWalksStopAtTheirSegment) {
    ASSERT_TRUE(Load(ClipMission(EMS_MT_Trailer)));
    struct Case {
        const char* name;
        bool loads;
        bool inputFound; // the input segment after the damage is still found
    };
    const Case cases[] = {{"ident", false, false},
                          {"version", false, false},
                          {"snap-version", false, false},
                          {"count-20", false, false},
                          {"length-past-stream", false, false},
                          {"snap-length-past-stream", false, false},
                          {"segment-past-body", true, false},
                          {"record-past-segment", true, true}};
    for (const Case& c : cases) {
        Bytes bytes;
        ASSERT_TRUE(kvsnap::Corrupt(c.name, bytes)) << c.name;
        EXPECT_EQ(mission()->ReadTrailer(nullptr), 0);
        CMemoryStream mem;
        mem.Open(bytes.data(), static_cast<unsigned>(bytes.size()));
        EXPECT_EQ(mission()->ReadTrailer(&mem), c.loads ? 1 : 0) << c.name;
        EXPECT_EQ(mission()->GetTrailerClipCount(), c.loads ? 1 : 0) << c.name << ": nothing kept of a refused trailer";
        if (!c.loads) continue;
        // The walks find nothing past the damage, and read nothing outside the snapshot.
        Store().SelectSnapshot(0);
        EXPECT_FALSE(Store().SnapshotContainsObject(1, 1)) << c.name;
        _tagINPUT_STREAM input{};
        IInputStream* p = Store().CreateTrailerInput(input, 1, 1);
        EXPECT_EQ(p != nullptr, c.inputFound) << c.name;
        if (p) p->Release();
    }
}

TEST_F(Trailer, AStoredClipPlaysInTheTrailerMission) {
    const Bytes t = RecordClip();
    ASSERT_FALSE(t.empty());
    ASSERT_TRUE(Load(ClipMission(EMS_MT_Trailer)));
    EXPECT_EQ(mission()->GetTrailerClipCount(), 0) << "loading a mission empties the store";
    Bytes copy = t;
    CMemoryStream mem;
    mem.Open(copy.data(), static_cast<unsigned>(copy.size()));
    ASSERT_TRUE(mission()->ReadTrailer(&mem));
    EXPECT_FALSE(mission()->PrepareTrailerClip(0, 1, 1)) << "the mission has one slot";
    EXPECT_FALSE(mission()->PrepareTrailerClip(0, 0, 2)) << "the store has no clip 2";
    EXPECT_EQ(mission()->GetCurrentTrailerClip(), -1);
    ASSERT_TRUE(mission()->PrepareTrailerClip(0, 0, 1));
    CBase::m_uGameFrame = 0;
    mission()->Initialize(0);
    EXPECT_FALSE(mission()->IsRecording());
    EXPECT_EQ(CBase::GetGameFrame(), 61u) << "the clip's frame, from its mission state";
    const HOBJECT car = mission()->ResolveInstance(0);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(mission()->ResolveInstance(1), nullptr);
    EXPECT_EQ(mission()->ResolveInstance(2), nullptr) << "the volume is not in the clip";
    ASSERT_NE(mission()->ResolveNode(0), nullptr);
    EXPECT_EQ(mission()->ResolveNode(1), nullptr);
    mission()->Begin();
    const MAv3 at = GetObjectPosition(car);
    EXPECT_EQ(at.x(), 5.0f);
    EXPECT_EQ(at.y(), 6.0f);
    EXPECT_EQ(at.z(), 7.0f);
    EXPECT_TRUE(GetObjectFlags(car) & 8);
    EXPECT_FALSE(HeardBy(car, 323)) << "a car with a record is not spawned afresh";
    EXPECT_TRUE(HeardBy(car, MSG_SERIALISE));
    IInputStream* pad = mission()->ResolveInputStream(0, car);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetTrailerInputType(), IST_PadRecordedData);
    IInputStream* parked = mission()->ResolveInputStream(1, mission()->ResolveInstance(1));
    ASSERT_NE(parked, nullptr);
    EXPECT_EQ(parked->GetTrailerInputType(), IST_Parked);
    // Nothing updates until the trailer is active, which every object hears.
    Heards().clear();
    EXPECT_EQ(mission()->OnUpdate(), 0);
    EXPECT_TRUE(MessagesTo(car).empty());
    mission()->ActivateTrailer(1);
    EXPECT_TRUE(mission()->IsTrailerActive());
    EXPECT_EQ(MessagesTo(car), std::vector<DWORD>{MSG_TRAILERBEGIN});
}

// A car whose pads had not started when its clip began (the clip's first frame is odd, the pads
// start on an even one) stood static at the snapshot, and its pads' start is what woke it: the
// clip's stream wakes it in the trailer on the frame the live pads started, once; a car whose pads
// were running at the clip's start is not woken again.
TEST_F(Trailer, ACarWhosePadsStartedAfterItsClipBeganIsWokenWhenTheyStarted) {
    struct Case {
        const char* what;
        u32 enableAt;
        std::vector<u32> wokenLive, wokenInTrailer; // the frames the car hears 386
    };
    const Case cases[] = {
        {"enabled on the even frame before the clip: started at once", 60, {60}, {}},
        {"enabled on the clip's first frame: started on the next", 61, {62}, {62}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heards().clear();
        const auto wokenAt = [](HOBJECT car, std::vector<u32>& frames) {
            for (DWORD id : MessagesTo(car))
                if (id == MSG_INPUT_STARTED) frames.push_back(CBase::m_uGameFrame);
            Heards().clear();
        };
        // The live run: the frames of 386 as they were heard.
        ASSERT_TRUE(Load(ClipMission(EMS_MT_Career)));
        mission()->Initialize(1);
        mission()->Begin();
        const HOBJECT liveCar = mission()->ResolveInstance(0);
        ASSERT_NE(mission()->ResolveInputStream(0, liveCar), nullptr);
        ASSERT_NE(mission()->ResolveInputStream(1, mission()->ResolveInstance(1)), nullptr);
        std::vector<u32> live;
        Heards().clear();
        CBase::m_uGameFrame = 60;
        mission()->BeginTrailerClip(mission()->ResolveNode(0), 1, 0.0f, 1.0f);
        for (; CBase::m_uGameFrame <= 72; ++CBase::m_uGameFrame) {
            if (CBase::m_uGameFrame == 70) mission()->EndTrailerClip();
            if (CBase::m_uGameFrame == c.enableAt) mission()->ResolveInputStream(0)->OnCommand(1);
            mission()->InternalUpdate();
            mission()->UpdateInputStreams();
            wokenAt(liveCar, live);
        }
        EXPECT_EQ(live, c.wokenLive);
        Bytes t = Saved(Store());
        ASSERT_FALSE(t.empty());

        // The trailer, from the clip's first frame on.
        ASSERT_TRUE(Load(ClipMission(EMS_MT_Trailer)));
        CMemoryStream mem;
        mem.Open(t.data(), static_cast<unsigned>(t.size()));
        ASSERT_TRUE(mission()->ReadTrailer(&mem));
        ASSERT_TRUE(mission()->PrepareTrailerClip(0, 0, 1));
        mission()->Initialize(0);
        mission()->Begin();
        const HOBJECT car = mission()->ResolveInstance(0);
        ASSERT_NE(mission()->ResolveInputStream(0, car), nullptr);
        mission()->ActivateTrailer(1);
        Heards().clear();
        std::vector<u32> played;
        for (CBase::m_uGameFrame = 61; CBase::m_uGameFrame <= 72; ++CBase::m_uGameFrame) {
            mission()->UpdateInputStreams();
            wokenAt(car, played);
        }
        EXPECT_EQ(played, c.wokenInTrailer);
        Store().Flush();
    }
}

TEST_F(Trailer, PlaybackSkipsAbsentObjectsAndSpawnsThoseWithoutARecord) {
    ASSERT_TRUE(Load(ClipMission(EMS_MT_Trailer)));
    kvsnap::SnapDesc d;
    d.clipId = 1;
    // An object the mission does not have, then the first car with flag 8 and no state, then the
    // start node; the second car has no record.
    d.objects = {kvsnap::ObjectRecord(false, {9, 9}, 0x8, Bytes(12, 0x55)), kvsnap::ObjectRecord(false, {1, 1}, 0x8, {}),
                 kvsnap::ObjectRecord(true, {256, 1}, 0x0, {})};
    d.inputs = {kvsnap::InputRecord(IST_Normal, {1, 1}, {}), kvsnap::InputRecord(IST_Parked, {1, 2}, {})};
    Bytes t = kvsnap::Trailer({kvsnap::Snapshot(1, kvsnap::Body(d))});
    CMemoryStream mem;
    mem.Open(t.data(), static_cast<unsigned>(t.size()));
    ASSERT_TRUE(mission()->ReadTrailer(&mem));
    ASSERT_TRUE(mission()->PrepareTrailerClip(0, 0, 1));
    mission()->Initialize(0);
    mission()->Begin();
    const HOBJECT car = mission()->ResolveInstance(0), car2 = mission()->ResolveInstance(1);
    EXPECT_TRUE(GetObjectFlags(car) & 8) << "the record after the absent object's is read";
    EXPECT_TRUE(HeardBy(car2, 323));
    EXPECT_FALSE(HeardBy(car2, MSG_SERIALISE));
    EXPECT_FALSE(HeardBy(car, 323));
    // The input records: none for a key without one or for the pads, a parked stream for type 2.
    _tagINPUT_STREAM record{};
    struct Case {
        u32 k1;
        int type; // -1: none
    };
    for (const Case& c : {Case{1, -1}, Case{2, IST_Parked}, Case{3, -1}}) {
        IInputStream* p = Store().CreateTrailerInput(record, 1, c.k1);
        EXPECT_EQ(p ? static_cast<int>(p->GetTrailerInputType()) : -1, c.type) << c.k1;
        if (p) p->Release();
    }
}

TEST_F(Trailer, TheFixturesSampleSnapshotPlaysInIt) {
    ASSERT_TRUE(Load(mps::TrailerFixture()));
    ASSERT_TRUE(mission()->IsTrailer());
    Bytes t = kvsnap::Trailer({kvsnap::Snapshot(1, kvsnap::Body(kvsnap::Sample()))});
    CMemoryStream mem;
    mem.Open(t.data(), static_cast<unsigned>(t.size()));
    ASSERT_TRUE(mission()->ReadTrailer(&mem));
    ASSERT_TRUE(mission()->PrepareTrailerClip(0, 0, 1));
    mission()->Initialize(0);
    EXPECT_EQ(CBase::GetGameFrame(), 61u);
    mission()->Begin();
    const HOBJECT car = mission()->ResolveInstance(0), car2 = mission()->ResolveInstance(1);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car2, nullptr);
    EXPECT_EQ(mission()->ResolveInstance(2), nullptr);
    EXPECT_TRUE(GetObjectFlags(car) & 8);
    IInputStream* pad = mission()->ResolveInputStream(0, car);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetTrailerInputType(), IST_PadRecordedData);
    IInputStream* parked = mission()->ResolveInputStream(1, car2);
    ASSERT_NE(parked, nullptr);
    EXPECT_EQ(parked->GetTrailerInputType(), IST_Parked);
}

TEST(TrailerInputTypes, AreNamed) {
    const std::pair<u32, const char*> names[] = {{0, "IST_Normal"},           {1, "IST_AI_Path"},
                                                 {2, "IST_Parked"},           {3, "IST_PadRecordedFromCD"},
                                                 {4, "IST_PadRecordedData"},  {5, "Unknown"},
                                                 {0xFFFFFFFFu, "Unknown"}};
    for (auto [type, name] : names) EXPECT_STREQ(CTrailerSnapshot::TrailerInputTypeToString(type), name);
}

} // namespace
} // namespace kvtest
