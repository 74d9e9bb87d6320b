// Snapshots through SerialiseIn/SerialiseOut: round trips, stored sizes, short snapshots, and the
// physics-object records with a stand-in physics library.
#include <array>
#include <cstring>

#include "Mission/ObjectApi.h"
#include "Mission/ObjectPhysics.h"
#include "Mission/ObjectSnapshot.h"
#include "ObjectFixture.h"
#include "System/MemoryStream.h"

namespace {

// Reads the count without changing it: Release returns what is left after undoing the AddRef.
// Taking the extra reference first keeps Release from dropping the last one.
unsigned RefCount(IStream& s)
{
    s.AddRef();
    return s.Release();
}

// Bytes a serialise routine moves, measured with a counting stream.
template <class F>
unsigned SizeOf(F&& routine)
{
    CMemoryStream counter;
    // Counting mode is given no buffer, so a routine can be measured before anyone knows how much
    // room it needs.
    counter.Open(MEMSTREAM_COUNT, 0);
    {
        // The inner scope ends the writer, and with it its hold on the stream, before the length
        // is read.
        SerialiseOut out(&counter);
        routine(static_cast<ISerialise&>(out));
    }
    return counter.GetLength();
}

TEST(Serialise, FieldsRoundTripAndTheStreamIsHeldWhileInUse)
{
    // This is a plain TEST without the world fixture, so it has to set up the heap itself.
    HeapInit();
    u8 buffer[64] = {};
    CMemoryStream mem;
    ASSERT_TRUE(mem.Open(buffer, sizeof(buffer)));
    u32 a = 0xDEADBEEF;
    float b = -1.5f;
    u16 c = 0x1234;
    {
        // The writer's reference lasts as long as the writer does: the count is 2 inside this
        // scope and 1 again after it.
        SerialiseOut out(&mem);
        EXPECT_EQ(RefCount(mem), 2u);
        EXPECT_TRUE(out.IsWriting());
        EXPECT_FALSE(out.IsReading());
        EXPECT_EQ(out.GetStream(), &mem);
        out.Serialise(&a, 4);
        out.Serialise(&b, 4);
        out.Serialise(&c, 2);
    }
    EXPECT_EQ(RefCount(mem), 1u);
    EXPECT_EQ(buffer[0], 0xEF); // little-endian, fields back to back
    // The third field starts at 4 + 4 = 8, and its low byte is 0x34.
    EXPECT_EQ(buffer[8], 0x34);
    // Writing left the position at 10, behind the last field, so the reader has to start from 0
    // again.
    mem.MoveTo(0);
    u32 a2 = 0;
    float b2 = 0;
    u16 c2 = 0;
    {
        SerialiseIn in(&mem);
        EXPECT_EQ(RefCount(mem), 2u);
        EXPECT_TRUE(in.IsReading());
        in.Serialise(&a2, 4);
        in.Serialise(&b2, 4);
        in.Serialise(&c2, 2);
        // If the copy took the pointer without a reference of its own, both destructors would
        // release the stream. The count of 1 after this scope shows that only one did.
        SerialiseIn copy(in); // a copy holds no stream
        EXPECT_EQ(copy.GetStream(), nullptr);
    }
    EXPECT_EQ(RefCount(mem), 1u);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(c2, c);
}

TEST_F(ObjectWorldTest, SnapshotSizes)
{
    HOBJECT node = m_pHandles->CreateLogicNode("CTestNode", 0, nullptr);
    HOBJECT actor = MakeActor();
    // The sizes are measured while this array is built. An actor's handle record takes 92 bytes,
    // and message 336 writes 4 more for the actor itself, 96 in all. A node's handle record is 4
    // bytes and its message adds 4, giving 8.
    struct Case {
        const char* what;
        unsigned size;
        unsigned expected;
    } cases[] = {
        {"node handle", SizeOf([&](ISerialise& s) { SerialiseObjectHandle(node, s); }), 4},
        {"actor handle", SizeOf([&](ISerialise& s) { SerialiseObjectHandle(actor, s); }), 4 + 4 + 64 + 16 + 4},
        {"frame counters", SizeOf([&](ISerialise& s) { CBase::SerialiseBase(s); }), 8},
        {"actor by message 336", SizeOf([&](ISerialise& s) { SendMessage(actor, 336, &s); }), 4 + 92},
        {"node by message 336", SizeOf([&](ISerialise& s) { SendMessage(node, 336, &s); }), 4 + 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.size, c.expected) << c.what;
}

TEST_F(ObjectWorldTest, ActorSnapshotRestoresAndAShortOneChangesNothing)
{
    HOBJECT h = MakeActor("CTestActor", OF_NODRAW);
    SetObjectPosition(h, MAv3(1, 2, 3));
    SendMessage(h, 224);
    SendMessage(h, 224); // water hit count 2
    u8 buffer[128] = {};
    CMemoryStream mem;
    mem.Open(buffer, sizeof(buffer));
    {
        SerialiseOut out(&mem);
        // Passed as the base pointer, the same type that the size test sends with message 336.
        EXPECT_EQ(SendMessage(h, 336, static_cast<ISerialise*>(&out)), 0u);
    }
    // Position, flags and orientation are all moved away from the stored state, so that both a
    // restore and a partial restore can be seen.
    SetObjectPosition(h, MAv3(9, 9, 9));
    SetObjectFlags(h, OF_BILLBOARD);
    PointAt(h, std::array<MAv3, 1>{MAv3(5, 0, 0)}.data());

    // The full record is 92 bytes: 91 is one byte short, and 4 is enough for its first field
    // alone. Starting at buffer + 4 skips the count.
    for (unsigned available : {91u, 4u}) { // the handle's record follows the 4-byte water count
        SCOPED_TRACE(available);
        CMemoryStream part;
        part.Open(buffer + 4, available);
        SerialiseIn in(&part);
        // A short record is refused as a whole. The fields that did fit must not be applied, so
        // position and flags still hold the values set after the snapshot.
        EXPECT_EQ(SerialiseObjectHandle(h, in), 0);
        EXPECT_EQ(GetObjectPosition(h)[0], 9.0f);
        EXPECT_EQ(GetObjectFlags(h), static_cast<u32>(OF_BILLBOARD));
    }
    mem.MoveTo(0);
    {
        SerialiseIn in(&mem);
        SendMessage(h, 336, static_cast<ISerialise*>(&in));
    }
    EXPECT_EQ(GetObjectPosition(h)[2], 3.0f);
    EXPECT_EQ(GetObjectFlags(h), static_cast<u32>(OF_NODRAW));
    // The identity value is back, which undoes the turn made by PointAt.
    EXPECT_EQ(GetObjectOrientation(h)[0][0], 1.0f);
    // Message 224 answers with the count from before its own hit: two were sent before the
    // snapshot, so this third one returns 2.
    EXPECT_EQ(SendMessage(h, 224), 2u);
}

// A stand-in physics body; the hooks treat the OBobject pointer as one of these.
struct FakeBody {
    // The Make hooks leave motion alone and note the requested type in made, so a test can tell
    // the type a body reports from the types applied to it.
    int motion = 101, hash = 0, group = 3;
    unsigned lineCheck = 1;
    MAq q;
    MAv3 p{0, 0, 0}, v{0, 0, 0}, l{0, 0, 0};
    int sleep[16] = {}; // the 64-byte sleep record
    std::vector<int> made; // motion types applied, in order
    float mass = 0;
};
// Valid only for pointers that were cast from a FakeBody to begin with, as the tests and the
// Create hook do.
FakeBody* Body(OBobject* o) { return reinterpret_cast<FakeBody*>(o); }
// Create hands out this one body and resets it each time, so a second creation overwrites the
// first.
FakeBody g_Created;

class PhysicsSnapshotTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // The hook table is shared by the whole program, so what is set here stays until TearDown
        // replaces it.
        ObjectPhysics& ph = GetObjectPhysics();
        ph.MotionType = [](OBobject* o) { return Body(o)->motion; };
        ph.HashValue = [](OBobject* o) { return Body(o)->hash; };
        ph.HashSet = [](OBobject* o, int h) { Body(o)->hash = h; };
        // The getters return pointers to the body's own fields and not copies, so a later change
        // to the body shows through them.
        ph.Orientation = [](OBobject* o) { return &Body(o)->q; };
        ph.OrientationSet = [](OBobject* o, MAq* q) { Body(o)->q = *q; };
        ph.Position = [](OBobject* o) { return &Body(o)->p; };
        ph.PositionSet = [](OBobject* o, MAv3* p) { Body(o)->p = *p; };
        ph.Velocity = [](OBobject* o) { return &Body(o)->v; };
        ph.VelocitySet = [](OBobject* o, MAv3* v) { Body(o)->v = *v; };
        ph.AngularMomentum = [](OBobject* o) { return &Body(o)->l; };
        ph.AngularMomentumSet = [](OBobject* o, MAv3* v) { Body(o)->l = *v; };
        ph.SleepStats = [](OBobject* o) { return reinterpret_cast<PHsleepStats*>(Body(o)->sleep); };
        // 64 bytes is the whole sleep array, 16 ints of 4 bytes.
        ph.SleepStatsSet = [](OBobject* o, PHsleepStats* s) { std::memcpy(Body(o)->sleep, s, 64); };
        ph.CollisionGroup = [](OBobject* o) { return Body(o)->group; };
        ph.CollisionGroupSet = [](OBobject* o, int g) { Body(o)->group = g; };
        ph.GetLineCheck = [](OBobject* o) { return Body(o)->lineCheck; };
        ph.SetLineCheck = [](OBobject* o, unsigned m) { Body(o)->lineCheck = m; };
        ph.MakeBallistic = [](OBobject* o, PHsleepStats*) { Body(o)->made.push_back(101); };
        ph.MakeStatic = [](OBobject* o, PHsleepStats*) { Body(o)->made.push_back(110); };
        ph.MakeSleeping = [](OBobject* o, PHsleepStats*) { Body(o)->made.push_back(120); };
        ph.MakeHackHeavyCar = [](OBobject* o, PHsleepStats*) { Body(o)->made.push_back(150); };
        ph.Create = [](PHcollisionModel*) { g_Created = FakeBody{}; return reinterpret_cast<OBobject*>(&g_Created); };
        ph.MassSet = [](OBobject* o, float m) { Body(o)->mass = m; };
    }
    void TearDown() override
    {
        // Puts back an empty table; otherwise these hooks, and the Kill that one test adds, would
        // carry over into the tests that follow.
        GetObjectPhysics() = ObjectPhysics{};
        ObjectWorldTest::TearDown();
    }
};

