// The base classes' answers to messages, interceptor chains, run-time class checks and the flat
// object API on handles.
#include <cmath>

#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "ObjectFixture.h"

namespace {

// Swallows message 500, defers the rest.
class CInterceptor : public CCmdTarget {
    KV_HEAP_NEW
public:
    // Makes the answers distinguishable: tag 1 answers 1001 and tag 2 answers 1002, so a test can
    // see which link of the chain replied.
    int m_iTag = 0;
    DWORD MessageHandler(_tagMESSAGE* m) override
    {
        // Returning without deferring ends the message here; links further down the chain and the
        // object itself do not see it.
        if (m->dwMessageID == 500)
            return 1000 + m_iTag;
        return DeferMessage(m);
    }
};

// Callers read these defaults as "nobody handled it" or "handled", so a changed answer alters
// behaviour far from the base classes.
TEST_F(ObjectWorldTest, BaseHandlerAnswers)
{
    HOBJECT actor = MakeActor();
    HOBJECT node = m_pHandles->CreateLogicNode("CTestNode", 0, nullptr);
    struct Case {
        DWORD id;
        DWORD actorAnswer;
        DWORD nodeAnswer;
    } cases[] = {
        // Queries only particular classes answer: everyone else says 0.
        {161, 0, 0}, {176, 0, 0}, {177, 0, 0}, {185, 0, 0}, {186, 0, 0}, {187, 0, 0},
        {189, 0, 0}, {1024, 0, 0},
        // Handled or ignored: 1 (the wheel-spin query 188 among them, between the zeros). Nodes
        // answer their own ids (3 initial update -> 0).
        {28, 1, 1}, {7, 1, 1}, {184, 1, 1}, {188, 1, 1}, {190 + 1, 1, 1}, {1023, 1, 1}, {1025, 1, 1},
        {3, 1, 0}, {6, 1, 1}, {51, 1, 1}, {66, 1, 1}, {256, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(actor, c.id), c.actorAnswer) << "actor, message " << c.id;
        EXPECT_EQ(SendMessage(node, c.id), c.nodeAnswer) << "node, message " << c.id;
    }
    // The actor counts its answers to this message: four sends give 0, 1, 2 and 3. The loop
    // therefore works once on a fresh actor, while a node answers 0.
    for (DWORD expected = 0; expected < 4; ++expected)
        EXPECT_EQ(SendMessage(actor, 224), expected);
    EXPECT_EQ(SendMessage(node, 224), 0u);
}

TEST_F(ObjectWorldTest, ReadPropertiesReachesTheNodeAndAnswersOne)
{
    HOBJECT node = m_pHandles->CreateLogicNode("CTestNode", 0, nullptr);
    CPropStream empty;
    // Opened on no data at all: the node's read callback must be called even when there are no
    // properties to find.
    empty.OpenReadable(node, nullptr, 0);
    CPropStreamIn in(&empty);
    CTestNode::s_pLastStream = nullptr;
    // The message carries an untyped pointer, so the stream is converted to the interface first.
    // The receiver takes the pointer as that interface, and the address of the whole object need
    // not be the same.
    EXPECT_EQ(SendMessage(node, 4, static_cast<IPropStreamIn*>(&in)), 1u);
    EXPECT_EQ(CTestNode::s_pLastStream, &in);
}

TEST_F(ObjectWorldTest, PositionAndTransformQueries)
{
    HOBJECT actor = MakeActor();
    SetObjectPosition(actor, MAv3(1, 2, 3));
    _tagQUERYPOS q{};
    EXPECT_EQ(SendMessage(actor, 48, &q), 1u);
    EXPECT_EQ(q.hObject, actor);
    EXPECT_EQ(q.vectPosition[1], 2.0f);
    MAm4 m;
    // Zeroed first, so the ones checked below must have been written by the message. The rotation
    // fills the first three rows and the position the last, with 1 in its fourth place.
    m.setZero();
    EXPECT_EQ(SendMessage(actor, 190, &m), 1u);
    EXPECT_EQ(m[0][0], 1.0f);
    EXPECT_EQ(m[3][0], 1.0f);
    EXPECT_EQ(m[3][2], 3.0f);
    EXPECT_EQ(m[3][3], 1.0f);
}

TEST_F(ObjectWorldTest, InterceptorChains)
{
    HOBJECT h = m_pHandles->CreateLogicNode("CTestNode", 0, nullptr);
    CCmdTarget* self = __GetClassPointer(h);
    auto* a = new CInterceptor;
    auto* b = new CInterceptor;
    a->m_iTag = 1;
    b->m_iTag = 2;

    // Each link goes in front and returns the former head: after both calls a message runs through
    // b, then a, then the object.
    EXPECT_EQ(LinkObject(h, a), self);
    EXPECT_EQ(LinkObject(h, b), a);
    EXPECT_EQ(SendMessage(h, 500), 1002u);                // front-most interceptor answers
    EXPECT_EQ(SendMessage(h, 161), 0u);                   // deferred down to the node
    EXPECT_EQ(self->GetPreviousLink(), a);

    UnlinkObject(h, a);                                   // from the middle: b still heads
    EXPECT_EQ(HandleRecord(h)->pMsgTarget, b);
    EXPECT_EQ(b->GetNextLink(), self);
    EXPECT_EQ(self->GetPreviousLink(), b);
    UnlinkObject(h, b);                                   // the only one: back to the object
    EXPECT_EQ(HandleRecord(h)->pMsgTarget, self);
    EXPECT_EQ(self->GetPreviousLink(), nullptr);
    UnlinkObject(h, b);                                   // not linked: nothing changes
    EXPECT_EQ(HandleRecord(h)->pMsgTarget, self);

    LinkObject(h, a);
    delete a;                                             // going away hands the chain back
    EXPECT_EQ(HandleRecord(h)->pMsgTarget, self);
    // With the chain gone the node itself answers 500, by the base classes' default of 1.
    EXPECT_EQ(SendMessage(h, 500), 1u);
    delete b;
}

// The check compares class names and does not climb to base classes: an actor is not a kind of
// CBaseObject here. The hand-made copy matches because its name is equal, although it is a
// different object.
TEST_F(ObjectWorldTest, IsKindOfIsAnExactNameMatch)
{
    HOBJECT h = MakeActor();
    CBase* p = __GetClassPointer(h);
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CTestActor)));
    EXPECT_FALSE(p->IsKindOf(RUNTIME_CLASS(CBaseObject)));
    EXPECT_FALSE(p->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    CRuntimeClass copy = {"CTestActor"};
    EXPECT_TRUE(p->IsKindOf(copy));
    EXPECT_EQ(p->GetClassInfo(), FindClassInfo("CTestActor"));
    EXPECT_TRUE(p->AssertValid());
}

