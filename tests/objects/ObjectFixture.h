// A small world for object-model tests: the game heap, a handle table, an actor table, a string
// table and instance handles, wired into the object model's world table; plus test classes that
// record the messages they receive.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Mission/BaseObject.h"
#include "Mission/HandleApi.h"
#include "Mission/MissionNode.h"
#include "Mission/ObjectRecord.h"
#include "Mission/ObjectWorld.h"
#include "Mission/PropStream.h"
#include "Mission/PropStreamIn.h"
#include "System/Heap/Heap.h"
#include "System/HandleManager.h"
#include "System/StringTable.h"
#include "hw/memory.h"
#include "props/PropsWriter.h"

// Every message a recorder receives, in order, across all recorders.
struct Received {
    HOBJECT h;
    DWORD id;
    // Stored as it came. A sender's record may be gone by the time the log is read, so compare
    // this address but do not follow it.
    void* param;
};
inline std::vector<Received>& Log()
{
    // One list for the whole program, so it outlives each test; SetUp empties it.
    static std::vector<Received> s_log;
    return s_log;
}

class CTestActor : public CBaseObject {
    DECLARE_CREATECLASS(CTestActor)
public:
    DWORD MessageHandler(_tagMESSAGE* m) override
    {
        // Recorded before the base class handles it, so messages sent during the handling appear
        // after this one in the log.
        Log().push_back({m->hTarget, m->dwMessageID, m->pParam});
        return CBaseObject::MessageHandler(m);
    }
};

class CTestNode : public CMissionNode {
    DECLARE_CREATECLASS(CTestNode)
public:
    // The answer of the enable and disable callbacks. Being static it applies to all test nodes at
    // once; SetUp puts it back to 1.
    static inline BOOL s_bAccept = 1;
    static inline IPropStreamIn* s_pLastStream = nullptr;
    static inline int s_iSpeed = 0;
    DWORD MessageHandler(_tagMESSAGE* m) override
    {
        Log().push_back({m->hTarget, m->dwMessageID, m->pParam});
        return CMissionNode::MessageHandler(m);
    }
    BOOL OnEnable(_tagMESSAGE*) override { return s_bAccept; }
    BOOL OnDisable(_tagMESSAGE*) override { return s_bAccept; }
    void OnReadProperties(IPropStreamIn* p) override
    {
        s_pLastStream = p;
        p->ReadPropInt("Speed", s_iSpeed);
    }
};

// It overrides no handler, so its messages do not appear in the log.
class CTestSingleton : public CMissionNode {
    DECLARE_CREATECLASS(CTestSingleton)
};

class ObjectWorldTest : public ::testing::Test {
protected:
    // The world callbacks below capture nothing, so they reach the running test through this
    // pointer. It must be set before any of them can be called.
    static inline ObjectWorldTest* s_pCurrent = nullptr;

    void SetUp() override
    {
        HeapInit();
        s_pCurrent = this;
        m_pHandles = new CHandleManager;
        Log().clear();
        CTestNode::s_bAccept = 1;
        ObjectWorld& w = GetObjectWorld();
        // Starts from an empty table, so no entry set up by an earlier test remains.
        w = ObjectWorld{};
        w.pHandles = m_pHandles;
        w.IsWorldActive = [] { return s_pCurrent->m_bWorldActive; };
        w.ServiceStreamer = [] { ++s_pCurrent->m_iStreamerCalls; };
        w.AllocateActor = []() -> _tagOBJECT* {
            auto* t = s_pCurrent;
            if (t->m_nActors >= kActors)
                return nullptr;
            // Records are handed out in order and not reused, as ReleaseActor merely counts.
            // m_nActors thus tells how many were ever taken, and a test can set it to kActors to
            // make the next allocation fail.
            _tagOBJECT* r = &t->m_Actors[t->m_nActors++];
            *r = _tagOBJECT{};
            r->matOrientation.setId();
            r->vectPosition = MAv4(0, 0, 0, 1);
            return r;
        };
        w.ReleaseActor = [](_tagOBJECT*) { ++s_pCurrent->m_iReleasedActors; };
        w.GetInstanceHandle = [](int i, HOBJECT* ph) -> BOOL {
            auto& v = s_pCurrent->m_Instances;
            if (i < 0 || i >= static_cast<int>(v.size()))
                return 0;
            *ph = v[i];
            return 1;
        };
        w.GetStringTable = [] { return &s_pCurrent->m_Strings; };
    }

    void TearDown() override
    {
        // Objects are destroyed through their class info rather than DeleteObject, so no messages
        // are sent and reference counts do not matter. Released slots are still in the range,
        // hence the null checks.
        for (int i = 0; i < m_pHandles->GetNumHandles(); ++i) {
            _tagHANDLE* h = m_pHandles->GetHandle(i);
            if (h->pClass != nullptr && h->pClassInfo != nullptr)
                h->pClassInfo->Destroy(h->pClass);
        }
        // The class list outlives the test. A singleton pointer left here would make the next
        // test's creation return an object that has just been destroyed.
        for (CClassInfo* c = GetClassList(); c != nullptr; c = c->pNextInfo)
            c->pObject = nullptr;
        GetObjectWorld() = ObjectWorld{};
        m_Strings.Shutdown();
        delete m_pHandles;
        s_pCurrent = nullptr;
    }

    // Copies the bytes into a fresh game-heap block (main memory, as a loaded mission is).
    void* ToGuestBlock(const props::Bytes& b)
    {
        void* p = HeapAllocate(static_cast<unsigned>(b.size() + 16), 16);
        EXPECT_NE(p, nullptr);
        std::memcpy(p, b.data(), b.size());
        return p;
    }

    void LoadStrings(const std::vector<std::vector<std::string>>& s)
    {
        props::Bytes b = props::WriteStringTable(s);
        ASSERT_TRUE(m_Strings.Initialize(static_cast<_tagSTRINGTABLE*>(ToGuestBlock(b)), static_cast<unsigned>(b.size())));
    }

    HOBJECT MakeActor(const char* name = "CTestActor", u32 flags = 0)
    {
        _tagCREATESTRUCT cs{};
        // The one size that CreateActor accepts; any other value tried in the tests makes it
        // return null.
        cs.uSize = 40;
        cs.uFlags = flags;
        // Tests that read the geometry back expect this 7.
        cs.iGeometry = 7;
        return m_pHandles->CreateActor(name, &cs);
    }

    static constexpr int kActors = 800;
    CHandleManager* m_pHandles = nullptr;
    BOOL m_bWorldActive = 0;
    int m_iStreamerCalls = 0;
    int m_iReleasedActors = 0;
    int m_nActors = 0;
    _tagOBJECT m_Actors[kActors];
    std::vector<HOBJECT> m_Instances;
    CStringTable m_Strings;
};
