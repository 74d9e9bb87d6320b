// The car AI's scene: the flat ground of CarScene with the canonical car, AI paths and waypoints
// made from route data of the mission writer (tools/lib/mps/MpsRoutes.h), and a driver made the
// way the mission makes it (message 160 to the path). Step runs one game frame as the play does:
// the input streams, the physics step, then the cars.
#pragma once

#include "CarFixture.h"

#include "Actors/AIPath.h"
#include "Actors/CarAI.h"
#include "mps/MpsRoutes.h"

#include <cmath>
#include <vector>

namespace kvtest {

// A test's ear on an actor: notes message ids and their pointer parameters, passes all on.
class PointerTap : public CCmdTarget {
public:
    struct Heard {
        DWORD id;
        void* pParam;
        DWORD dwParam;
        u32 frame;
    };
    PointerTap(HOBJECT h, std::vector<DWORD> ids) : m_h(h), m_ids(std::move(ids)) { LinkObject(m_h, this); }
    ~PointerTap() override { UnlinkObject(m_h, this); }
    DWORD MessageHandler(_tagMESSAGE* m) override {
        if (m->hTarget == m_h)
            for (DWORD id : m_ids)
                if (id == m->dwMessageID) heard.push_back({id, m->pParam, m->dwParam, CBase::GetGameFrame()});
        if (m->dwMessageID != MSG_DESTROY) return DeferMessage(m);
        CCmdTarget* pNext = GetNextLink();
        UnlinkObject(m_h, this);
        return pNext ? pNext->MessageHandler(m) : 0;
    }
    int Count(DWORD id) const {
        int n = 0;
        for (const Heard& x : heard) n += x.id == id;
        return n;
    }
    std::vector<Heard> heard;

private:
    HOBJECT m_h;
    std::vector<DWORD> m_ids;
};

class CarAIScene : public CarScene {
protected:
    void SetUp() override {
        CarScene::SetUp();
        CBase::ResetGameFrame();
        CCarAI::s_pfnReport = nullptr;
    }
    void TearDown() override {
        if (m_ai) m_ai->Release();
        m_ai = nullptr;
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it) g_pSystem->DeleteObject(*it);
        m_actors.clear();
        CBase::ResetGameFrame();
        CarScene::TearDown();
    }

    HOBJECT Actor(const char* pszClass, std::vector<uint8_t>* pData = nullptr) {
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.iGeometry = -1;
        cs.pContext = pData && !pData->empty() ? pData->data() : nullptr;
        cs.uContext = pData ? static_cast<u32>(pData->size()) : 0;
        HOBJECT h = g_pSystem->CreateActor(pszClass, &cs);
        if (h) m_actors.push_back(h);
        return h;
    }
    template <class T>
    static T* Object(HOBJECT h) {
        return static_cast<T*>(__GetClassPointer(h));
    }

    // The path over `data` (kept by the test) with its properties, and a chain of waypoints
    // with these flags (the path's first waypoint is the chain's head).
    CAIPath* Path(std::vector<uint8_t>& data, float total, std::vector<int> flags = {}, int firstKnot = 0, float firstTime = 0.0f) {
        m_hPath = Actor("CAIPath", &data);
        CAIPath* p = Object<CAIPath>(m_hPath);
        p->m_fTotalPathTime = total;
        p->m_iFirstWaypointKnot = firstKnot;
        p->m_fFirstWaypointTime = firstTime;
        m_waypoints.clear();
        for (int f : flags) {
            HOBJECT h = Actor("CarAIWaypoint");
            Object<CarAIWaypoint>(h)->m_iFlags = f;
            if (!m_waypoints.empty()) Object<CarAIWaypoint>(m_waypoints.back())->m_hNextWaypoint = h;
            m_waypoints.push_back(h);
        }
        p->m_hFirstWaypoint = m_waypoints.empty() ? nullptr : m_waypoints.front();
        return p;
    }

    // The driver the path makes for the car (message 160), installed as the car's input.
    CCarAI* Driver(HOBJECT hCar) {
        IInputStream* made = nullptr;
        _tagINPUTCREATE ic{hCar, &made, IST_AI_Path};
        EXPECT_EQ(SendMessage(m_hPath, MSG_INPUTCREATE, &ic), 1u);
        m_ai = static_cast<CCarAI*>(made);
        if (m_ai) {
            m_ai->SetOwner(hCar);
            Object<Car>(hCar)->pInput = m_ai;
        }
        return m_ai;
    }

    void Step() {
        if (m_ai) m_ai->Update();
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        for (HOBJECT h : m_cars) SendMessage(h, MSG_UPDATE);
    }

    static MAv3 At(const Car& c) { return *phObjectPosition(&c.body->head); }

    // A straight run along +z from (0, 0, z0), `segments` segments of `length` metres each.
    static mps::Route Straight(float z0, int segments, float length, std::vector<mps::RouteWaypoint> waypoints) {
        mps::Route r;
        for (int k = 0; k <= segments; ++k)
            r.knots.push_back({{0.0f, 0.0f, z0 + length * static_cast<float>(k)}, {0.0f, length / 3.0f}, {}});
        r.waypoints = std::move(waypoints);
        return r;
    }

    std::vector<HOBJECT> m_actors;
    std::vector<HOBJECT> m_waypoints;
    HOBJECT m_hPath = nullptr;
    CCarAI* m_ai = nullptr;
};

} // namespace kvtest
