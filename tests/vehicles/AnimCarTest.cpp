// The animated car: its keys played over game time on the flat ground of the car scene, with the
// real physics library carrying the body between frames; the paths it refuses; its snapshot. Then
// on the sample level, made by a mission: started by the mission's activity node, it passes
// through a parked car and becomes an ordinary car at the player's first touch, the same way on
// every run.
#include "CarDriveFixture.h"

#include "Actors/AnimCar.h"
#include "Actors/Wheel.h"
#include "Mission/ObjectApi.h"
#include "System/MemoryStream.h"
#include "System/SerialiseFields.h"
#include "mps/MpsAnimCar.h"
#include "mps/MpsText.h"
#include "physics/interface/phEngine.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using mps::AnimCarKey;

AnimCarKey KeyAt(float x, float y, float z, float yawDegrees = 0.0f)
{
    return mps::PoseKey(x, y, z, yawDegrees);
}

MAv3 Pos(const AnimCarKey& k) { return MAv3(k.position[0], k.position[1], k.position[2]); }

MAq Quat(const AnimCarKey& k) { return MAq(k.orientation[0], k.orientation[1], k.orientation[2], k.orientation[3]); }

// The angle in radians between two orientations, precise for small ones.
float AngleBetween(const MAq& a, const MAq& b)
{
    const MAq r = a.getConjugate() * b;
    return 2.0f * std::asin(std::min(1.0f, r.getVector().length()));
}

void ExpectNear(const MAv3& got, const MAv3& want, float tolerance, const char* what)
{
    EXPECT_LE((got - want).length(), tolerance) << what << ": (" << got.x() << ", " << got.y() << ", " << got.z()
                                                << ") instead of (" << want.x() << ", " << want.y() << ", " << want.z() << ")";
}

class AnimCarScene : public kvtest::CarScene {
protected:
    void SetUp() override
    {
        CarScene::SetUp();
        CBase::ResetGameFrame();
    }
    void TearDown() override
    {
        gs_pPlayerCar = nullptr;
        CBase::ResetGameFrame();
        CarScene::TearDown();
    }
    // The disc with `vehicle` as model 0, and the flat ground.
    void Scene(const van::Vehicle& vehicle = van::CanonicalCar())
    {
        Disc(van::Write(vehicle));
        Ground();
    }

    // An animated car made as the mission makes one: its creation data inside a record whose
    // last word is the data's size; model 0 set up at `at`.
    CAnimCar* MakeAnimCar(const mps::Bytes& path, MAv3 at = MAv3(0, 0, 0))
    {
        std::vector<uint8_t>& record = m_records.emplace_back(4 + path.size());
        const s32 size = static_cast<s32>(path.size());
        std::memcpy(record.data(), &size, 4);
        if (!path.empty())
            std::memcpy(record.data() + 4, path.data(), path.size());
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.uFlags = 8;
        cs.iGeometry = -1;
        cs.pContext = record.data() + 4;
        cs.uContext = static_cast<u32>(record.size() - 4);
        const HOBJECT h = g_pSystem->CreateActor("CAnimCar", &cs);
        if (!h)
            return nullptr;
        m_cars.push_back(h);
        VEHICLE_INIT_POS start{at, MAq(MAm4::CreateIdentity()), nullptr};
        SendMessage(h, MSG_CAR_SETVEHICLE, &start, 0);
        SendMessage(h, MSG_INITIALUPDATE);
        return static_cast<CAnimCar*>(GetLiveHandle(h)->pClass);
    }

    // Starts the path now, lets `frames` game frames pass and updates the car once.
    static void PlayFor(CAnimCar* car, int frames)
    {
        SendMessage(car->GetThisObject(), MSG_ANIMCAR_START);
        for (int f = 0; f < frames; ++f)
            CBase::IncreaseGameFrame();
        SendMessage(car->GetThisObject(), MSG_UPDATE);
    }
    // Game frames as the play state runs them: the physics step, then the car's update.
    static void Frames(CAnimCar* car, int n)
    {
        for (int f = 0; f < n; ++f) {
            phEngineRun(g_pPhysicsEngine, 0.02f);
            CBase::IncreaseGameFrame();
            SendMessage(car->GetThisObject(), MSG_UPDATE);
        }
    }
    static MAv3 BodyAt(const Car* c) { return *phObjectPosition(&c->body->head); }
    static MAq BodyTurn(const Car* c) { return *phObjectOrientation(c->body); }

