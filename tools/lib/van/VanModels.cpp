#include "van/VanModels.h"

#include <array>
#include <iterator>
#include <cstdio>
#include <stdexcept>

namespace van {
namespace {

// The model number each vehicle id's file carries (the game's table, row by row).
constexpr std::array<int, kVehicleIds> kRowModel = {
    1,   2,   3,   14,  15,  16,  30,  31,  32,  47,  48,  49,  52,  53,  54,  60,  61,  62,  63,  64,  87,  88,  89,  90,  91,
    92,  98,  100, 101, 115, 116, 117, 4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  17,  18,  19,  20,  21,  22,  23,  24,
    25,  26,  27,  28,  29,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  86,  43,  44,  45,  46,  50,  51,  55,  56,  57,
    58,  59,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  93,  94,
    95,  96,  97,  99,  102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 118, 119, 120, 121, 122, 123, 124, 0};

constexpr std::array<uint8_t, 3> kTyre{30, 30, 32}, kTrim{40, 40, 45}, kChrome{170, 170, 175};

// Where a seated figure reaches from its seat point, in figure units (the driver writer's seated
// person: torso and thighs, arms reaching forwards, the head on top), and the game's scale.
constexpr float kFigureScale = 0.011f;
constexpr float kFigureHalfWidth = 22.0f, kFigureTop = 72.0f, kFigureBack = 10.0f, kFigureFront = 38.0f;

bool InList(int id, std::initializer_list<int> ids)
{
    for (int i : ids)
        if (i == id)
            return true;
    return false;
}

Part Box(Vec3 half, Vec3 at, std::array<uint8_t, 3> colour, int subType = 0)
{
    Panel p;
    p.halfExtents = half;
    p.offset = at;
    p.colour = colour;
    p.mass = 10.0f;
    return PanelPart(p, subType);
}

// The points every vehicle carries besides its engine's: the exhaust (10, pointing back), the chase
// camera's offset (12), the driver's view (15, looking ahead) and the driver's seat (17).
void AddPoints(Part& root, Vec3 exhaust, Vec3 chase, Vec3 view, Vec3 seat)
{
    root.children.push_back(CosmeticPart(10, exhaust, {0, 0, -1}));
    root.children.push_back(CosmeticPart(12, chase));
    root.children.push_back(CosmeticPart(15, view, {0, 0, -1}));
    root.children.push_back(CosmeticPart(17, seat));
}

Wheel MakeWheel(Vec3 at, float radius, float halfHeight, bool steer, bool driven)
{
    Wheel w;
    w.position = at;
    w.radius = radius;
    w.halfHeight = halfHeight;
    w.steer = steer;
    w.driven = driven;
    w.handbrake = driven;
    w.shadow = true;
    w.colour = kTyre;
    return w;
}

// A cabin over a body whose top is at y `top`: four pillars and a roof whose underside is at
// `roof`, spanning z from `rear` to `front` and x to +-`half`.
void AddCabin(Part& root, float top, float roof, float half, float rear, float front, std::array<uint8_t, 3> colour)
{
    const float pillarHalf = (roof - top) / 2, pillarY = top + pillarHalf;
    for (float x : {half - 0.04f, -(half - 0.04f)})
        for (float z : {front - 0.05f, rear + 0.05f})
            root.children.push_back(Box({0.04f, pillarHalf, 0.04f}, {x, pillarY, z}, kTrim));
    root.children.push_back(Box({half, 0.03f, (front - rear) / 2}, {0, roof + 0.03f, (front + rear) / 2}, colour, 3));
}

// The driver's seat across the car: a car whose drive side the game leaves open (a non-player
// saloon) still seats its driver on the left, beside any passenger.
float SeatX(int id, float x, bool car = false)
{
    switch (DriveSideOf(id)) {
    case DriveSide::Left: return x;
    case DriveSide::Right: return -x;
    case DriveSide::Centre: return car ? x : 0.0f;
    }
    return x;
}

// Moves or adds a cosmetic point of that id on the root.
void SetPoint(Part& root, int type, Vec3 at, Vec3 direction = {0, 0, 1})
{
    for (Part& p : root.children)
        if (p.type == type) {
            p.cosmetic.position = at;
            p.cosmetic.direction = direction;
            return;
        }
    root.children.push_back(CosmeticPart(type, at, direction));
}

std::array<uint8_t, 3> PaintOf(int id)
{
    // A colour of its own for each id, never too dark to see the cabin against.
    return {static_cast<uint8_t>(90 + (id * 47) % 150), static_cast<uint8_t>(60 + (id * 83) % 150),
            static_cast<uint8_t>(60 + (id * 29) % 150)};
}

void PaintBody(Vehicle& v, std::array<uint8_t, 3> paint)
{
    v.root.panel.colour = paint;
    for (Part& p : v.root.children)
        if (p.type == 1)
            p.panel.colour = paint;
}

// The muscle car's front right wheel hangs on its wing: a breakable panel inside the body's front
// right quarter (its dent box reaching the front corner), which the knocks of a jump dent but a
// crash into a wall head-on breaks off, and the wheel goes with it. The wing sits at the car's
// origin, so the wheel keeps its place in the car's frame.
void HangFrontRightWheelOnItsWing(Vehicle& v)
{
    std::vector<Part>& parts = v.root.children;
    for (auto it = parts.begin(); it != parts.end(); ++it)
        if (it->type == 2 && it->wheel.position[0] < 0 && it->wheel.position[2] > 0) {
            Panel wing;
            wing.halfExtents = {0.4f, 0.25f, 0.9f};
            wing.centre = {-0.5f, 0.35f, 1.3f};
            wing.flags = 0x2;
            wing.collision = true;
            wing.mass = 15.0f;
            wing.colour = kTrim;
            Part w = PanelPart(wing);
            w.children.push_back(*it);
            parts.erase(it);
            parts.push_back(w);
            return;
        }
}

// The sample car with a cabin over its seats, the driver's seat on its drive side and, for the
// ids that carry one, a passenger's seat beside it.
Vehicle Saloon(int id)
{
    Vehicle v = SampleCar();
    const float top = v.bodyOffset[1] + v.body[1] + 0.02f;
    AddCabin(v.root, top, 1.30f, 0.86f, -1.1f, 0.8f, kTrim);
    const float x = SeatX(id, 0.38f, true);
    SetPoint(v.root, 17, {x, 0.42f, -0.2f});
    SetPoint(v.root, 15, {x, 0.95f, -0.1f}, {0, 0, -1});
    if (HasPassenger(id))
        SetPoint(v.root, 22, {-x, 0.42f, -0.2f});
    PaintBody(v, PaintOf(id));
    // The muscle car of Louisiana's sixth stunt crumples: its bonnet, holding the engine, dents
    // without coming off, and a hard crash or two wrecks it.
    if (id == 5) {
        v.fragility = 0.004f;
        v.toughness = 0.01f;
        for (Part& p : v.root.children)
            if (p.type == 1 && p.children.size() == 1 && p.children[0].type == 11)
                p.panel.flags = 0x1;
        HangFrontRightWheelOnItsWing(v);
    }
    return v;
}

Vehicle IceCar(int id)
{
    Vehicle v = Saloon(id);
    // Ice white, the driver on the right; its handling on ice is the game's own preset.
    PaintBody(v, {200, 225, 240});
    return v;
}

Vehicle Motorcycle()
{
    // A bike on its centre line, steered at the front and driven at the rear, with a sidecar wheel
    // on its right level with the bike's middle and the sidecar's tub over it; the rider sits on
    // the saddle.
    Vehicle v;
    v.body = {0.25f, 0.22f, 0.85f};
    v.bodyOffset = {0, 0.6f, 0};
    v.boundingSphere = {-0.3f, 0.6f, 0, 1.8f};
    v.shadow = true;
    Panel frame;
    frame.halfExtents = {0.27f, 0.24f, 0.87f};
    frame.centre = v.bodyOffset;
    frame.colour = {160, 30, 30};
    v.root = PanelPart(frame);
    v.root.children.push_back(WheelPart(MakeWheel({0, 0.3f, 0.85f}, 0.3f, 0.08f, true, false)));
    v.root.children.push_back(WheelPart(MakeWheel({0, 0.3f, -0.85f}, 0.3f, 0.1f, false, true)));
    v.root.children.push_back(WheelPart(MakeWheel({-0.9f, 0.25f, -0.1f}, 0.25f, 0.08f, false, false)));
    v.root.children.push_back(Box({0.3f, 0.2f, 0.6f}, {-0.85f, 0.55f, -0.1f}, {50, 60, 70}));  // the sidecar's tub
    v.root.children.push_back(Box({0.3f, 0.03f, 0.05f}, {0, 1.05f, 0.65f}, kChrome, 12)); // handlebars
    Panel tank;
    tank.halfExtents = {0.18f, 0.1f, 0.3f};
    tank.offset = {0, 0.9f, 0.3f};
    tank.colour = {180, 40, 40};
    tank.collision = true;
    tank.mass = 15.0f;
    Part t = PanelPart(tank);
    t.children.push_back(CosmeticPart(11, {0, -0.2f, 0.1f}));
    v.root.children.push_back(t);
    AddPoints(v.root, {0.2f, 0.35f, -1.0f}, {6, 1.2f, 0}, {0, 1.6f, 0.0f}, {0, 0.84f, -0.35f});
    return v;
}

Vehicle Snowmobile()
{
    // Two skis that steer at the front and a track at the rear (each a pair of low, narrow
    // wheels), a windscreen ahead of the saddle.
    Vehicle v;
    v.body = {0.45f, 0.2f, 1.2f};
    v.bodyOffset = {0, 0.42f, 0};
    v.boundingSphere = {0, 0.5f, 0, 1.6f};
    v.shadow = true;
    Panel hull;
    hull.halfExtents = {0.47f, 0.22f, 1.22f};
    hull.centre = v.bodyOffset;
    hull.colour = {230, 200, 30};
    v.root = PanelPart(hull);
    for (float x : {0.42f, -0.42f})
        v.root.children.push_back(WheelPart(MakeWheel({x, 0.18f, 0.9f}, 0.18f, 0.06f, true, false)));
    for (float x : {0.25f, -0.25f})
        v.root.children.push_back(WheelPart(MakeWheel({x, 0.18f, -0.8f}, 0.18f, 0.12f, false, true)));
    v.root.children.push_back(Box({0.4f, 0.18f, 0.03f}, {0, 0.8f, 0.55f}, {150, 190, 220})); // windscreen
    Panel cowl;
    cowl.halfExtents = {0.4f, 0.1f, 0.35f};
    cowl.offset = {0, 0.68f, 0.8f};
    cowl.colour = {230, 200, 30};
    cowl.collision = true;
    cowl.mass = 12.0f;
    Part c = PanelPart(cowl);
    c.children.push_back(CosmeticPart(11, {0, 0, 0.1f}));
    v.root.children.push_back(c);
    AddPoints(v.root, {0.25f, 0.3f, -1.2f}, {6, 1.2f, 0}, {0, 1.5f, 0.0f}, {0, 0.64f, -0.35f});
    return v;
}

Vehicle TukTuk()
{
    // One steered wheel ahead, two driven ones behind, a canopy on posts over the driver's bench.
    Vehicle v;
    v.body = {0.65f, 0.28f, 1.25f};
    v.bodyOffset = {0, 0.62f, 0};
    v.boundingSphere = {0, 0.9f, 0, 1.9f};
    v.shadow = true;
    Panel tub;
    tub.halfExtents = {0.67f, 0.3f, 1.27f};
    tub.centre = v.bodyOffset;
    tub.colour = {40, 120, 200};
    v.root = PanelPart(tub);
    v.root.children.push_back(WheelPart(MakeWheel({0, 0.25f, 1.05f}, 0.25f, 0.08f, true, false)));
    for (float x : {0.6f, -0.6f})
        v.root.children.push_back(WheelPart(MakeWheel({x, 0.25f, -0.8f}, 0.25f, 0.08f, false, true)));
    AddCabin(v.root, v.bodyOffset[1] + v.body[1] + 0.02f, 1.75f, 0.66f, -1.2f, 1.0f, {240, 200, 40});
    Panel engine;
    engine.halfExtents = {0.35f, 0.15f, 0.3f};
    engine.offset = {0, 0.95f, -0.9f};
    engine.colour = {60, 60, 60};
    engine.collision = true;
    Part e = PanelPart(engine);
    e.children.push_back(CosmeticPart(11, {0, 0, 0}));
    v.root.children.push_back(e);
    AddPoints(v.root, {0.3f, 0.35f, -1.3f}, {7, 1.6f, 0}, {0, 1.45f, 0.3f}, {0, 0.78f, 0.2f});
    return v;
}

Vehicle MonsterTruck(int id)
{
    // A pick-up's cab on a high frame over four wheels of 0.7 m, every wheel driven; the cab's
    // roof over the driver 2.7 m up.
    Vehicle v;
    v.body = {1.0f, 0.45f, 2.3f};
    v.bodyOffset = {0, 1.55f, 0};
    v.boundingSphere = {0, 1.5f, 0, 3.2f};
    v.shadow = true;
    Panel frame;
    frame.halfExtents = {1.02f, 0.47f, 2.32f};
    frame.centre = v.bodyOffset;
    frame.colour = PaintOf(id);
    v.root = PanelPart(frame);
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        v.root.children.push_back(
            WheelPart(MakeWheel({i % 2 ? -1.05f : 1.05f, 0.7f, front ? 1.45f : -1.45f}, 0.7f, 0.3f, front, true)));
    }
    const float top = v.bodyOffset[1] + v.body[1] + 0.02f;
    AddCabin(v.root, top, 2.75f, 0.95f, -0.9f, 0.6f, PaintOf(id));
    Panel bonnet;
    bonnet.halfExtents = {0.9f, 0.06f, 0.7f};
    bonnet.offset = {0, 2.05f, 1.5f};
    bonnet.colour = PaintOf(id);
    bonnet.collision = true;
    bonnet.flags = 0x2;
    Part b = PanelPart(bonnet);
    b.children.push_back(CosmeticPart(11, {0, 0, 0.2f}));
    v.root.children.push_back(b);
    AddPoints(v.root, {-0.6f, 1.2f, -2.3f}, {10, 2.6f, 0}, {SeatX(id, 0.45f, true), 2.5f, -0.2f}, {SeatX(id, 0.45f, true), 1.8f, -0.25f});
    return v;
}

} // namespace

