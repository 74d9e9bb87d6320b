// Vehicle files: the loader's checks and relocation, on files from the vehicle writer.
#include "VehicleFixture.h"

#include "Renderer/Geometry.h"
#include "Renderer/Shadow.h"
#include "physics/model/mmModels.h"

#include <cmath>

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

TEST_F(VehicleFile, CorruptFilesAreRefusedAndFreed)
{
    struct Case {
        van::Corruption c;
        const char* reason; // a word of the diagnostic
    } cases[] = {
        {van::Corruption::SizeTooLarge, "larger than the file"},
        {van::Corruption::OffsetPastEnd, "outside"},
        {van::Corruption::PartType0, "type 0"},
        {van::Corruption::PartType3, "type 3"},
        {van::Corruption::PartType28, "type 28"},
        {van::Corruption::ChildToAncestor, "visited"},
        {van::Corruption::CollisionVersion, "does not resolve"},
        {van::Corruption::WheelCollisionZero, "no collision block"},
        {van::Corruption::BadMagic, "magic"},
        {van::Corruption::BadVersion, "version 4"},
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

TEST_F(VehicleFile, TruncatedFilesNeverReadPastTheirEnd)
{
    const std::vector<uint8_t> whole = van::Write(van::CanonicalCar());
    for (size_t n : {size_t(0), size_t(15), size_t(16), size_t(100), whole.size() / 2, whole.size() - 1}) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_EQ(LoadVan(cut), nullptr) << n;
    }
    // A body size that claims less than the records need: offsets then lie past it.
    std::vector<uint8_t> small = whole;
    const uint32_t size = 400;
    std::memcpy(small.data() + 8, &size, 4);
    EXPECT_EQ(LoadVan(small), nullptr);
}

TEST_F(VehicleFile, SharedDataRecordIsRefused)
{
    van::Layout layout;
    std::vector<uint8_t> bytes = van::Write(van::CanonicalCar(), van::Corruption::None, &layout);
    // The second wheel's part names the first wheel's record: relocating it twice would lower it twice.
    const uint32_t first = layout.data[1];
    std::memcpy(bytes.data() + 16 + layout.parts[2] + 16, &first, 4);
    EXPECT_EQ(LoadVan(bytes), nullptr);
    EXPECT_NE(std::string(vehicleLastError()).find("twice"), std::string::npos) << vehicleLastError();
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

TEST_F(VehicleFile, ParentLinkMustNameTheTreeParent)
{
    // Parts write to their parent's record (a cosmetic point marks the engine panel), so a parent
    // link into the middle of a record, or to another part, would let them rewrite its links.
    van::Layout layout;
    const std::vector<uint8_t> good = van::Write(van::CanonicalCar(), van::Corruption::None, &layout);
    ASSERT_GE(layout.parts.size(), 3u);
    const uint32_t child = layout.parts[1];
    for (uint32_t parent : {layout.root + 8, layout.parts[2], child}) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + 16 + child + 12, &parent, 4);
        EXPECT_EQ(LoadVan(bytes), nullptr) << parent;
        EXPECT_NE(std::string(vehicleLastError()).find("as its parent"), std::string::npos) << vehicleLastError();
    }
}

} // namespace
