// The sample disc's vehicles by kind (tools/lib/van/VanModels.h), checked against their own
// geometry: a seated figure on each seat point stays inside the cabin (under the roof panel,
// between its pillars) or, on a bike or snowmobile, above the saddle; the seats stand on the side
// the game's drive-side table names and a passenger's seat is there exactly for the ids the game
// seats a passenger in; each kind has the wheel layout the game's handling expects of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "van/VanModels.h"
#include "van/VanWriter.h"

namespace {

using van::Kind;

const van::Part* Point(const van::Vehicle& v, int type) {
    for (const van::Part& p : v.root.children)
        if (p.type == type) return &p;
    return nullptr;
}

// Every wheel of the tree, as the game finds them: a wheel may hang on a panel (the muscle car's
// front right wheel on its wing).
void AddWheels(const van::Part& part, std::vector<const van::Wheel*>& out) {
    for (const van::Part& p : part.children) {
        if (p.type == 2) out.push_back(&p.wheel);
        AddWheels(p, out);
    }
}
std::vector<const van::Wheel*> Wheels(const van::Vehicle& v) {
    std::vector<const van::Wheel*> out;
    AddWheels(v.root, out);
    return out;
}

const van::Panel* Roof(const van::Vehicle& v) {
    for (const van::Part& p : v.root.children)
        if (p.type == 1 && p.subType == 3) return &p.panel;
    return nullptr;
}

// The figure's box in the car's frame, sat on the point.
van::Box3 FigureAt(const van::Vec3& seat) {
    van::Box3 f = van::SeatedFigureExtent();
    for (int i = 0; i < 3; ++i) {
        f.min[i] += seat[i];
        f.max[i] += seat[i];
    }
    return f;
}

bool Inside(const van::Box3& in, const van::Box3& out) {
    for (int i = 0; i < 3; ++i)
        if (in.min[i] < out.min[i] || in.max[i] > out.max[i]) return false;
    return true;
}

std::string Describe(const van::Box3& b) {
    char s[160];
    std::snprintf(s, sizeof s, "(%.3f %.3f %.3f)..(%.3f %.3f %.3f)", b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]);
    return s;
}

TEST(VehicleModels, EverySeatedFigureStaysInsideItsCabin) {
    for (int id = 0; id < van::kVehicleIds; ++id) {
        const Kind kind = van::KindOfVehicle(id);
        if (kind == Kind::SampleCar) continue; // the sample stunts' open car
        const van::Vehicle v = van::VehicleFor(id);
        const van::Cabin cabin = van::CabinOf(kind);
        for (int seat : {17, 22}) {
            const van::Part* p = Point(v, seat);
            if (!p) continue;
            const van::Box3 figure = FigureAt(p->cosmetic.position);
            EXPECT_TRUE(Inside(figure, cabin.inside))
                << "vehicle " << id << " (" << van::KindName(kind) << ") seat " << seat << ": the figure " << Describe(figure)
                << " leaves the cabin " << Describe(cabin.inside);
            if (!cabin.roofed) continue;
            // Against the roof panel itself: the head below its underside, the shoulders within its width.
            const van::Panel* roof = Roof(v);
            ASSERT_NE(roof, nullptr) << "vehicle " << id;
            const float underside = roof->offset[1] - roof->halfExtents[1];
            EXPECT_LT(figure.max[1], underside) << "vehicle " << id << " seat " << seat << ": the head is through the roof";
            EXPECT_LE(std::fabs(figure.min[0] - roof->offset[0]), roof->halfExtents[0]) << "vehicle " << id;
            EXPECT_LE(std::fabs(figure.max[0] - roof->offset[0]), roof->halfExtents[0]) << "vehicle " << id;
            EXPECT_GE(figure.min[2], roof->offset[2] - roof->halfExtents[2]) << "vehicle " << id;
            EXPECT_LE(figure.max[2], roof->offset[2] + roof->halfExtents[2]) << "vehicle " << id;
        }
    }
}