std::vector<int> SampleDiscVehicles()
{
    constexpr int kSampleCar = 0, kArenaFallback = 124;
    // The prize cars the career's stunts on the disc win, shown in the won-toy gallery as a career
    // wins each of them (without its car a career stops at the gallery): London 2 to 5, arena show
    // 1, Louisiana 6 to 8, arena show 2, Bangkok 9 to 12, Switzerland 13, 14 and 16, Egypt 17 to 20,
    // arena shows 3 to 5, Monaco 21 to 25. (London 1's car is the won-toy gallery's sample car.)
    constexpr int kPrizeCars[] = {31, 35, 2, 10, 26, 5, 3,  27, 43, 6,  7,  8,  58, 9,
                                  70, 11, 12, 30, 13, 14, 61, 28, 74, 15, 16, 17, 18, 19};
    // The cars a promotion wins (Professional, then each rank after it, the last one Monaco's),
    // which the gallery shows after the stunt whose pay crosses the rank's earnings.
    constexpr int kPromotionCars[] = {21, 4, 23, 29, 25, 77};
    std::vector<int> ids = {kSampleCar, kArenaFallback};
    ids.insert(ids.end(), std::begin(kPrizeCars), std::end(kPrizeCars));
    ids.insert(ids.end(), std::begin(kPromotionCars), std::end(kPromotionCars));
    return ids;
}