TEST_F(PhysicsSnapshotTest, BodiesRoundTripAndTakeTheirMotionTypeBack)
{
    // On restore the stored motion type is applied through its Make hook, exactly once. Type 140
    // has no hook called for it: the rest of the body is still restored and made stays empty.
    struct Case {
        int motion;
        std::vector<int> made;
    } cases[] = {{101, {101}}, {110, {110}}, {120, {120}}, {150, {150}}, {140, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        FakeBody src;
        src.motion = c.motion;
        src.hash = 77;
        src.p = MAv3(1, 2, 3);
        src.v = MAv3(4, 5, 6);
        src.q = MAq(0, 0, 0.6f, 0.8f);
        // The last int of the sleep record, so finding it again shows that all 64 bytes were
        // carried.
        src.sleep[15] = 9;
        u8 buffer[256] = {};
        CMemoryStream mem;
        mem.Open(buffer, sizeof(buffer));
        {
            SerialiseOut out(&mem);
            EXPECT_TRUE(SerialisePhysicsObject(out, reinterpret_cast<OBobject*>(&src)));
        }
        EXPECT_EQ(mem.GetPosition(), unsigned{SNAPSHOT_PHYSICS_SIZE});
        EXPECT_EQ(SNAPSHOT_PHYSICS_SIZE, 136u);

        // Group 5 and line check 0 differ from the source's 3 and 1, so a value carried over by
        // mistake would be visible.
        FakeBody dst;
        dst.group = 5;
        dst.lineCheck = 0;
        mem.MoveTo(0);
        SerialiseIn in(&mem);
        EXPECT_TRUE(SerialisePhysicsObject(in, reinterpret_cast<OBobject*>(&dst)));
        EXPECT_EQ(dst.hash, 77);
        EXPECT_EQ(dst.p[1], 2.0f);
        EXPECT_EQ(dst.v[2], 6.0f);
        EXPECT_EQ(dst.q.m_Quaternion[3], 0.8f);
        EXPECT_EQ(dst.sleep[15], 9);
        EXPECT_EQ(dst.made, c.made);
        EXPECT_EQ(dst.group, 5); // group and line check are not stored: the body keeps its own
        EXPECT_EQ(dst.lineCheck, 0u);
    }
}

TEST_F(PhysicsSnapshotTest, OptionalBodiesCarryAnExistenceFlag)
{
    OBobject* none = nullptr;
    // An absent body costs only the 4-byte flag; a present one adds its 136-byte record, 140 in
    // all.
    EXPECT_EQ(SizeOf([&](ISerialise& s) { SerialisePhysicsObject2(s, &none, 1, nullptr, nullptr); }), 4u);
    FakeBody body;
    OBobject* some = reinterpret_cast<OBobject*>(&body);
    EXPECT_EQ(SizeOf([&](ISerialise& s) { SerialisePhysicsObject2(s, &some, 1, nullptr, nullptr); }), 4u + 136u);

    // Stands for a collision model only by not being null; the Create hook does not look at it.
    auto model = reinterpret_cast<PHcollisionModel*>(&body);
    // An absent body is a success that creates nothing, unlike a flag of 7 or a stream of 2 bytes,
    // which fail. The present case is the flag 1, then motion type 110 and hash 5 as the record's
    // first two words, filled with zeros to 4 + 136 = 140 bytes.
    struct Case {
        const char* what;
        props::Bytes bytes;
        BOOL result;
        bool created;
    } cases[] = {
        {"absent", props::ByteWriter().U32(0).bytes(), 1, false},
        {"present", [] { props::ByteWriter w; w.U32(1).U32(110).U32(5); w.Align(4); while (w.size() < 140) w.U8(0); return w.bytes(); }(), 1, true},
        {"bad flag", props::ByteWriter().U32(7).bytes(), 0, false},
        {"cut short", props::ByteWriter().U16(1).bytes(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        props::Bytes bytes = c.bytes;
        CMemoryStream mem;
        mem.Open(bytes.data(), static_cast<unsigned>(bytes.size()));
        SerialiseIn in(&mem);
        OBobject* o = nullptr;
        g_Created.mass = 0;
        EXPECT_EQ(SerialisePhysicsObject2(in, &o, 2.5f, nullptr, model), c.result);
        EXPECT_EQ(o != nullptr, c.created);
        // Create has just reset the body, so the mass, motion type and hash found here were all
        // set after it in the same call.
        if (c.created) {
            EXPECT_EQ(Body(o)->mass, 2.5f);
            EXPECT_EQ(Body(o)->made, std::vector<int>{110});
            EXPECT_EQ(Body(o)->hash, 5);
        }
    }
}

TEST_F(PhysicsSnapshotTest, PoseFollowsTheAttachedBody)
{
    HOBJECT h = MakeActor();
    FakeBody body;
    body.p = MAv3(7, 8, 9);
    SetPhysicsObject(h, reinterpret_cast<OBobject*>(&body), 0);
    // With a body attached the position is read from the body, and the set below is written
    // through to it.
    EXPECT_EQ(GetObjectPosition(h)[0], 7.0f);
    SetObjectPosition(h, MAv3(1, 1, 1));
    EXPECT_EQ(body.p[0], 1.0f);
    // The fourth row of the matrix carries the position, with 1 in its last place.
    MAm4 m = GetObjectOrientation(h);
    EXPECT_EQ(m[3][1], 1.0f);
    EXPECT_EQ(m[3][3], 1.0f);

    // Static, because the Kill hook is a lambda without captures and could not reach a plain
    // local.
    static int s_kills = 0;
    GetObjectPhysics().Kill = [](OBobject*) { ++s_kills; };
    // Moved just before the detach, so the 5 read at the end can only come from the body's last
    // pose and not from the earlier set to 1.
    body.p = MAv3(4, 5, 6);
    SetPhysicsObject(h, nullptr, 1); // keep the pose: the record takes the body's last one
    EXPECT_EQ(s_kills, 1);
    EXPECT_EQ(GetPhysicsObject(h), nullptr);
    EXPECT_EQ(GetObjectPosition(h)[1], 5.0f);
}

} // namespace
