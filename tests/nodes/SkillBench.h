// The node bench for the skill-check nodes: a physics engine, so that the mission's volumes have
// bodies, a car body that is only a record (its heading is the first column of its rotation), and
// the collision test scripted: the car is inside the volumes a test names, in no others.
#pragma once

#include <cmath>
#include <set>

#include "NodeBench.h"
#include "Mission/SkillCheck.h"
#include "System/Input.h"
#include "doubles/PadScanStream.h"
#include "physics/objects/obObject.h"

namespace kvtest {

// A pad whose triangle and circle pressures a test sets.
class HandbrakePad : public PadScanStream {
public:
    u8 triangle = 0, circle = 0;
    void GetPadData(_tagJOYPADSCAN* pScan, unsigned) override {
        *pScan = {};
        pScan->iTriangle = triangle;
        pScan->iCircle = circle;
    }
};

class SkillBench : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        ASSERT_TRUE(g_pSystem->CreatePhysicsEngine(16, 8, false));
        s_pBody = &body;
        s_inside.clear();
        s_previous = g_pfnSkillObjectsIntersect;
        g_pfnSkillObjectsIntersect = &Scripted;
        SetHeading(0.0f);
    }
    void TearDown() override {
        End();
        g_pfnSkillObjectsIntersect = s_previous;
        s_pBody = nullptr;
        g_pSystem->DestroyPhysicsEngine();
        NodeBench::TearDown();
    }

    // Begins the mission; the car gets its body and pad, outside every volume.
    void BeginSkill(const std::string& lines) {
        s_inside.clear();
        Begin(lines);
        Car()->m_pBody = &body;
        Car()->m_pInput = &pad;
    }
    // Whether the car is inside the volume of actor i from now on.
    static void SetInside(int actor, bool bInside) {
        auto* p = reinterpret_cast<PHbaseObj*>(static_cast<uintptr_t>(SendMessage(Actor(actor), 186)));
        ASSERT_NE(p, nullptr) << "the volume has a body";
        if (bInside)
            s_inside.insert(p);
        else
            s_inside.erase(p);
    }
    // The car faces fRadians from +X, turning so that the heading change from +X is +fRadians.
    void SetHeading(float fRadians) {
        body.dynamics.rotation.setColumns(MAv3(std::cos(fRadians), 0.0f, std::sin(fRadians)), MAv3(0.0f, 1.0f, 0.0f),
                                          MAv3(-std::sin(fRadians), 0.0f, std::cos(fRadians)));
    }
    template <class T>
    static T* NodeObject(int i) {
        return static_cast<T*>(static_cast<_tagHANDLE*>(Node(i))->pClass);
    }

    OBobject body{};
    HandbrakePad pad;

private:
    static int Scripted(PHbaseObj* a, PHbaseObj* b) { return b == &s_pBody->head && s_inside.count(a) ? 1 : 0; }
    static inline OBobject* s_pBody = nullptr;
    static inline std::set<PHbaseObj*> s_inside;
    static inline int (*s_previous)(PHbaseObj*, PHbaseObj*) = nullptr;
};

using Events = std::vector<std::string>;
inline const Events kSucceeded{"success 0", "specific 0 64"};
inline const Events kFailed{"failure 0", "specific 0 65"};

} // namespace kvtest