Kind KindOfVehicle(int id)
{
    if (id < 0 || id >= kVehicleIds)
        throw std::invalid_argument("no vehicle id " + std::to_string(id));
    if (InList(id, {13, 101}))
        return Kind::Motorcycle;
    if (InList(id, {9, 24, 100, 121}))
        return Kind::Snowmobile;
    if (InList(id, {8, 23, 99}))
        return Kind::TukTuk;
    if (InList(id, {28, 119}))
        return Kind::MonsterTruck;
    if (id == 29)
        return Kind::IceCar;
    if (HasPassenger(id) || InList(id, {2, 7, 11, 15, 16, 18, 19, 22, 25, 27, 30, 31}))
        return Kind::Saloon;
    return Kind::SampleCar;
}

const char* KindName(Kind k)
{
    switch (k) {
    case Kind::SampleCar: return "sample car";
    case Kind::Saloon: return "saloon";
    case Kind::Motorcycle: return "motorcycle";
    case Kind::Snowmobile: return "snowmobile";
    case Kind::TukTuk: return "tuk-tuk";
    case Kind::MonsterTruck: return "monster truck";
    case Kind::IceCar: return "ice car";
    }
    return "?";
}

std::string VehicleFilePath(int id)
{
    if (id < 0 || id >= kVehicleIds)
        throw std::invalid_argument("no vehicle id " + std::to_string(id));
    const int m = kRowModel[static_cast<size_t>(id)];
    const int folder = (id == 102 || id == 103) ? 0 : m - m % 30;
    char path[48];
    std::snprintf(path, sizeof path, "vehicles/%03d/Model%03d.van", folder, m);
    return path;
}