    std::vector<std::vector<uint8_t>> m_records;
};

// Five keys over 2 s (h = 0.5) at growing spacing, so each stretch has its own speed; key k has
// steering 100 k and compression 0.01 k + 0.002 w on wheel w.
std::vector<AnimCarKey> FiveKeys()
{
    std::vector<AnimCarKey> keys;
    const float x[] = {0, 1, 3, 6, 10};
    for (int k = 0; k < 5; ++k) {
        AnimCarKey key = KeyAt(x[k], 0.6f, 2.0f);
        key.steering = 100.0f * static_cast<float>(k);
        for (int w = 0; w < 4; ++w)
            key.compression[static_cast<size_t>(w)] = 0.01f * static_cast<float>(k) + 0.002f * static_cast<float>(w);
        keys.push_back(key);
    }
    return keys;
}

TEST_F(AnimCarScene, KeysPlayAtEqualStepsOverTheDurationAndTheLastIsHeld)
{
    Scene();
    const std::vector<AnimCarKey> keys = FiveKeys();
    CAnimCar* car = MakeAnimCar(mps::AnimCarData(2.0f, keys));
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->GetKeyCount(), 5);
    ASSERT_EQ(car->wheelCount, 4);
    struct Case {
        int frames; // after the start
        int i;      // -1: past the end
        float f;
    };
    // Each case starts the path again: a new start during playback plays from key 0.
    const Case cases[] = {{0, 0, 0.0f}, {25, 1, 0.0f}, {60, 2, 0.4f}, {99, 3, 0.96f}, {100, -1, 0}, {150, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.frames * 0.02f << " s");
        PlayFor(car, c.frames);
        const Wheel* const* wheels = car->wheels;
        if (c.i < 0) {
            const AnimCarKey& last = keys.back();
            ExpectNear(BodyAt(car), Pos(last), 1e-5f, "position");
            ExpectNear(car->GetVelocity(), MAv3(0, 0, 0), 0.0f, "velocity");
            ExpectNear(*phObjectAngularMomentum(car->body), MAv3(0, 0, 0), 0.0f, "angular momentum");
            EXPECT_EQ(car->m_fSpeedForSound, 0.0f);
            EXPECT_EQ(car->m_fAccelPressureForSound, 0);
            EXPECT_EQ(car->cp.wheelAngle, 400.0f);
            for (int w = 0; w < 4; ++w) {
                EXPECT_EQ(wheels[w]->rollRate, 0.0f) << w;
                EXPECT_NEAR(wheels[w]->susCompression, last.compression[static_cast<size_t>(w)], 1e-6f) << w;
            }
            ExpectNear(GetObjectPosition(car->GetThisObject()), Pos(last), 1e-5f, "the object's position");
            continue;
        }
        const AnimCarKey &a = keys[static_cast<size_t>(c.i)], &b = keys[static_cast<size_t>(c.i) + 1];
        const MAv3 velocity = (Pos(b) - Pos(a)) / 0.5f;
        ExpectNear(BodyAt(car), Pos(a) + (Pos(b) - Pos(a)) * c.f, 1e-4f, "position");
        ExpectNear(car->GetVelocity(), velocity, 1e-4f, "velocity");
        ExpectNear(GetObjectPosition(car->GetThisObject()), BodyAt(car), 0.0f, "the object's position");
        EXPECT_NEAR(car->m_fSpeedForSound, velocity.length(), 1e-4f);
        EXPECT_EQ(car->m_fAccelPressureForSound, 100);
        EXPECT_NEAR(car->cp.wheelAngle, a.steering + (b.steering - a.steering) * c.f, 1e-3f);
        ASSERT_GT(car->cp.radiusOfDrivenWheels, 0.0f);
        for (int w = 0; w < 4; ++w) {
            const size_t s = static_cast<size_t>(w);
            EXPECT_NEAR(wheels[w]->susCompression, a.compression[s] + (b.compression[s] - a.compression[s]) * c.f, 1e-6f) << w;
            EXPECT_NEAR(wheels[w]->rollRate, velocity.length() / car->cp.radiusOfDrivenWheels, 1e-3f) << w;
        }
    }
}

