// End to end in the play scene: the sample car, holding the throttle through a pad script and
// launched towards them, runs into a crate and a fence made as props of placed actors; the
// physics engine's contacts reach the props through their host, the crate is knocked away, the
// fence's board breaks off as a body of its own and the crashes sound.
#include "CarFixture.h"
#include "sound/ImpactProbe.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Mission/Base.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/PropTable.h"
#include "Sound/ee/CrashSound.h"
#include "physics/interface/phEngine.h"
#include "prop/PropWriter.h"

namespace {

const char* const kFullThrottle = R"(0 1 plug dualshock2
0 1 hold cross
)";

// The actor a prop lives in: it forwards the contacts of its body to the prop.
class CPropHostTest : public CBaseObject {
public:
    DWORD MessageHandler(_tagMESSAGE* m) override {
        if (m->dwMessageID == MSG_COLLISION && pProp && m->pParam) pProp->OnPostCollision(static_cast<COLLISIONINFO*>(m->pParam));
        return CBaseObject::MessageHandler(m);
    }
    CProp* pProp = nullptr;
};

class PropCrash : public kvtest::CarScene {
protected:
    void SetUp() override {
        CarScene::SetUp();
        static bool registered = [] {
            new TClassInfo<CPropHostTest>("CPropHostTest", "CBaseObject", g_NoClassProperties);
            return true;
        }();
        (void)registered;
        m_saved = PropSeam();
    }
    void TearDown() override {
        for (auto& [h, p] : m_props) {
            PropPoolDeleteProp(p);
            g_pSystem->DeleteObject(h);
        }
        PropSeam() = m_saved;
        m_pImpacts.reset();
        CarScene::TearDown();
    }
    CProp* Place(_tagPROP* record, MAv3 at) {
        _tagCREATESTRUCT cs;
        std::memset(&cs, 0, sizeof cs);
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.uFlags = 8;
        cs.iGeometry = -1;
        HOBJECT h = g_pSystem->CreateActor("CPropHostTest", &cs);
        if (!h) return nullptr;
        CProp* p = PropPoolNewProp();
        m_props.push_back({h, p});
        if (!p->Create(h, record, at, MAq(), 1, 0, 0)) return nullptr;
        static_cast<CPropHostTest*>(GetLiveHandle(h)->pClass)->pProp = p;
        return p;
    }
    std::vector<std::pair<HOBJECT, CProp*>> m_props;
    PropSeams m_saved{};
    std::unique_ptr<kvtest::ImpactProbe> m_pImpacts;
};

TEST_F(PropCrash, TheCarTumblesCratesAndBreaksTheFencesBoardOff) {
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    kvprop::TableDesc desc;
    // The fence's body covers its board as well as its posts, so the car meets the board.
    kvprop::PropDesc fenceDesc = kvprop::Fence(3.0f, 1.2f);
    fenceDesc.collision->solids.push_back(kvpdl::At(kvpdl::Box(2.9f, 0.6f, 0.05f), 0.0f, 0.6f, 0.0f));
    desc.props = {kvprop::Crate(), fenceDesc};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(kvprop::WritePropTable(desc, bytes, error)) << error;
    auto* table = static_cast<_tagPROPTABLE*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 128));
    std::memcpy(table, bytes.data(), bytes.size());
    ASSERT_TRUE(PropTableResolve(table, static_cast<u32>(bytes.size()), 0)) << PropTableLastError();

    m_pImpacts = std::make_unique<kvtest::ImpactProbe>();
    m_pImpacts->Listen(MAv3(0.0f, 1.0f, 14.0f));
    kvtest::ScriptedInput input(kFullThrottle);
    VEHICLE_INIT_POS start{MAv3(0, 1, 0), MAq(MAm4::CreateIdentity()), &input};
    HOBJECT hCar = CreateVehicle(0, start, 0);
    ASSERT_NE(hCar, nullptr);
    m_cars.push_back(hCar);
    Car* car = static_cast<Car*>(GetLiveHandle(hCar)->pClass);
    SendMessage(hCar, 386); // leave static
    gs_pPlayerCar = car;

    CProp* crate = Place(PropTableGetProp(table, 0), MAv3(0.0f, 0.5f, 10.0f));
    CProp* fence = Place(PropTableGetProp(table, 1), MAv3(0.0f, 0.0f, 18.0f));
    ASSERT_TRUE(crate && fence);
    const MAv3 crateStart = *phObjectPosition(&crate->m_pPhysicsObject->head);

    // Launched at 15 m/s towards the props, so the test does not hang on the tyre model.
    MAv3 launch(0.0f, 0.0f, 15.0f);
    phObjectMakeBallistic(car->body);
    phObjectVelocitySet(car->body, &launch);
    CBase::ResetGameFrame();
    bool boardOff = false;
    float crateTravel = 0.0f;
    for (int f = 0; f < 400 && !boardOff; ++f) {
        CBase::IncreaseGameFrame();
        input.SetFrame(f);
        SendMessage(hCar, MSG_UPDATE);
        phEngineRun(g_pPhysicsEngine, 0.02f);
        for (auto& [h, p] : m_props) p->OnUpdate();
        if (crate->m_pPhysicsObject) {
            const MAv3 d = *phObjectPosition(&crate->m_pPhysicsObject->head) - crateStart;
            crateTravel = std::fmax(crateTravel, std::sqrt(d.dot(d)));
        }
        boardOff = fence->m_pRoot->m_pChild->IsBrokenOff();

    }
    gs_pPlayerCar = nullptr;
    const MAv3 carAt = GetObjectPosition(hCar);
    EXPECT_GT(crateTravel, 1.0f) << "the crate was pushed along; the car reached z " << carAt.z();
    EXPECT_TRUE(boardOff) << "the car reached z " << carAt.z();
    EXPECT_NE(fence->m_pRoot->m_pChild->m_pPhysicsObject, nullptr) << "the board flies as a body";
    EXPECT_FALSE(kvtest::ImpactProbe::Started().empty()) << "crash sounds were started";
}

} // namespace
