// A mission of animated props, target animators and clutter on the real physics over flat ground:
// missions come from the mission writer's description lines, props from the prop writer (prop 0
// a 1 m crate, prop 1 a crate drawn 0.25 m below its body). Frames run as the play state runs
// them: the physics, every actor's update, then the game frame. Drawing goes to a recording
// double.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropSeams.h"
#include "System/MemoryStream.h"
#include "System/Serialise.h"
#include "mps/MpsText.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"
#include "prop/PropWriter.h"
#include "vehicles/CarFixture.h"

namespace kvtest {

inline std::vector<MAm4>& AnimQueued3D() {
    static std::vector<MAm4> s;
    return s;
}

class AnimScene : public CarScene {
protected:
    void SetUp() override {
        CarScene::SetUp();
        Ground();
        m_saved = PropSeam();
        PropSeam().IsCulled = [](const MAm4&, MAv4, const BoundingSphere&) { return false; };
        PropSeam().IsClipped = [](const MAm4&, MAv4, const BoundingSphere&, float* z) {
            *z = 10.0f;
            return false;
        };
        PropSeam().Queue = [](const PropRenderInstance& i) { AnimQueued3D().push_back(i.world); };
        PropSeam().RenderShadow = [](const MAm4&, const ShadowModel*, ModifiableModel* const*, MAv4*, MAv4*, int) {};
        AnimQueued3D().clear();
    }
    void TearDown() override {
        mission()->Reset();
        mission()->Unload();
        mission()->m_bRecording = 1;
        mission()->m_hPlayer = nullptr;
        EXPECT_EQ(PropPoolLiveProps(), 0) << "every prop went back to the pool";
        PropSeam() = m_saved;
        CarScene::TearDown();
    }
    static CMission* mission() { return CMission::GetInstance(); }

    // Loads the lines (after `edit`, when given, has changed the mission), makes the actors and
    // hands them their properties and initial update at game frame 0.
    void Start(const std::string& lines, const std::function<void(mps::Mission&)>& edit = {}) {
        mps::Mission m = mps::ParseText("settings type=1 level=1 timelimit=30\n" + lines);
        if (edit) edit(m);
        kvprop::TableDesc desc;
        kvprop::PropDesc low = kvprop::Crate();
        low.gfxToPhysics = kvprop::Translation(0.0f, -0.25f, 0.0f);
        desc.props = {kvprop::Crate(), low};
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, m.props, error)) << error;
        StartMission(m);
    }
    // The same for a mission that brings its own prop table.
    void StartMission(const mps::Mission& m) {
        mission()->Reset();
        mission()->Unload();
        m_file = mps::Write(m);
        CBase::ResetGameFrame();
        ASSERT_TRUE(mission()->LoadImage(m_file.data(), static_cast<unsigned>(m_file.size())))
            << mission()->GetLoadRefusal();
        mission()->Initialize(1);
        mission()->Begin();
    }
    static HOBJECT H(int i) { return mission()->ResolveInstance(i); }
    template <class T>
    static T* A(int i) {
        _tagHANDLE* h = GetLiveHandle(H(i));
        return h ? static_cast<T*>(h->pClass) : nullptr;
    }
    static void Frame(int n = 1) {
        for (int f = 0; f < n; ++f) {
            phEngineRun(g_pPhysicsEngine, 1.0f / 50.0f);
            for (int i = 0; i < mission()->GetInstanceCount(); ++i)
                if (H(i)) SendMessage(H(i), MSG_UPDATE);
            CBase::IncreaseGameFrame();
        }
    }
    static void SetGameFrame(u32 uFrame) {
        CBase::ResetGameFrame();
        while (CBase::GetGameFrame() < uFrame) CBase::IncreaseGameFrame();
    }
    static OBobject* Body(int i) { return GetPhysicsObject(H(i)); }
    static MAv3 BodyAt(int i) { return *phObjectPosition(&Body(i)->head); }
    static MAm4 Transform190(HOBJECT h) {
        MAm4 m = MAm4::CreateIdentity();
        SendMessage(h, MSG_GETTRANSFORM, &m);
        return m;
    }

    // The actor's snapshot (the whole OnSerialise record) and its restore; the restore's answer.
    template <class T>
    static std::vector<u8> Save(T* pActor) {
        std::vector<u8> buffer(4096);
        CMemoryStream mem;
        mem.Open(buffer.data(), static_cast<unsigned>(buffer.size()));
        SerialiseOut out(&mem);
        pActor->OnSerialise(out);
        buffer.resize(mem.GetPosition());
        return buffer;
    }
    template <class T>
    static BOOL Load(T* pActor, std::vector<u8> bytes) {
        CMemoryStream mem;
        mem.Open(bytes.data(), static_cast<unsigned>(bytes.size()));
        SerialiseIn in(&mem);
        return pActor->OnSerialise(in);
    }

    mps::Bytes m_file;
    PropSeams m_saved{};
};

} // namespace kvtest