// The velocities a key pair gives the body carry it, through one physics step, to the pose the
// path gives the next frame: turning left or right, the slight turn the blend takes straight,
// rolling about an axis the car has already turned, and a key stored as its negated quaternion
// (the same orientation, which must not spin the car round the long way).
TEST_F(AnimCarScene, TheBodysOwnMotionCarriesItToTheNextFramesPose)
{
    Scene();
    auto turned = [](AnimCarKey k, const MAq& by) {
        const MAq q = Quat(k) * by;
        k.orientation = {q[0], q[1], q[2], q[3]};
        return k;
    };
    auto negated = [](AnimCarKey k) {
        for (float& f : k.orientation)
            f = -f;
        return k;
    };
    struct Case {
        const char* name;
        AnimCarKey from, to;
    };
    const MAq roll30(MAv3(0, 0, 1), 0.5235988f), pitch20(MAv3(1, 0, 0), 0.3490659f);
    const Case cases[] = {
        {"straight ahead", KeyAt(0, 0.6f, 0), KeyAt(0, 0.6f, 5)},
        {"a quarter turn left", KeyAt(0, 0.6f, 0, 0), KeyAt(3, 0.6f, 3, 90)},
        {"a turn right", KeyAt(0, 0.6f, 0, 0), KeyAt(-2, 0.6f, 3, -60)},
        {"a slight turn", KeyAt(0, 0.6f, 0, 0), KeyAt(1, 0.6f, 5, 20)},
        {"rolling while turned", KeyAt(0, 0.6f, 0, 90), turned(KeyAt(4, 0.6f, 0, 90), roll30)},
        {"climbing while turned", KeyAt(0, 0.6f, 0, 45), turned(KeyAt(3, 2.0f, 3, 45), pitch20)},
        {"a key stored negated", KeyAt(0, 0.6f, 0, 0), negated(KeyAt(1, 0.6f, 4, 40))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAnimCar* car = MakeAnimCar(mps::AnimCarData(1.0f, {c.from, c.to}), MAv3(0, 0.6f, -10));
        ASSERT_NE(car, nullptr);
        PlayFor(car, 20);
        for (int frame = 0; frame < 3; ++frame) {
            phEngineRun(g_pPhysicsEngine, 0.02f);
            const MAv3 carried = BodyAt(car);
            const MAq turnedTo = BodyTurn(car);
            CBase::IncreaseGameFrame();
            SendMessage(car->GetThisObject(), MSG_UPDATE);
            ExpectNear(carried, BodyAt(car), 1e-4f, "position");
            EXPECT_LT(AngleBetween(turnedTo, BodyTurn(car)), 1e-3f) << "frame " << frame;
        }
        SendMessage(car->GetThisObject(), MSG_ANIMCAR_STOP);
    }
}

// A key's yaw turns the car as the mission's "yaw" line turns an instance, and forward is where
// the line says: yaw 90 faces +x.
TEST(AnimCarKeys, AKeysYawIsTheMissionsYaw)
{
    for (float yaw : {0.0f, 90.0f, -60.0f, 180.0f, 37.5f}) {
        SCOPED_TRACE(yaw);
        const mps::Mission m = mps::ParseText("instance class=3 key=1,1 pos=0,0,0\nyaw " + std::to_string(yaw) + "\n");
        MAm4 rows = MAm4::CreateIdentity();
        for (int r = 0; r < 3; ++r)
            rows[r] = MAv4(m.instances[0].matrix[static_cast<size_t>(4 * r)], m.instances[0].matrix[static_cast<size_t>(4 * r + 1)],
                           m.instances[0].matrix[static_cast<size_t>(4 * r + 2)], 0.0f);
        const MAq key = Quat(KeyAt(0, 0, 0, yaw));
        EXPECT_LT(AngleBetween(MAq(rows), key), 1e-5f);
        const MAm4 turned(key, MAv3(0, 0, 0));
        const float a = yaw * 0.017453292f;
        ExpectNear(MAv3(turned[2]), MAv3(std::sin(a), 0, std::cos(a)), 1e-5f, "forward");
    }
}

TEST_F(AnimCarScene, StopZeroesItsMotionAndLeavesItWhereItIs)
{
    Scene();
    CAnimCar* car = MakeAnimCar(mps::AnimCarData(2.0f, FiveKeys()));
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->IsPlaying());
    PlayFor(car, 0);
    Frames(car, 40);
    ASSERT_GT(car->GetVelocity().length(), 1.0f);
    SendMessage(car->GetThisObject(), MSG_ANIMCAR_STOP);
    EXPECT_FALSE(car->IsPlaying());
    ExpectNear(car->GetVelocity(), MAv3(0, 0, 0), 0.0f, "velocity");
    ExpectNear(*phObjectAngularMomentum(car->body), MAv3(0, 0, 0), 0.0f, "angular momentum");
    const MAv3 stopped = BodyAt(car);
    Frames(car, 50);
    ExpectNear(BodyAt(car), stopped, 1e-6f, "position after 50 frames");
    // A new start plays from the first key.
    PlayFor(car, 0);
    ExpectNear(BodyAt(car), Pos(FiveKeys()[0]), 1e-6f, "position on a new start");
}