TEST(VehicleModels, TheCabinsRoofStandsAboveTheBody) {
    for (Kind kind : {Kind::Saloon, Kind::IceCar, Kind::TukTuk, Kind::MonsterTruck}) {
        const int id = kind == Kind::Saloon ? 5 : kind == Kind::IceCar ? 29 : kind == Kind::TukTuk ? 8 : 28;
        const van::Vehicle v = van::VehicleFor(id);
        const van::Panel* roof = Roof(v);
        ASSERT_NE(roof, nullptr) << van::KindName(kind);
        const float bodyTop = v.bodyOffset[1] + v.body[1];
        EXPECT_GT(roof->offset[1] - roof->halfExtents[1], bodyTop + 0.3f) << van::KindName(kind) << ": no room for the windows";
    }
}

TEST(VehicleModels, SeatsStandOnTheDriveSideAndPassengersWhereTheGameSeatsThem) {
    // Right-hand drive, no seat side, and the ids with a passenger skin, from the game's tables.
    const std::set<int> rightHand{1, 2, 7, 17, 20, 21, 29};
    const std::set<int> centre{8, 9, 13, 23, 24, 99, 100, 101, 121};
    const std::set<int> passenger{1, 3, 4, 5, 10, 17, 20, 21, 26, 103};
    for (int id = 0; id < van::kVehicleIds; ++id) {
        const van::Vehicle v = van::VehicleFor(id);
        const van::Part* driver = Point(v, 17);
        ASSERT_NE(driver, nullptr) << "vehicle " << id;
        if (van::KindOfVehicle(id) == Kind::SampleCar) continue;
        const float x = driver->cosmetic.position[0];
        if (rightHand.count(id)) {
            EXPECT_LT(x, 0.0f) << "vehicle " << id << " drives on the right (x < 0)";
        } else if (centre.count(id)) {
            EXPECT_EQ(x, 0.0f) << "vehicle " << id << " is ridden on its centre line";
        } else {
            EXPECT_GT(x, 0.0f) << "vehicle " << id << " drives on the left (x > 0)";
        }
        const van::Part* seat = Point(v, 22);
        EXPECT_EQ(seat != nullptr, passenger.count(id) == 1) << "vehicle " << id;
        if (seat) {
            EXPECT_FLOAT_EQ(seat->cosmetic.position[0], -x) << "vehicle " << id << ": the passenger sits beside the driver";
            EXPECT_FLOAT_EQ(seat->cosmetic.position[1], driver->cosmetic.position[1]) << "vehicle " << id;
        }
    }
}