DriveSide DriveSideOf(int id)
{
    if (InList(id, {1, 2, 7, 17, 20, 21, 29, 38, 55, 57, 61, 63, 97, 102}))
        return DriveSide::Right;
    if (InList(id, {8, 9, 13, 23, 24, 34, 40, 41, 51, 52, 53, 54, 66, 67, 68, 69, 71, 72, 76, 120, 121, 123}) ||
        (id >= 83 && id <= 96) || (id >= 98 && id <= 100) || (id >= 103 && id <= 116))
        return DriveSide::Centre;
    return DriveSide::Left;
}

bool HasPassenger(int id) { return InList(id, {1, 3, 4, 5, 10, 17, 20, 21, 26, 103}); }

Vehicle VehicleFor(int id)
{
    switch (KindOfVehicle(id)) {
    case Kind::SampleCar: return SampleCar();
    case Kind::Saloon: return Saloon(id);
    case Kind::Motorcycle: return Motorcycle();
    case Kind::Snowmobile: return Snowmobile();
    case Kind::TukTuk: return TukTuk();
    case Kind::MonsterTruck: return MonsterTruck(id);
    case Kind::IceCar: return IceCar(id);
    }
    return SampleCar();
}

Box3 SeatedFigureExtent()
{
    const float s = kFigureScale;
    return {{-kFigureHalfWidth * s, 0, -kFigureBack * s}, {kFigureHalfWidth * s, kFigureTop * s, kFigureFront * s}};
}

Cabin CabinOf(Kind k)
{
    switch (k) {
    case Kind::Saloon:
    case Kind::IceCar: return {true, {{-0.82f, 0.13f, -1.05f}, {0.82f, 1.30f, 0.75f}}};
    case Kind::TukTuk: return {true, {{-0.62f, 0.32f, -1.15f}, {0.62f, 1.75f, 0.95f}}};
    case Kind::MonsterTruck: return {true, {{-0.91f, 1.08f, -0.85f}, {0.91f, 2.75f, 0.55f}}};
    case Kind::Motorcycle: return {false, {{-0.3f, 0.82f, -1.0f}, {0.3f, 2.0f, 0.9f}}};
    case Kind::Snowmobile: return {false, {{-0.47f, 0.62f, -1.2f}, {0.47f, 1.8f, 0.9f}}};
    case Kind::SampleCar: return {false, {{-0.92f, 0.13f, -2.22f}, {0.92f, 2.0f, 2.22f}}};
    }
    return {};
}

} // namespace van