TEST_F(AnimCarScene, WheelsRollWithTheSpeedOnlyWhenTheDrivenWheelsHaveASize)
{
    // Twenty wheels: the first four take the keys' compression, the others none.
    Scene(van::Variant("wheels20"));
    CAnimCar* car = MakeAnimCar(mps::AnimCarData(2.0f, FiveKeys()));
    ASSERT_NE(car, nullptr);
    ASSERT_GT(car->wheelCount, 4);
    PlayFor(car, 60);
    const float rate = car->wheels[0]->rollRate;
    EXPECT_GT(rate, 0.0f);
    for (int w = 4; w < car->wheelCount; ++w) {
        EXPECT_EQ(car->wheels[w]->susCompression, 0.0f) << w;
        EXPECT_EQ(car->wheels[w]->rollRate, rate) << w;
    }
    car->cp.radiusOfDrivenWheels = 0.0f;
    PlayFor(car, 60);
    for (int w = 0; w < car->wheelCount; ++w)
        EXPECT_EQ(car->wheels[w]->rollRate, 0.0f) << w;
    EXPECT_GT(car->m_fSpeedForSound, 0.0f);
}

TEST_F(AnimCarScene, APathThatCannotBePlayedLeavesTheCarIdle)
{
    Scene();
    const AnimCarKey a = KeyAt(0, 0.6f, 0), b = KeyAt(0, 0.6f, 8);
    auto with = [&](float x, std::array<float, 4> q) {
        AnimCarKey k = b;
        k.position[0] = x;
        k.orientation = q;
        return mps::AnimCarData(2.0f, {a, k});
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    mps::Bytes cut = mps::AnimCarData(2.0f, {a, b});
    cut.resize(12);
    struct Case {
        const char* name;
        mps::Bytes data;
    };
    const Case cases[] = {
        {"no data", {}},
        {"a head cut short", cut},
        {"no keys", mps::AnimCarData(2.0f, {})},
        {"one key", mps::AnimCarData(2.0f, {a})},
        {"a negative count", mps::AnimCarData(2.0f, {a, b}, -1)},
        {"a count past the keys", mps::AnimCarData(2.0f, {a, b}, 3)},
        {"a count past the keys by a long way", mps::AnimCarData(2.0f, {a, b}, 0x7fffffff)},
        {"no duration", mps::AnimCarData(0.0f, {a, b})},
        {"a negative duration", mps::AnimCarData(-2.0f, {a, b})},
        {"a duration that is not a number", mps::AnimCarData(nan, {a, b})},
        {"keys a millionth of a second apart", mps::AnimCarData(1e-6f, {a, b})},
        {"a position that is not a number", with(nan, {0, 0, 0, 1})},
        {"a position a million kilometres away", with(1e9f, {0, 0, 0, 1})},
        {"a zero quaternion", with(0, {0, 0, 0, 0})},
        {"an infinite quaternion", with(0, {0, std::numeric_limits<float>::infinity(), 0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* why = nullptr;
        EXPECT_EQ(AnimCarCheckPath(c.data.empty() ? nullptr : c.data.data(), c.data.size(), &why), 0);
        EXPECT_STRNE(why, "");
        CAnimCar* car = MakeAnimCar(c.data, MAv3(0, 0.6f, -10));
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->AnimData, nullptr);
        const MAv3 before = BodyAt(car);
        PlayFor(car, 0);
        Frames(car, 30);
        EXPECT_FALSE(car->IsPlaying());
        ExpectNear(BodyAt(car), before, 0.0f, "position");
    }
    // Two keys filling the data exactly play, and the mission's bytes are left as they were.
    const mps::Bytes exact = mps::AnimCarData(2.0f, {a, b});
    CAnimCar* car = MakeAnimCar(exact, MAv3(0, 0.6f, -10));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetKeyCount(), 2);
    PlayFor(car, 0);
    Frames(car, 150);
    ExpectNear(BodyAt(car), Pos(b), 1e-5f, "the last key");
    EXPECT_TRUE(std::equal(exact.begin(), exact.end(), m_records.back().begin() + 4));
}

// Message 130 asks whether a contact may be resolved: refused while the path plays, whatever the
// other body; the player's car's body is the exception, and its touch makes the car an ordinary
// one for good, its springs carrying on from the compression the path gave them.
TEST_F(AnimCarScene, OnlyThePlayersBodyIsFeltAndItsTouchIsForGood)
{
    Scene();
    CAnimCar* car = MakeAnimCar(mps::AnimCarData(2.0f, FiveKeys()));
    HOBJECT hOther = nullptr, hPlayer = nullptr;
    Car* other = Make(0, MAv3(10, 0, 10), 0, &hOther);
    Car* player = Make(0, MAv3(-10, 0, 10), 0, &hPlayer);
    ASSERT_TRUE(car && other && player);
    gs_pPlayerCar = player;
    PlayFor(car, 60);
    for (int w = 0; w < 4; ++w)
        car->wheels[w]->oldCompression = -1.0f;
    auto contact = [&](Car* with) {
        COLLISIONINFO ci{};
        ci.pOtherObject = &with->body->head;
        return SendMessage(car->GetThisObject(), MSG_PRECOLLISION, &ci, 0);
    };
    EXPECT_EQ(contact(other), 0u);
    EXPECT_EQ(car->BehaveLikeACar, 0);
    EXPECT_EQ(car->wheels[0]->oldCompression, -1.0f);
    EXPECT_EQ(contact(player), 1u);
    EXPECT_EQ(car->BehaveLikeACar, 1);
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(car->wheels[w]->oldCompression, car->wheels[w]->susCompression) << w;
    EXPECT_EQ(contact(other), 1u) << "an ordinary car feels every contact";
    // The path no longer moves it: a new start changes nothing but the clock.
    PlayFor(car, 10);
    EXPECT_EQ(car->BehaveLikeACar, 1);
    EXPECT_GT((BodyAt(car) - Pos(FiveKeys()[0])).length(), 1.0f);
}

TEST_F(AnimCarScene, ItsSnapshotIsTheCarsAndEightBytesMore)
{
    Scene();
    CAnimCar* car = MakeAnimCar(mps::AnimCarData(2.0f, FiveKeys()));
    CAnimCar* other = MakeAnimCar(mps::AnimCarData(2.0f, FiveKeys()), MAv3(5, 0, 5));
    ASSERT_TRUE(car && other);
    car->BehaveLikeACar = 1;
    car->StartTime = 1.5f;
    CMemoryStream asCar, asAnimCar;
    ASSERT_TRUE(asCar.Open(MEMSTREAM_DATA, 1 << 16));
    ASSERT_TRUE(asAnimCar.Open(MEMSTREAM_DATA, 1 << 16));
    {
        SerialiseOut out(&asCar);
        car->Car::OnSerialise(out);
    }
    {
        SerialiseOut out(&asAnimCar);
        EXPECT_EQ(car->OnSerialise(out), 1);
    }
    const unsigned size = asCar.GetPosition();
    ASSERT_EQ(asAnimCar.GetPosition(), size + 8);
    const u8* tail = asAnimCar.GetRawBuffer() + size;
    s32 behave;
    float start;
    std::memcpy(&behave, tail, 4);
    std::memcpy(&start, tail + 4, 4);
    EXPECT_EQ(behave, 1);
    EXPECT_EQ(start, 1.5f);
    asAnimCar.MoveTo(0);
    SerialiseIn in(&asAnimCar);
    other->OnSerialise(in);
    EXPECT_EQ(other->BehaveLikeACar, 1);
    EXPECT_EQ(other->StartTime, 1.5f);
}

// ---- On the sample level, made by a mission -------------------------------------------------

// The sample level's flat start: the player's car at (11, 16) facing along the course; the
// animated car crosses the course 3 m ahead of it, from z 4 to z 28 in 4 s, started by the
// activity node the start node enables at frame 50; in its way at z 22 stands `inTheWay`.
mps::Mission CrossingMission(bool playerInTheWay)
{
    std::string text = R"(settings type=1 level=1 timelimit=60 missionid=8
instance class=2 key=1,1 pos=)" + std::string(playerInTheWay ? "14,0,22" : "11,0,16") + R"(
prop text pCarModel 0 0
instance class=6 key=1,2 pos=)" + std::string(playerInTheWay ? "11,0,8" : "14,0,22") + R"(
prop text pCarModel 0 0
instance class=28 key=1,3 pos=14,0,4
prop text pCarModel 0 0
animcar 4
animkey 14,0.5,4
animkey 14,0.5,10
animkey 14,0.5,16 yaw=-10
animkey 14,0.5,22
animkey 14,0.5,28
node class=2 key=256,1 wire=1:1
node class=16 key=256,2
prop enum pActivity 8
player-vehicles 0
)";
    mps::Mission m = mps::ParseText(text);
    // The activity node names its actor in its creation data: one actor, instance 2.
    m.nodes[1].creation = {1, 0, 0, 0, 2, 0, 0, 0};
    return m;
}

class AnimCarOnTheSampleLevel : public kvtest::CarDrive {
protected:
    void TearDown() override
    {
        gs_pPlayerCar = nullptr;
        CMission::GetInstance()->Unload();
        CarDrive::TearDown();
    }
    struct Frame {
        MAv3 anim, parked, player;
        bool operator==(const Frame& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
    };
    // Loads the mission and plays `frames` game frames as the play state does: the physics step,
    // then the mission's update (nodes and actors).
    std::vector<Frame> Run(const mps::Mission& m, int frames)
    {
        std::vector<Frame> out;
        CBase::ResetGameFrame();
        CMission* mission = CMission::GetInstance();
        const mps::Bytes bytes = mps::Write(m);
        m_image = bytes;
        if (!mission->LoadImage(m_image.data(), static_cast<unsigned>(m_image.size()))) {
            ADD_FAILURE() << mission->GetLoadRefusal();
            return out;
        }
        mission->Initialize(1);
        mission->Begin();
        anim = dynamic_cast<CAnimCar*>(__GetClassPointer(mission->ResolveInstance(2)));
        parked = dynamic_cast<Car*>(__GetClassPointer(mission->ResolveInstance(1)));
        player = dynamic_cast<Car*>(__GetClassPointer(mission->GetPlayer()));
        if (!anim || !parked || !player || !anim->body || !parked->body || !player->body) {
            ADD_FAILURE() << "the mission's cars were not made";
            return out;
        }
        gs_pPlayerCar = player;
        SendMessage(parked->GetThisObject(), 386);
        SendMessage(player->GetThisObject(), 386);
        for (int f = 0; f < frames; ++f) {
            phEngineRun(g_pPhysicsEngine, 0.02f);
            CBase::IncreaseGameFrame();
            mission->OnUpdate();
            out.push_back({At(*anim), At(*parked), At(*player)});
            if (anim->BehaveLikeACar && touchedAt < 0)
                touchedAt = f;
        }
        return out;
    }
    // The path's position at game time t after its start, between keys of 1 s.
    static MAv3 OnThePath(float t)
    {
        const float z = 4.0f + 6.0f * std::min(std::max(t, 0.0f), 4.0f);
        return MAv3(14.0f, 0.5f, z);
    }

    mps::Bytes m_image;
    CAnimCar* anim = nullptr;
    Car* parked = nullptr;
    Car* player = nullptr;
    int touchedAt = -1;
};

TEST_F(AnimCarOnTheSampleLevel, ItDrivesThroughAParkedCarAlongItsKeys)
{
    SampleLevel(van::Write(van::SampleCar()));
    const std::vector<Frame> run = Run(CrossingMission(false), 300);
    ASSERT_EQ(run.size(), 300u);
    EXPECT_EQ(anim->StartTime, 50 * 0.02f) << "started by the activity node at frame 50";
    const MAv3 parkedAt = run[0].parked;
    for (size_t f = 0; f < run.size(); ++f) {
        const float t = static_cast<float>(f + 1) * 0.02f - anim->StartTime;
        if (t < 0.0f)
            continue;
        SCOPED_TRACE(testing::Message() << "frame " << f + 1);
        const MAv3 want = OnThePath(t);
        EXPECT_NEAR(run[f].anim.x(), want.x(), 1e-4f);
        EXPECT_NEAR(run[f].anim.z(), want.z(), 1e-3f);
        ASSERT_LT((run[f].parked - parkedAt).length(), 0.01f) << "the parked car is not pushed";
    }
    EXPECT_EQ(anim->BehaveLikeACar, 0);
    EXPECT_EQ(touchedAt, -1);
}

TEST_F(AnimCarOnTheSampleLevel, ThePlayersFirstTouchMakesItAnOrdinaryCarTheSameWayEachRun)
{
    SampleLevel(van::Write(van::SampleCar()));
    const std::vector<Frame> run = Run(CrossingMission(true), 400);
    ASSERT_EQ(run.size(), 400u);
    ASSERT_GE(touchedAt, 0) << "the player's car was never touched";
    // It reached the player's car (front at z 22 - 1.3) on its path, not before.
    const MAv3 atTouch = run[static_cast<size_t>(touchedAt)].anim;
    EXPECT_GT(atTouch.z(), 17.0f);
    EXPECT_LT(atTouch.z(), 21.0f);
    // From then on physics moves it: it stops short of its last key and settles on the ground
    // on its wheels, and the player's car was pushed.
    const Frame& last = run.back();
    EXPECT_LT(last.anim.z(), 26.0f);
    EXPECT_LT(last.anim.y(), 0.3f);
    EXPECT_GT(last.anim.y(), -0.2f);
    EXPECT_GT((last.player - run[0].player).length(), 0.05f);
    EXPECT_EQ(anim->BehaveLikeACar, 1);

    const int firstTouch = touchedAt;
    CMission::GetInstance()->Unload();
    touchedAt = -1;
    const std::vector<Frame> again = Run(CrossingMission(true), 400);
    EXPECT_EQ(touchedAt, firstTouch);
    EXPECT_TRUE(again == run) << "a second run differs";
}

} // namespace
