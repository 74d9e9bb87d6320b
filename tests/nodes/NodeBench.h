// The node test bench: a mission written from readable lines (mps::ParseText) on a disc of its own,
// loaded and begun by the real mission and object model, a FakeCar that stands in for the player's
// car and answers the car's queries from fields a test sets, contacts injected as message 130, and
// an event log of every node output in the order the nodes sent them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/DiscFixture.h"
#include "Mission/BaseObject.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectWorld.h"
#include "System/Director/GameState.h"
#include "System/HandleManager.h"
#include "System/InputStream.h"
#include "System/Serialise.h"
#include "System/System.h"
#include "mps/MpsText.h"

namespace kvtest {

// The settings of a plain stunt mission, before its actors and nodes. Here rather than in each
// test file, as a unity build compiles the node tests as one file.
inline const std::string kHead = "settings type=1 level=1 timelimit=0\n";

// A writer that counts the bytes of a saved state.
class CountingSerialiser : public ISerialise {
public:
    BOOL IsReading() override { return 0; }
    BOOL IsWriting() override { return 1; }
    IStream* GetStream() override { return nullptr; }
    unsigned Serialise(void*, unsigned uSize) override {
        bytes += uSize;
        return uSize;
    }
    unsigned bytes = 0;
};

// Stands in for the player's car: damage (184), speed in mph (185), physics object (186), input
// stream (187), wheel spin (188), action button (189); engine power scales sent to it (32769) are
// recorded. The transform (190) is the object model's own.
class FakeCar : public CBaseObject {
public:
    float m_fDamage = 0.0f;
    int m_iMph = 0;
    void* m_pBody = nullptr;
    IInputStream* m_pInput = nullptr;
    int m_iWheelSpin = 0;
    int m_iActionButton = 0;
    std::vector<float> m_PowerScales;
    DWORD MessageHandler(_tagMESSAGE* m) override {
        switch (m->dwMessageID) {
        case 184:
            if (m->pParam) *static_cast<float*>(m->pParam) = m_fDamage;
            return 1;
        case 185: return static_cast<DWORD>(m_iMph);
        case 186: return static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pBody));
        case 187: return static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pInput));
        case 188: return static_cast<DWORD>(m_iWheelSpin);
        case 189: return static_cast<DWORD>(m_iActionButton);
        case 32769:
            if (m->pParam) m_PowerScales.push_back(*static_cast<float*>(m->pParam));
            return 0;
        default: return CBaseObject::MessageHandler(m);
        }
    }
};

inline std::vector<std::string>& EventLog() {
    static std::vector<std::string> s_log;
    return s_log;
}

class NodeBench : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        static bool registered = [] {
            new TClassInfo<FakeCar>("FakeCar", "CBaseObject", g_NoClassProperties);
            return true;
        }();
        (void)registered;
        CBase::m_uGameFrame = 0;
        gs_dwPendingGameState = 0;
        gs_dwStateParam = 0;
        EventLog().clear();
        ObjectWorld& w = GetObjectWorld();
        s_success = w.NotifyNodeSuccess;
        s_failure = w.NotifyNodeFailure;
        s_specific = w.NotifyNodeSpecific;
        w.NotifyNodeSuccess = [](HOBJECT h, unsigned u) {
            EventLog().push_back("success " + std::to_string(IndexOf(h)));
            s_success(h, u);
        };
        w.NotifyNodeFailure = [](HOBJECT h, unsigned u) {
            EventLog().push_back("failure " + std::to_string(IndexOf(h)));
            s_failure(h, u);
        };
        w.NotifyNodeSpecific = [](HOBJECT h, unsigned n) {
            EventLog().push_back("specific " + std::to_string(IndexOf(h)) + " " + std::to_string(n));
            s_specific(h, n);
        };
    }
    void TearDown() override {
        End();
        ObjectWorld& w = GetObjectWorld();
        w.NotifyNodeSuccess = s_success;
        w.NotifyNodeFailure = s_failure;
        w.NotifyNodeSpecific = s_specific;
        DiscTest::TearDown();
    }

    static CMission* mission() { return CMission::GetInstance(); }

    // Loads the mission the lines describe, makes its objects, hands out their properties and
    // sends the initial update; a FakeCar becomes the player.
    void Begin(const std::string& lines) { Begin(mps::ParseText(lines)); }
    // The same for a mission the test has built further (a prop table, say).
    void Begin(const mps::Mission& m) {
        WriteArchive({{"stunts\\bench.mps", mps::Write(m)}});
        End();
        ASSERT_TRUE(mission()->LoadMission("bench.mps"));
        for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n)
            g_pSystem->UpdateASyncOperation();
        ASSERT_TRUE(mission()->HasLoaded()) << mission()->GetLoadRefusal();
        mission()->Initialize(1);
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.iGeometry = -1;
        car = GetObjectWorld().pHandles->CreateActor("FakeCar", &cs);
        ASSERT_NE(car, nullptr);
        mission()->SetPlayer(car);
        CBase::m_uGameFrame = 0;
        gs_dwPendingGameState = 0;
        gs_dwStateParam = 0;
        mission()->Begin();
        EventLog().clear();
    }

    // Unloads the mission and deletes the car, so that the next Begin starts from an empty table.
    void End() {
        mission()->Unload();
        if (car) GetObjectWorld().pHandles->DeleteObject(car);
        car = nullptr;
    }

    FakeCar* Car() const { return static_cast<FakeCar*>(static_cast<_tagHANDLE*>(car)->pClass); }
    // The node's index in the mission file, or -1.
    static int IndexOf(HOBJECT h) {
        for (int i = 0; i < 256; ++i)
            if (h && mission()->ResolveNode(i) == h) return i;
        return -1;
    }
    static HOBJECT Node(int i) { return mission()->ResolveNode(i); }
    static HOBJECT Actor(int i) { return mission()->ResolveInstance(i); }
    static DWORD Param(HOBJECT h) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(h)); }
    // A contact of other with the volume, as the physics step reports it.
    static DWORD Contact(HOBJECT volume, HOBJECT other) { return SendMessage(volume, MSG_CONTACT, nullptr, Param(other)); }
    static DWORD Enable(int node) { return SendMessage(Node(node), MSG_ENABLE); }
    static DWORD Disable(int node) { return SendMessage(Node(node), MSG_DISABLE); }
    // One game frame of the mission: the frame counter, actors, then enabled nodes.
    static int Frame() {
        CBase::IncreaseGameFrame();
        return mission()->OnUpdate();
    }

    HOBJECT car = nullptr;

private:
    static inline void (*s_success)(HOBJECT, unsigned) = nullptr;
    static inline void (*s_failure)(HOBJECT, unsigned) = nullptr;
    static inline void (*s_specific)(HOBJECT, unsigned) = nullptr;
};

} // namespace kvtest
