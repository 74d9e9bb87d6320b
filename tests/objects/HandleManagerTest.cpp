// Creation by class name, the handle table, deletion and message delivery.
#include "ObjectFixture.h"

namespace {

// The log is shared by all recorders, so a test about one object filters it by handle; the order
// of arrival is kept.
std::vector<DWORD> IdsFor(HOBJECT h)
{
    std::vector<DWORD> ids;
    for (const Received& r : Log())
        if (r.h == h)
            ids.push_back(r.id);
    return ids;
}

TEST_F(ObjectWorldTest, ClassLookupIsExactAndUnknownNamesFail)
{
    EXPECT_NE(FindClassInfo("CTestNode"), nullptr);
    EXPECT_STREQ(FindClassInfo("CMissionNode")->pszBaseClassname, "CCmdTarget");
    EXPECT_EQ(FindClassInfo("CBaseObject")->pszBaseClassname, nullptr);
    EXPECT_EQ(FindClassInfo("CBaseObject")->dwProperties, 0u);
    // Wrong case, a missing letter, a trailing space and an empty name: the lookup neither folds,
    // trims nor matches prefixes.
    const char* bad[] = {"ctestnode", "CTestNod", "CTestNode ", ""};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FindClassInfo(name), nullptr);
        EXPECT_EQ(m_pHandles->CreateLogicNode(name, 1, nullptr), nullptr);
        EXPECT_EQ(MakeActor(name), nullptr);
    }
    // A failed creation must take neither a handle slot nor an actor record, so both counts stay
    // at zero after all the bad names.
    EXPECT_EQ(m_pHandles->GetNumHandles(), 0);
    EXPECT_EQ(m_nActors, 0);
}