// Setting replaces the other bits but leaves 0x20 as it was, in both directions: set 0 keeps 0x20,
// and set 0x20 on a record without it gives 0. Only add and remove change that bit.
TEST_F(ObjectWorldTest, ObjectFlagsKeepSuppressRendering)
{
    HOBJECT h = MakeActor("CTestActor", OF_SUPPRESSRENDERING | OF_NODRAW);
    struct Step {
        int op; // 0 set, 1 add, 2 remove
        unsigned value;
        u32 after;
    } steps[] = {
        {0, 0, 0x20}, {0, 0x1F, 0x3F}, {2, 0x20, 0x1F}, {0, 0x20, 0x00}, {1, 0x20, 0x20}, {0, 0x08, 0x28},
    };
    for (const Step& s : steps) {
        if (s.op == 0)
            SetObjectFlags(h, s.value);
        else if (s.op == 1)
            EXPECT_EQ(AddObjectFlags(h, s.value), s.after);
        else
            RemoveObjectFlags(h, s.value);
        EXPECT_EQ(GetObjectFlags(h), s.after) << s.op << " " << s.value;
    }
}

TEST_F(ObjectWorldTest, RecordFunctionsIgnoreHandlesWithoutARecord)
{
    HOBJECT node = m_pHandles->CreateLogicNode("CTestNode", 0, nullptr);
    HOBJECT released = MakeActor();
    m_pHandles->DeleteObject(released);
    // A node has no actor record, a released actor has lost its own, and the last two values are
    // not table entries. Setters must do nothing, and getters must answer zero, null or the
    // identity matrix.
    for (HOBJECT h : {node, released, static_cast<HOBJECT>(nullptr), HOBJ_BROADCAST}) {
        SetObjectFlags(h, 5);
        AddObjectFlags(h, 5);
        SetObjectPosition(h, MAv3(1, 1, 1));
        SetObjectGeometry(h, 3);
        SetPhysicsObject(h, nullptr, 1);
        EXPECT_EQ(GetObjectFlags(h), 0u);
        EXPECT_EQ(GetObjectGeometry(h), 0);
        EXPECT_EQ(GetPhysicsObject(h), nullptr);
        EXPECT_TRUE(GetObjectPosition(h).isZero());
        EXPECT_EQ(GetObjectOrientation(h)[1][1], 1.0f);
    }
    EXPECT_FALSE(IsLogicNode(released));
    EXPECT_FALSE(IsLogicNodeEnabled(HOBJ_BROADCAST));
}

