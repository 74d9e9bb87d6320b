// Vehicle files: the loader's checks and relocation, on files from the vehicle writer.
#include "VehicleFixture.h"

#include "Renderer/Geometry.h"
#include "Renderer/Shadow.h"
#include "physics/model/mmModels.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

namespace {

using kvtest::LoadVan;

class VehicleFile : public kvtest::HeapTest {};

TEST_F(VehicleFile, CanonicalCarLoadsWhole)
{
    int ver = -1;
    VEHICLE* v = LoadVan(van::Write(van::CanonicalCar()), &ver);
    ASSERT_NE(v, nullptr) << vehicleLastError();
    EXPECT_EQ(ver, 0);
    EXPECT_EQ(v->numParts, 10);
    EXPECT_EQ(v->numCosmetics, 4);
    // Pre-order: body, four wheels, cosmetics 12, 15, 17, the bonnet, its engine point 11.
    std::vector<s32> types;
    for (VEHICLE_PART* p : kvtest::Parts(v))
        types.push_back(p->type);
    EXPECT_EQ(types, (std::vector<s32>{1, 2, 2, 2, 2, 12, 15, 17, 1, 11}));
    // Links are guest addresses into the block; parents point back.
    VEHICLE_PART* root = v->parts.get();
    EXPECT_EQ(root->parent.guest(), 0u);
    EXPECT_EQ(root->child->parent.get(), root);
    EXPECT_NE(v->textures.get(), nullptr);
    PHcollisionModel* body = v->collision.get();
    ASSERT_NE(body, nullptr);
    MAv3 box;
    phCMPrimitiveGetBox(phCMGetPrimitive(body, 0), &box);
    EXPECT_NEAR(box.x(), 0.9f, 1e-6f);
    EXPECT_NEAR(box.z(), 2.2f, 1e-6f);
    auto* panel = hw::ToHost<VEHICLE_PANEL>(root->data);
    ASSERT_NE(panel->model.get(), nullptr);
    EXPECT_EQ(panel->model->numRendererModels, 1u);
    EXPECT_NE(panel->model->model[0].get(), nullptr);
    EXPECT_EQ(v->shadow.guest(), 0u);
    vehicleFree(v);
}

TEST_F(VehicleFile, WheelsAreLoweredDefaultedAndMirrored)
{
    struct Case {
        const char* variant;
        float wheel0x, wheel1x;
        float min, max;
        float y;
    } cases[] = {
        // r = 0.3: y 0.3 - (0.327 - 0.3); the writer stores min = max = 0, so the defaults apply.
        {"canonical", 0.75f, -0.75f, -0.227f, 0.073f, 0.273f},
        {"mirror", 0.7001f, -0.7001f, -0.227f, 0.073f, 0.273f},
        // r = 0.7 at y 0.7: raised by 0.373.
        {"monster", 1.05f, -1.05f, -0.227f, 0.073f, 1.073f},
    };
    for (const Case& c : cases) {
        VEHICLE* v = LoadVan(van::Write(van::Variant(c.variant)));
        ASSERT_NE(v, nullptr) << c.variant << ": " << vehicleLastError();
        auto wheels = kvtest::Wheels(v);
        ASSERT_EQ(wheels.size(), 4u);
        EXPECT_FLOAT_EQ(wheels[0]->transform[12], c.wheel0x) << c.variant;
        EXPECT_FLOAT_EQ(wheels[1]->transform[12], c.wheel1x) << c.variant;
        EXPECT_NEAR(wheels[0]->transform[13], c.y, 1e-6f) << c.variant;
        for (VEHICLE_PART* p : kvtest::Parts(v)) {
            if (p->type != VPART_WHEEL)
                continue;
            EXPECT_FLOAT_EQ(p->min, c.min);
            EXPECT_FLOAT_EQ(p->max, c.max);
        }
        vehicleFree(v);
    }
}

TEST_F(VehicleFile, WheelsPastTheEighteenthAreRelocatedAndOnlyTheFirstEighteenLinedUp)
{
    VEHICLE* v = LoadVan(van::Write(van::Variant("wheels20")));
    ASSERT_NE(v, nullptr) << vehicleLastError();
    const auto wheels = kvtest::Wheels(v);
    ASSERT_EQ(wheels.size(), 20u);
    int driven = 0;
    for (const VEHICLE_WHEEL* w : wheels) {
        EXPECT_NEAR(w->transform[13], 0.273f, 1e-6f) << "lowered by 0.327 - r";
        EXPECT_NE(w->collision.get(), nullptr);
        EXPECT_NE(w->model.get(), nullptr);
        driven += WheelFlag(w->flags, WHEEL_DRIVEN, 0) != 0;
    }
    EXPECT_EQ(driven, 8);
    // Wheels 16 and 18 stand 0.0001 off the first wheel's x of 0.9.
    EXPECT_FLOAT_EQ(wheels[16]->transform[12], 0.9f) << "the 17th wheel is lined up";
    EXPECT_FLOAT_EQ(wheels[18]->transform[12], 0.9001f) << "the 19th is not";
    vehicleFree(v);
}

TEST_F(VehicleFile, StoredSuspensionIsKept)
{
    van::Vehicle desc = van::CanonicalCar();
    desc.root.children[0].wheel.min = -0.1f;
    desc.root.children[0].wheel.max = 0.05f;
    VEHICLE* v = LoadVan(van::Write(desc));
    ASSERT_NE(v, nullptr) << vehicleLastError();
    VEHICLE_PART* wheel = v->parts->child.get();
    EXPECT_FLOAT_EQ(wheel->min, -0.1f);
    EXPECT_FLOAT_EQ(wheel->max, 0.05f);
    vehicleFree(v);
}

TEST_F(VehicleFile, ShadowFieldBecomesTheModelInsideItsBlock)
{
    van::Layout layout;
    const std::vector<uint8_t> bytes = van::Write(van::Variant("shadow"), van::Corruption::None, &layout);
    VEHICLE* v = LoadVan(bytes);
    ASSERT_NE(v, nullptr) << vehicleLastError();
    // The stored field names the shadow block; the model lies at the block's u32 at bytes 8-11.
    uint32_t stored, inner;
    std::memcpy(&stored, bytes.data() + 16 + 60, 4);
    std::memcpy(&inner, bytes.data() + 16 + stored + 8, 4);
    EXPECT_EQ(v->shadow.guest(), hw::ToGuest(v) + stored + inner);
    EXPECT_EQ(v->shadow->version, 1);
    EXPECT_GT(getShadowModelEdgeCount(v->shadow.get()), 0);
    auto* panel = hw::ToHost<VEHICLE_PANEL>(v->parts->data);
    EXPECT_NE(panel->collision.get(), nullptr);
    EXPECT_NE(panel->shadow.get(), nullptr);
    vehicleFree(v);
}

TEST_F(VehicleFile, FlavourFromMagic)
{
    struct Case {
        const char* variant;
        int ver;
        s32 rearFlags;
    } cases[] = {{"canonical", 0, 0x5}, {"gunv", 1, 0x500}};
    for (const Case& c : cases) {
        int ver = -1;
        VEHICLE* v = LoadVan(van::Write(van::Variant(c.variant)), &ver);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(ver, c.ver);
        auto wheels = kvtest::Wheels(v);
        EXPECT_EQ(wheels[2]->flags, c.rearFlags);
        EXPECT_TRUE(WheelFlag(wheels[2]->flags, WHEEL_DRIVEN, ver));
        EXPECT_FALSE(WheelFlag(wheels[0]->flags, WHEEL_DRIVEN, ver));
        vehicleFree(v);
    }
}

TEST_F(VehicleFile, EveryVariantLoads)
{
    for (const std::string& name : van::VariantNames()) {
        VEHICLE* v = LoadVan(van::Write(van::Variant(name)));
        EXPECT_NE(v, nullptr) << name << ": " << vehicleLastError();
        vehicleFree(v);
    }
}

// A part that breaks off turns as a solid of its shape. The writer weighs each panel's box and
// each wheel's tyre (a cylinder about the axle, x) at the part's mass; a file that stores no
// usable mass or moments (zeros, as an older writer left them, or no numbers) is weighed by the
// loader from the part's collision model by the same rules, and never keeps a zero or no number.
TEST_F(VehicleFile, PartsWithoutUsableInertiaAreWeighedFromTheirSolids)
{
    van::Layout layout;
    const std::vector<uint8_t> good = van::Write(van::SampleCar(), van::Corruption::None, &layout);
    // The door (25 kg, half-extents 0.05, 0.35, 0.5) and a wheel (20 kg, radius 0.3, 0.2 wide)
    // from their shapes: a box's m (b^2 + c^2) / 3 about each half-extent's axis; a cylinder's
    // m r^2 / 2 about its axis and m (3 r^2 + h^2) / 12 across it.
    const MAv3 door(25.0f / 3 * (0.35f * 0.35f + 0.5f * 0.5f), 25.0f / 3 * (0.05f * 0.05f + 0.5f * 0.5f),
                    25.0f / 3 * (0.05f * 0.05f + 0.35f * 0.35f));
    const float across = 20.0f * (3 * 0.09f + 0.04f) / 12;
    const MAv3 wheel(0.5f * 20 * 0.09f, across, across);
    const float nan = std::nanf(""), inf = INFINITY;
    const struct Case {
        const char* what;
        std::array<float, 3> moments;
        float mass; // 0: kept as written; below 0: stored as 0
    } cases[] = {
        {"as written", {}, 0.0f},
        {"zeros", {0, 0, 0}, 0.0f},
        {"one zero", {1, 0, 1}, 0.0f},
        {"no numbers", {nan, nan, nan}, 0.0f},
        {"negative and infinite", {-1, inf, 2}, 0.0f},
        // Without a mass either, at the density of water: the door's 0.07 m3 weigh 70 kg, the
        // wheel's 0.0565 m3 56.5 kg.
        {"no mass", {0, 0, 0}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = good;
        if (std::string(c.what) != "as written")
            for (size_t i = 0; i < layout.parts.size(); ++i) {
                int32_t type;
                std::memcpy(&type, file.data() + 16 + layout.parts[i], 4);
                if (type != VPART_PANEL && type != VPART_WHEEL) continue;
                const size_t record = 16 + layout.data[i];
                const size_t moments = record + (type == VPART_WHEEL ? offsetof(VEHICLE_WHEEL, moments_of_inertia)
                                                                     : offsetof(VEHICLE_PANEL, moments_of_inertia));
                std::memcpy(file.data() + moments, c.moments.data(), 12);
                if (c.mass < 0.0f) {
                    const float zero = 0.0f;
                    std::memcpy(file.data() + record + offsetof(VEHICLE_PANEL, mass), &zero, 4);
                }
            }
        VEHICLE* v = LoadVan(file);
        ASSERT_NE(v, nullptr) << vehicleLastError();
        int doors = 0, wheels = 0;
        for (VEHICLE_PART* p : kvtest::Parts(v)) {
            if (p->type == VPART_WHEEL) {
                const auto* w = hw::ToHost<VEHICLE_WHEEL>(p->data);
                const float m = c.mass < 0.0f ? 3.14159265f * 0.09f * 0.2f * 1000.0f : 20.0f;
                EXPECT_NEAR(w->mass, m, 1e-3f);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(w->moments_of_inertia[k], wheel[k] * m / 20.0f, 1e-4f * m) << k;
                ++wheels;
            } else if (p->type == VPART_PANEL && p->subType == 1) {
                const auto* d = hw::ToHost<VEHICLE_PANEL>(p->data);
                const float m = c.mass < 0.0f ? 70.0f : 25.0f;
                EXPECT_NEAR(d->mass, m, 1e-3f);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(d->moments_of_inertia[k], door[k] * m / 25.0f, 1e-4f * m) << k;
                ++doors;
            } else if (p->type == VPART_PANEL && hw::ToHost<VEHICLE_PANEL>(p->data)->collision) {
                const auto* panel = hw::ToHost<VEHICLE_PANEL>(p->data);
                for (int k = 0; k < 3; ++k)
                    EXPECT_TRUE(panel->moments_of_inertia[k] > 0.0f && std::isfinite(panel->moments_of_inertia[k]))
                        << "every panel that can come off weighs something: " << k;
            }
        }
        EXPECT_EQ(doors, 1);
        EXPECT_EQ(wheels, 4);
        vehicleFree(v);
    }
}

TEST_F(VehicleFile, CorruptFilesAreRefusedAndFreed)
{
    // Only what would send the loader or the car outside the block, or round a loop, is refused;
    // a fault the game asserts on names its assertion.
    struct Case {
        van::Corruption c;
        const char* reason; // a part of the diagnostic
    } cases[] = {
        {van::Corruption::OffsetPastEnd, "outside"},
        {van::Corruption::PartType3, "type 3 (\"0\")"},
        {van::Corruption::ChildToAncestor, "visited"},
        {van::Corruption::CollisionVersion, "does not resolve"},
        {van::Corruption::WheelCollisionZero, "no collision block"},
        {van::Corruption::BadMagic, "magic"},
        {van::Corruption::BadVersion, "version 4"},
        {van::Corruption::NoParts, "\"vehicle->parts != 0\""},
        {van::Corruption::NoTextures, "\"vehicle->textures != 0\""},
        {van::Corruption::NoCollision, "\"vehicle->collision != 0\""},
        {van::Corruption::PartDataZero, "\"part->data != 0\""},
        {van::Corruption::PanelModelZero, "\"panel->model != 0\""},
        {van::Corruption::GeometryMisaligned, "not 16-byte aligned"},
        {van::Corruption::WheelRecordOverPart, "overlaps another record's offsets"},
        {van::Corruption::ParentIntoRecord, "which is no part of the tree"},
    };
    const unsigned usedBefore = totalUsed;
    const int blocksBefore = numUsedBlocks;
    for (const Case& c : cases) {
        EXPECT_EQ(LoadVan(van::Write(van::CanonicalCar(), c.c)), nullptr) << van::CorruptionName(c.c);
        EXPECT_NE(std::string(vehicleLastError()).find(c.reason), std::string::npos)
            << van::CorruptionName(c.c) << ": " << vehicleLastError();
        EXPECT_EQ(totalUsed, usedBefore) << van::CorruptionName(c.c);
        EXPECT_EQ(numUsedBlocks, blocksBefore) << van::CorruptionName(c.c);
    }
}

TEST_F(VehicleFile, OdditiesTheGameLoadsAreLoaded)
{
    // Each is a file the game itself would load: refusing it would lose a car, not a crash.
    van::Layout layout;
    van::Write(van::CanonicalCar(), van::Corruption::None, &layout);
    struct Case {
        van::Corruption c;
        std::function<void(VEHICLE*)> check;
    } cases[] = {
        // Types outside the known ones are points with no slot in the car's table.
        {van::Corruption::PartType0, [](VEHICLE* v) { EXPECT_EQ(kvtest::Parts(v).back()->type, 0); }},
        {van::Corruption::PartType28, [](VEHICLE* v) { EXPECT_EQ(kvtest::Parts(v).back()->type, 28); }},
        // The header claims 4 bytes more than the file holds: the body is read as far as it goes.
        {van::Corruption::SizeTooLarge, [](VEHICLE* v) { EXPECT_EQ(kvtest::Wheels(v).size(), 4u); }},
        // Relocated once and lowered once (r = 0.3 at y 0.3), though two wheel parts name it.
        {van::Corruption::SharedWheelRecord,
         [](VEHICLE* v) {
             const auto wheels = kvtest::Wheels(v);
             ASSERT_EQ(wheels.size(), 4u);
             EXPECT_EQ(wheels[0], wheels[1]);
             EXPECT_NEAR(wheels[0]->transform[13], 0.273f, 1e-6f);
             EXPECT_NE(wheels[0]->model.get(), nullptr);
         }},
        // Which part a link names as parent is the file's business, so long as it is a part.
        {van::Corruption::ParentToOtherPart,
         [&](VEHICLE* v) { EXPECT_EQ(kvtest::Parts(v)[1]->parent.guest(), hw::ToGuest(v) + layout.parts[2]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(van::CorruptionName(c.c));
        VEHICLE* v = LoadVan(van::Write(van::CanonicalCar(), c.c));
        ASSERT_NE(v, nullptr) << vehicleLastError();
        c.check(v);
        vehicleFree(v);
    }
}

TEST_F(VehicleFile, ACutFileLoadsAsIfItsMissingBytesWereZero)
{
    // The body's block has the size its header gives; what the file lacks is zero, never the
    // bytes past the file.
    const std::vector<uint8_t> whole = van::Write(van::CanonicalCar());
    for (size_t n : {size_t(16), size_t(100), whole.size() / 2, whole.size() - 40, whole.size() - 1}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        std::vector<uint8_t> padded = cut;
        padded.resize(whole.size(), 0);
        VEHICLE* a = LoadVan(cut);
        const std::string whyCut = vehicleLastError();
        VEHICLE* b = LoadVan(padded);
        EXPECT_EQ(a != nullptr, b != nullptr);
        EXPECT_EQ(whyCut, vehicleLastError());
        vehicleFree(a);
        vehicleFree(b);
    }
    for (size_t n : {size_t(0), size_t(15)}) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_EQ(LoadVan(cut), nullptr) << n;
        EXPECT_NE(std::string(vehicleLastError()).find("16-byte header"), std::string::npos) << vehicleLastError();
    }
    // A body size that claims less than the records need: offsets then lie past it.
    std::vector<uint8_t> small = whole;
    const uint32_t size = 400;
    std::memcpy(small.data() + 8, &size, 4);
    EXPECT_EQ(LoadVan(small), nullptr);
}

TEST_F(VehicleFile, PartStoredInsideACollisionBlockIsRefused)
{
    // The last part's sibling is a cosmetic point stored over the first primitive of the body's
    // collision block. Relocating a block may use only the bytes up to the next record, or it could
    // rewrite a part after its links were checked; here those bytes are too few for the block.
    van::Layout layout;
    std::vector<uint8_t> bytes = van::Write(van::CanonicalCar(), van::Corruption::None, &layout);
    uint32_t primitives;
    std::memcpy(&primitives, bytes.data() + 16 + layout.collision + 12, 4);
    const uint32_t leaf = layout.collision + primitives, record = leaf + sizeof(VEHICLE_PART);
    VEHICLE_PART part{};
    part.type = VPART_FIRST_COSMETIC;
    part.data = record;
    std::memcpy(bytes.data() + 16 + leaf, &part, sizeof part);
    std::memset(bytes.data() + 16 + record, 0, sizeof(VEHICLE_COSMETIC));
    uint32_t last = layout.root, next;
    while (std::memcpy(&next, bytes.data() + 16 + last + 8, 4), next != 0)
        last = next;
    std::memcpy(bytes.data() + 16 + last + 8, &leaf, 4);
    EXPECT_EQ(LoadVan(bytes), nullptr);
    EXPECT_NE(std::string(vehicleLastError()).find("collision block"), std::string::npos) << vehicleLastError();
}

TEST_F(VehicleFile, RecordsMayShareBytesButNotTheWordsTheLoaderRewrites)
{
    // The second wheel's record is stored d bytes after the first's, overlapping it. Plain values
    // may be shared; a word the loader relocates or rewrites may not, or one record's offset
    // would be turned into the other's float (lowered, or lined up and negated by the symmetry
    // pass) after it was checked.
    van::Layout layout;
    const std::vector<uint8_t> good = van::Write(van::CanonicalCar(), van::Corruption::None, &layout);
    const uint32_t first = layout.data[1], second = layout.data[2];
    struct Case {
        uint32_t d;
        const char* what;
        bool refused;
    } cases[] = {
        {16, "its offsets over the first's rotation", false},
        {48, "its offsets over the first's rotation and wheel frame", false},
        {72, "its flags over the first's z, which the loader may line up", false},
        {56, "its collision offset over the first's x, which the loader may line up", true},
        {60, "its geometry offset over the first's height, which the loader lowers", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        const uint32_t moved = first + c.d;
        // The second wheel's own offsets and position, at their places in the moved record.
        for (uint32_t field : {4u, 8u, 64u, 68u, 72u})
            std::memcpy(bytes.data() + 16 + moved + field, good.data() + 16 + second + field, 4);
        std::memset(bytes.data() + 16 + moved + 164, 0, 4); // no shadow
        std::memcpy(bytes.data() + 16 + layout.parts[2] + 16, &moved, 4);
        VEHICLE* v = LoadVan(bytes);
        EXPECT_EQ(v == nullptr, c.refused) << vehicleLastError();
        if (v) {
            const auto wheels = kvtest::Wheels(v);
            ASSERT_EQ(wheels.size(), 4u);
            EXPECT_EQ(hw::ToGuest(wheels[1]), hw::ToGuest(v) + moved);
            EXPECT_NE(wheels[1]->model.get(), nullptr);
            EXPECT_FLOAT_EQ(wheels[1]->transform[12], -0.75f);
            EXPECT_NEAR(wheels[1]->transform[13], 0.273f, 1e-6f);
        } else {
            EXPECT_NE(std::string(vehicleLastError()).find("overlaps another record's offsets"), std::string::npos)
                << vehicleLastError();
        }
        vehicleFree(v);
    }
}

} // namespace