// Creation sends 8 and then 1, and adds 3 only when the world is already active. The handle exists
// before the first message, since message 8 already carries it.
TEST_F(ObjectWorldTest, ActorCreationFillsRecordsAndSendsMessagesInOrder)
{
    struct Case {
        BOOL worldActive;
        std::vector<DWORD> messages;
    } cases[] = {{0, {8, 1}}, {1, {8, 1, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worldActive);
        Log().clear();
        m_bWorldActive = c.worldActive;
        // A new record is stamped with the frame before the current one, hence 99 below for a
        // current frame of 100.
        CBase::m_uCurrentFrame = 100;
        int streamer = m_iStreamerCalls;
        _tagCREATESTRUCT cs{};
        cs.uSize = 40;
        cs.uFlags = OF_NODRAW | OF_BILLBOARD;
        cs.iGeometry = 12;
        HOBJECT h = m_pHandles->CreateActor("CTestActor", &cs);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(IdsFor(h), c.messages);
        EXPECT_EQ(Log()[0].param, h);            // message 8 carries the handle
        EXPECT_EQ(Log()[1].param, &cs);          // message 1 the creation record
        EXPECT_EQ(m_iStreamerCalls, streamer + 1);
        _tagHANDLE* rec = HandleRecord(h);
        // Creation writes the new handle back into the caller's record.
        EXPECT_EQ(cs.hObject, h);
        EXPECT_EQ(rec->uRefCount, 1u);
        EXPECT_EQ(rec->uFlags, 0u);
        EXPECT_EQ(rec->uIdent, 0u);
        ASSERT_NE(rec->pObject, nullptr);
        EXPECT_EQ(rec->pObject->hObject, h);
        EXPECT_EQ(rec->pObject->uFlags, OF_NODRAW | OF_BILLBOARD);
        EXPECT_EQ(rec->pObject->iModelIndex, 12);
        EXPECT_EQ(rec->pObject->uFrameReference, 99u);
        EXPECT_STREQ(GetClassName(h), "CTestActor");
        EXPECT_EQ(static_cast<CCmdTarget*>(__GetClassPointer(h))->GetThisObject(), h);
    }
}

TEST_F(ObjectWorldTest, CreationRecordSizeIsATag)
{
    // Creation accepts the fixed value 40, not the size of the structure as built here: sizeof is
    // among the refused values, so callers must set 40 by hand.
    for (u32 size : {0u, 39u, 41u, static_cast<u32>(sizeof(_tagCREATESTRUCT))}) {
        _tagCREATESTRUCT cs{};
        cs.uSize = size;
        EXPECT_EQ(m_pHandles->CreateActor("CTestActor", &cs), nullptr) << size;
    }
    // The size is refused before a handle slot is taken.
    EXPECT_EQ(m_pHandles->GetNumHandles(), 0);
    EXPECT_NE(MakeActor(), nullptr);
}

TEST_F(ObjectWorldTest, LogicNodeCreationAndEnableDisable)
{
    m_bWorldActive = 1;
    int props = 0;
    HOBJECT h = m_pHandles->CreateLogicNode("CTestNode", 17, &props);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(IdsFor(h), (std::vector<DWORD>{8, 1, 3}));
    EXPECT_EQ(Log()[1].param, &props);
    EXPECT_EQ(HandleRecord(h)->uIdent, 17u);
    EXPECT_EQ(HandleRecord(h)->pObject, nullptr);
    EXPECT_EQ(m_nActors, 0);

    // 64 asks the node to enable and 65 to disable. The answer is what the node's own callback
    // returned, and the state changes only when that is nonzero: the refused 65 in the second step
    // leaves the node enabled.
    struct Step {
        BOOL accept;
        DWORD id;
        DWORD result;
        bool enabledAfter;
    } steps[] = {
        {1, 64, 1, true}, {0, 65, 0, true}, {1, 65, 1, false}, {0, 64, 0, false}, {1, 64, 1, true},
    };
    EXPECT_TRUE(IsLogicNode(h));
    EXPECT_FALSE(IsLogicNodeEnabled(h));
    for (const Step& s : steps) {
        CTestNode::s_bAccept = s.accept;
        EXPECT_EQ(SendMessage(h, s.id), s.result) << s.id;
        EXPECT_EQ(bool(IsLogicNodeEnabled(h)), s.enabledAfter) << s.id;
    }
    EXPECT_EQ(GetNodeFlags(h), 3u);
}

TEST_F(ObjectWorldTest, TableHolds1150HandlesAndReusesTheLastReleasedFirst)
{
    std::vector<HOBJECT> live;
    for (int i = 0; i < MAX_HANDLES; ++i) {
        HOBJECT h = m_pHandles->CreateLogicNode("CTestNode", i, nullptr);
        ASSERT_NE(h, nullptr) << i;
        live.push_back(h);
    }
    // The world is inactive here, so message 3 is not sent; the streamer still runs once for each
    // creation.
    EXPECT_EQ(m_iStreamerCalls, MAX_HANDLES);
    EXPECT_EQ(m_pHandles->CreateLogicNode("CTestNode", 0, nullptr), nullptr);
    // Two slots far apart are freed, a before b. Free slots are handed out last in, first out, so
    // b comes back first, then a, and after that the table is full again.
    HOBJECT a = live[10], b = live[500];
    m_pHandles->DeleteObject(a);
    m_pHandles->DeleteObject(b);
    EXPECT_EQ(SendMessage(a, 1234), 0u);      // released: no delivery, answer 0
    EXPECT_EQ(HandleRecord(a)->uIdent, 10u);  // the ident stays behind
    EXPECT_EQ(m_pHandles->CreateLogicNode("CTestNode", 0, nullptr), b);
    EXPECT_EQ(m_pHandles->CreateLogicNode("CTestNode", 0, nullptr), a);
    EXPECT_EQ(m_pHandles->CreateLogicNode("CTestNode", 0, nullptr), nullptr);
}

TEST_F(ObjectWorldTest, ActorTableExhaustionReleasesTheHandle)
{
    // Makes the fixture's AllocateActor return null, so the creation fails after its handle slot
    // has been taken.
    m_nActors = kActors;
    EXPECT_EQ(MakeActor(), nullptr);
    // This number does not fall when a slot is released: no object is alive here and it still
    // reads 1. It is a bound for walking the table, not a count of live objects.
    EXPECT_EQ(m_pHandles->GetNumHandles(), 1);
    HOBJECT h = m_pHandles->CreateLogicNode("CTestNode", 0, nullptr);
    EXPECT_EQ(h, m_pHandles->GetHandle(0)); // the slot went back to the free list
}

TEST_F(ObjectWorldTest, SingletonsAreReferenceCountedAndMadeAfreshAfterTheLastDelete)
{
    HOBJECT h = m_pHandles->CreateLogicNode("CTestSingleton", 0, nullptr);
    ASSERT_NE(h, nullptr);
    // A second creation returns the same handle and raises its count to 2, so two deletes are
    // needed before the object goes.
    EXPECT_EQ(m_pHandles->CreateLogicNode("CTestSingleton", 0, nullptr), h);
    EXPECT_EQ(HandleRecord(h)->uRefCount, 2u);
    m_pHandles->DeleteObject(h);
    EXPECT_NE(HandleRecord(h)->pClass, nullptr);
    m_pHandles->DeleteObject(h);
    EXPECT_EQ(HandleRecord(h)->pClass, nullptr);
    // The class info keeps the pointer to the one instance. It must be cleared with the last
    // delete, or the next creation would hand out the destroyed object.
    EXPECT_EQ(FindClassInfo("CTestSingleton")->pObject, nullptr);
    m_pHandles->DeleteObject(h); // a third delete of a released handle is ignored
    HOBJECT again = m_pHandles->CreateLogicNode("CTestSingleton", 0, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(HandleRecord(again)->uRefCount, 1u);
}

TEST_F(ObjectWorldTest, DeletionSendsDestroyOnceAndReleasesTheActorRecord)
{
    HOBJECT h = MakeActor();
    // Drops the creation messages, so the log below holds what the deletion sent.
    Log().clear();
    m_pHandles->DeleteObject(h);
    EXPECT_EQ(IdsFor(h), (std::vector<DWORD>{2}));
    EXPECT_EQ(m_iReleasedActors, 1);
    EXPECT_EQ(HandleRecord(h)->pClass, nullptr);
    EXPECT_EQ(HandleRecord(h)->pObject, nullptr);
    // Neither value names an object. There is nothing to compare afterwards; the calls just have
    // to return.
    m_pHandles->DeleteObject(nullptr);
    m_pHandles->DeleteObject(HOBJ_BROADCAST);
}

TEST_F(ObjectWorldTest, BroadcastGoesInTableOrderAndSkipsFreeSlots)
{
    std::vector<HOBJECT> h;
    for (int i = 0; i < 5; ++i)
        h.push_back(m_pHandles->CreateLogicNode("CTestNode", i, nullptr));
    // Slot 3 is freed before slot 1, so the next creation takes slot 1 and slot 3 stays empty. The
    // reused slot is then visited second although its object is the newest: order follows the
    // table, not age.
    m_pHandles->DeleteObject(h[3]);
    m_pHandles->DeleteObject(h[1]);
    HOBJECT reused = m_pHandles->CreateLogicNode("CTestNode", 9, nullptr); // takes slot 1
    ASSERT_EQ(reused, h[1]);
    Log().clear();
    int streamer = m_iStreamerCalls;
    SendMessage(HOBJ_BROADCAST, 3);
    std::vector<HOBJECT> order;
    for (const Received& r : Log())
        order.push_back(r.h);
    EXPECT_EQ(order, (std::vector<HOBJECT>{h[0], h[1], h[2], h[4]}));
    EXPECT_EQ(m_iStreamerCalls, streamer + 4); // once per delivery of message 3
    Log().clear();
    m_pHandles->Broadcast(77, nullptr, 0);
    EXPECT_EQ(Log().size(), 4u);
    EXPECT_EQ(m_iStreamerCalls, streamer + 4);
}

TEST_F(ObjectWorldTest, MessagesToNoObjectAnswerZero)
{
    // The broadcast value is the address 1, which differs from null and from the address of any
    // table entry.
    EXPECT_EQ(HOBJ_BROADCAST, reinterpret_cast<HOBJECT>(uintptr_t{1}));
    EXPECT_EQ(SendMessage(nullptr, 1234), 0u);
    HOBJECT h = m_pHandles->CreateLogicNode("CTestNode", 0, nullptr);
    EXPECT_EQ(SendMessage(h, 1234), 1u);
    m_pHandles->DeleteObject(h);
    EXPECT_EQ(SendMessage(h, 1234), 0u);
}

TEST_F(ObjectWorldTest, CallbackDataWordsMapBackToHandles)
{
    HOBJECT a = m_pHandles->CreateLogicNode("CTestNode", 0, nullptr);
    HOBJECT b = m_pHandles->CreateLogicNode("CTestNode", 0, nullptr);
    EXPECT_EQ(m_pHandles->CallbackDataToHandle(m_pHandles->HandleToCallbackData(a)), a);
    EXPECT_EQ(m_pHandles->CallbackDataToHandle(m_pHandles->HandleToCallbackData(b)), b);
    // Two handles exist, so 3 names none, and 1151 lies beyond the table's 1150 entries. Zero and
    // negative words must give null as well.
    for (int bad : {0, -1, 3, 1151})
        EXPECT_EQ(m_pHandles->CallbackDataToHandle(bad), nullptr) << bad;
}

} // namespace