TEST_F(ObjectWorldTest, PoseLivesInTheRecordWithoutAPhysicsObject)
{
    HOBJECT h = MakeActor();
    HOBJECT other = MakeActor();
    // The fourth component 9 is not kept: reading back gives 1. The other actor sits at the
    // origin, so the distance is that of a 3-4-5 triangle.
    SetObjectPosition(h, MAv4(3, 4, 0, 9));
    MAv4 p4;
    GetObjectPosition(h, p4);
    EXPECT_EQ(p4[0], 3.0f);
    EXPECT_EQ(p4[3], 1.0f);
    EXPECT_FLOAT_EQ(GetDistance(h, other), 5.0f);
    EXPECT_FLOAT_EQ(GetDistance(h, MAv3(3, 4, 2)), 2.0f);
    EXPECT_EQ(GetObjectGeometry(h), 7);
}

TEST_F(ObjectWorldTest, OrientationFromADirection)
{
    HOBJECT h = MakeActor();
    // The actor stands at the origin, so the target is also the direction before scaling: (5,0,0)
    // becomes forward (1,0,0). Up stays (0,1,0), and side is up crossed with forward, here
    // (0,0,-1).
    struct Case {
        MAv3 target;
        MAv3 side, up, forward;
    } cases[] = {
        {MAv3(0, 0, 5), MAv3(1, 0, 0), MAv3(0, 1, 0), MAv3(0, 0, 1)},
        {MAv3(5, 0, 0), MAv3(0, 0, -1), MAv3(0, 1, 0), MAv3(1, 0, 0)},
        {MAv3(0, 0, -2), MAv3(-1, 0, 0), MAv3(0, 1, 0), MAv3(0, 0, -1)},
    };
    auto* obj = static_cast<CBaseObject*>(__GetClassPointer(h));
    for (const Case& c : cases) {
        // Both routes, the handle function and the method on the object, must produce the same
        // matrix for a target.
        for (int how = 0; how < 2; ++how) {
            if (how == 0)
                PointAt(h, &c.target);
            else
                obj->LookAt(c.target);
            MAm4 m = GetObjectOrientation(h);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(m[0][k], c.side[k], 1e-6f);
                EXPECT_NEAR(m[1][k], c.up[k], 1e-6f);
                EXPECT_NEAR(m[2][k], c.forward[k], 1e-6f);
            }
            EXPECT_EQ(m[0][3], 0.0f);
            EXPECT_EQ(m[3][3], 1.0f);
            MAv3 dir;
            // The direction is read back from the orientation just set, so it must equal the
            // forward row.
            obj->GetDirection(&dir);
            EXPECT_NEAR(dir[0], c.forward[0], 1e-6f);
            EXPECT_NEAR(dir[2], c.forward[2], 1e-6f);
        }
    }
}

} // namespace