TEST(VehicleModels, EachKindHasItsWheelLayout) {
    struct Case {
        int id;
        Kind kind;
        size_t wheels;
        size_t steered, driven;
    };
    const Case cases[] = {
        {13, Kind::Motorcycle, 3, 1, 1},  {101, Kind::Motorcycle, 3, 1, 1}, {9, Kind::Snowmobile, 4, 2, 2},
        {121, Kind::Snowmobile, 4, 2, 2}, {8, Kind::TukTuk, 3, 1, 2},       {23, Kind::TukTuk, 3, 1, 2},
        {28, Kind::MonsterTruck, 4, 2, 4}, {29, Kind::IceCar, 4, 2, 2},     {5, Kind::Saloon, 4, 2, 2},
        {0, Kind::SampleCar, 4, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(van::KindOfVehicle(c.id), c.kind) << "vehicle " << c.id;
        const van::Vehicle vehicle = van::VehicleFor(c.id); // the wheels point into it
        const auto wheels = Wheels(vehicle);
        EXPECT_EQ(wheels.size(), c.wheels) << "vehicle " << c.id;
        EXPECT_EQ(size_t(std::count_if(wheels.begin(), wheels.end(), [](const van::Wheel* w) { return w->steer; })), c.steered)
            << "vehicle " << c.id;
        EXPECT_EQ(size_t(std::count_if(wheels.begin(), wheels.end(), [](const van::Wheel* w) { return w->driven; })), c.driven)
            << "vehicle " << c.id;
        for (const van::Wheel* w : wheels) {
            // Every wheel reaches the ground (the car's origin) and every steered wheel is a front one.
            EXPECT_NEAR(w->position[1] - w->radius, 0.0f, 1e-4f) << "vehicle " << c.id;
            if (w->steer) {
                EXPECT_GT(w->position[2], 0.0f) << "vehicle " << c.id;
            }
        }
    }
    // The sidecar bike: the driven wheel on the centre line takes the larger share of the drive,
    // the sidecar's wheel stands to the right (x < 0) and is not driven; the front wheel is the
    // only one ahead of the middle, the one the drag scaler leaves out.
    const van::Vehicle sidecar = van::VehicleFor(13);
    const auto bike = Wheels(sidecar);
    for (const van::Wheel* w : bike) {
        if (w->driven) {
            EXPECT_EQ(w->position[0], 0.0f);
        }
        if (w->position[0] < 0.0f) {
            EXPECT_FALSE(w->driven);
        }
    }
    EXPECT_EQ(std::count_if(bike.begin(), bike.end(), [](const van::Wheel* w) { return w->position[2] > 0.0f; }), 1);
}

TEST(VehicleModels, TheFilesCarryTheTablesNamesAndDifferByKind) {
    struct Case {
        int id;
        const char* path;
    };
    for (const Case& c : {Case{0, "vehicles/000/Model001.van"}, Case{13, "vehicles/030/Model053.van"},
                          Case{29, "vehicles/090/Model115.van"}, Case{102, "vehicles/000/Model097.van"},
                          Case{103, "vehicles/000/Model099.van"}, Case{119, "vehicles/120/Model120.van"},
                          Case{124, "vehicles/000/Model000.van"}})
        EXPECT_EQ(van::VehicleFilePath(c.id), c.path) << "vehicle " << c.id;
    // The sample stunts' car stays the sample car, byte for byte.
    EXPECT_EQ(van::Write(van::VehicleFor(0)), van::Write(van::SampleCar()));
    std::set<std::vector<uint8_t>> files;
    for (int id : {0, 5, 8, 9, 13, 28, 29})
        files.insert(van::Write(van::VehicleFor(id)));
    EXPECT_EQ(files.size(), 7u) << "two kinds share a file";
    EXPECT_THROW(van::VehicleFor(125), std::invalid_argument);
    EXPECT_THROW(van::VehicleFilePath(-1), std::invalid_argument);
}

// The written file holds the seats where the description puts them: the driver's seat record of
// the motorcycle and the passenger's of the muscle car, read back from their part records.
TEST(VehicleModels, TheWrittenSeatRecordsHoldTheDescribedPoints) {
    for (const auto& [id, type] : {std::pair{13, 17}, std::pair{5, 22}, std::pair{5, 17}}) {
        const van::Vehicle v = van::VehicleFor(id);
        van::Layout layout;
        const std::vector<uint8_t> file = van::Write(v, van::Corruption::None, &layout);
        bool found = false;
        for (size_t i = 0; i < layout.parts.size(); ++i) {
            int32_t t = 0;
            std::memcpy(&t, file.data() + 16 + layout.parts[i], 4);
            if (t != type) continue;
            float pos[3];
            std::memcpy(pos, file.data() + 16 + layout.data[i], sizeof pos);
            const van::Vec3& want = Point(v, type)->cosmetic.position;
            EXPECT_EQ(pos[0], want[0]);
            EXPECT_EQ(pos[1], want[1]);
            EXPECT_EQ(pos[2], want[2]);
            found = true;
        }
        EXPECT_TRUE(found) << "vehicle " << id << " point " << type;
    }
}

} // namespace
