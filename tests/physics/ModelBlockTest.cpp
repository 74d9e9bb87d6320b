// Collision-model blocks: the bytes the writer produces, relocation, the version check and the
// refusal of blocks whose offsets or counts do not fit.
#include "pdl/PdlWriter.h"
#include "hw/memory.h"
#include "physics/model/mmBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the binary form of collision-model blocks and how they are loaded. The tests let the
// writer produce bytes, inspect or patch single words in them, copy them to the arena and resolve
// them there in place. Resolving turns stored offsets into addresses and marks the block, so a
// block must be patched before it is resolved. The damage cases depend on the exact layout of the
// two-model block: a 32-byte header, model entries of 16 bytes at 32 and 48, and primitives of 96
// bytes from 64.
float FloatAt(const std::vector<uint8_t>& b, size_t offset)
{
    float f;
    // Copying the bytes avoids reading a float through a pointer of another type or a badly
    // aligned one.
    std::memcpy(&f, b.data() + offset, 4);
    return f;
}

// Full sizes 2, 4, 6 are stored as halves 1, 2, 3. The block is 32 + 16 + 96 = 144 bytes.
std::vector<uint8_t> OneBox() { return kvpdl::Write({kvpdl::Model{{kvpdl::Box(2, 4, 6, 3)}, {}}}); }

// The second model has several solids and so gains a bounding box in front of them: four
// primitives there, five in all, 544 bytes.
std::vector<uint8_t> OneAndThree()
{
    return kvpdl::Write({kvpdl::Model{{kvpdl::Box(1, 1, 1)}, {}},
                         kvpdl::Model{{kvpdl::Box(1, 1, 1), kvpdl::At(kvpdl::Box(1, 1, 1), 3, 0, 0),
                                       kvpdl::At(kvpdl::Sphere(0.5f), 0, 3, 0)},
                                      {}}});
}

TEST(ModelBlock, OneBoxIsTheHeaderOneEntryAndOnePrimitive)
{
    const std::vector<uint8_t> b = OneBox();
    ASSERT_EQ(b.size(), 144u);
    EXPECT_EQ(kvpdl::GetWord(b, 0), 1u);
    EXPECT_EQ(kvpdl::GetWord(b, 4), 1u);
    EXPECT_EQ(kvpdl::GetWord(b, 8), 32u);
    EXPECT_EQ(kvpdl::GetWord(b, 12), 48u);
    // Fifteen characters, so the sixteen compared bytes include the terminating zero.
    EXPECT_EQ(std::memcmp(b.data() + 16, "PDL001.002.003a", 16), 0);
    EXPECT_EQ(kvpdl::GetWord(b, 32), 1u);
    // The offset counts from the entry itself, not from the block: the primitive at 48 minus the
    // entry at 32.
    EXPECT_EQ(kvpdl::GetWord(b, 36), 16u); // the primitive follows the single entry directly
    // Half the box diagonal: sqrt(1 + 4 + 9), about 3.742.
    EXPECT_FLOAT_EQ(FloatAt(b, 40), std::sqrt(14.0f));
    EXPECT_EQ(std::memcmp(b.data() + 44, "Pad!", 4), 0);
    const float dims[4] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FloatAt(b, 48 + 4 * i), dims[i]);
    for (int row = 0; row < 4; ++row) // identity transform
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(FloatAt(b, 64 + 16 * row + 4 * col), row == col ? 1.0f : 0.0f);
    // The material sits from bit 8 upwards, so 3 becomes 0x300, and both the box type and the
    // enabled state add no bits.
    EXPECT_EQ(kvpdl::GetWord(b, 128), 0x300u); // box, material 3, enabled
    EXPECT_FLOAT_EQ(FloatAt(b, 132), 0.7f);
    EXPECT_FLOAT_EQ(FloatAt(b, 136), 0.6f);
    EXPECT_FLOAT_EQ(FloatAt(b, 140), 1.0f);
}

TEST(ModelBlock, ASecondModelPointsPastTheFirstModelsPrimitives)
{
    const std::vector<uint8_t> b = OneAndThree();
    EXPECT_EQ(kvpdl::GetWord(b, 0), 2u);
    EXPECT_EQ(kvpdl::GetWord(b, 4), 5u); // 1 + bounding box + 3
    EXPECT_EQ(kvpdl::GetWord(b, 12), 64u);
    EXPECT_EQ(kvpdl::GetWord(b, 48), 4u);
    // The entry at 48 must reach the second primitive, at 64 + 96 = 160, so it stores 112.
    EXPECT_EQ(kvpdl::GetWord(b, 52), 32u + 96u - 16u);
    EXPECT_EQ(b.size(), 32u + 32u + 5u * 96u);
}

TEST(ModelBlock, ResolvingTurnsOffsetsIntoAddressesOnce)
{
    const std::vector<uint8_t> bytes = OneAndThree();
    char* block = kvpdl::CopyToArena(bytes);
    MMmodelList* list = nullptr;
    EXPECT_EQ(mmResolveModels(block, &list), MM_NO_ERROR);
    ASSERT_EQ(list, reinterpret_cast<MMmodelList*>(block));
    // Resolved fields hold 32-bit guest addresses, so they are compared with the guest address of
    // the block rather than the host pointer.
    const uint32_t base = hw::ToGuest(block);
    EXPECT_EQ(list->models, base + 32u);
    EXPECT_EQ(list->primitives, base + 64u);
    // The version text is overwritten as a marker, which lets a later call see that the offsets
    // are already addresses.
    EXPECT_EQ(std::string(list->version), "resolved");
    PHcollisionModel* m1 = mmGetModel(list, 1);
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(phCMGetPrimitive(mmGetModel(list, 0), 0), reinterpret_cast<PHprimitive*>(block + 64));
    EXPECT_EQ(phCMGetPrimitive(m1, 0), reinterpret_cast<PHprimitive*>(block + 64 + 96));
    // Index 0 is the bounding box and 1 and 2 are the boxes, which leaves the sphere at 3.
    EXPECT_EQ(mmPrimitiveType(phCMGetPrimitive(m1, 3)), MM_SPHERE);
    EXPECT_EQ(mmGetModel(list, 2), nullptr);
    EXPECT_EQ(mmGetModel(list, -1), nullptr);

    // A snapshot of the resolved block. Adding the base address a second time would ruin its
    // pointers, so the second call must warn, still hand back the list, and alter no byte.
    std::vector<char> before(block, block + bytes.size());
    MMmodelList* again = nullptr;
    EXPECT_EQ(mmResolveModels(block, &again), MM_WARNING);
    EXPECT_EQ(again, list);
    EXPECT_EQ(std::vector<char>(block, block + bytes.size()), before) << "a second resolve changed the block";
}

struct VersionCase {
    const char* version;
    // A result other than MM_NO_ERROR does not imply refusal: an out-of-date block is still
    // relocated and usable.
    unsigned result;
    bool relocated;
};

TEST(ModelBlock, VersionCheckCases)
{
    // The leading letters decide whether this is physics data at all, and the first number whether
    // it is compatible. A difference only in the later part, such as a missing or changed last
    // letter, is reported as out of date.
    const VersionCase cases[] = {
        {"PDL001.002.003a", MM_NO_ERROR, true},
        {"Dev001.002.003a", MM_OUT_OF_DATE_VERSION, true},
        {"PDL001.002.003b", MM_OUT_OF_DATE_VERSION, true},
        {"PDL001.002.003", MM_OUT_OF_DATE_VERSION, true},
        {"PDL001x002.003a", MM_NO_ERROR, true}, // the point is not compared
        {"PDL002.002.003a", MM_INCOMPATIBLE_VERSION, false},
        {"PDLxyz.002.003a", MM_INCOMPATIBLE_VERSION, false},
        {"XYZ001.002.003a", MM_NOT_PHYSICS_DATA, false},
        {"", MM_NOT_PHYSICS_DATA, false},
    };
    for (const VersionCase& c : cases) {
        std::vector<uint8_t> bytes = OneBox();
        kvpdl::SetVersion(bytes, c.version);
        char* block = kvpdl::CopyToArena(bytes);
        // Starts as a non-null dummy, so finding null afterwards proves that the refusal wrote it.
        MMmodelList* list = reinterpret_cast<MMmodelList*>(1);
        EXPECT_EQ(mmResolveModelsSized(block, static_cast<unsigned>(bytes.size()), &list), c.result) << c.version;
        EXPECT_EQ(list != nullptr, c.relocated) << c.version;
        if (!c.relocated) {
            EXPECT_EQ(std::memcmp(block, bytes.data(), bytes.size()), 0) << c.version << ": refused block was changed";
        }
    }
}

TEST(ModelBlock, ZeroModelsResolveToAnEmptyList)
{
    std::vector<uint8_t> bytes = kvpdl::Write({});
    ASSERT_EQ(bytes.size(), 32u);
    MMmodelList* list = nullptr;
    // The header alone is a complete block: with no models there is no table or primitive to
    // check, and the list returned is empty but not null.
    EXPECT_EQ(mmResolveModelsSized(kvpdl::CopyToArena(bytes), 32, &list), MM_NO_ERROR);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(mmModelsCount(list), 0);
    EXPECT_EQ(mmGetModel(list, 0), nullptr);
}

// One word to overwrite at a byte offset, which is enough to break one rule of the layout at a
// time.
struct Damage {
    const char* what;
    size_t offset;
    uint32_t value;
    int sizeChange; // bytes cut from the end
};

TEST(ModelBlock, OffsetsAndCountsThatDoNotFitAreRefusedUntouched)
{
    // Offset 52 is the second entry's own offset, counted from 48, where 112 is right. Zero lands
    // on the entry itself, before the primitives at 64; 120 lands at 168, inside the primitive
    // that starts at 160. Five primitives from 160 would end at 640, past the 544 bytes. The huge
    // model count times 16 is exactly 2 to the 32nd, which wraps to 0 in 32 bits, so the size
    // check must not multiply in that width.
    const Damage cases[] = {
        {"model table past the end", 8, 4096, 0},
        {"model table inside the header", 8, 16, 0},
        {"primitive area past the end", 12, 4096, 0},
        {"primitive area misaligned", 12, 68, 0},
        {"too many models", 0, 3, 0},
        {"too many primitives", 4, 6, 0},
        {"huge model count", 0, 0x10000000u, 0},
        {"huge primitive count", 4, 0xFFFFFFFFu, 0},
        {"model with more primitives than the block", 48, 5, 0},
        {"model offset before the primitive area", 52, 0, 0},
        {"model offset between primitives", 52, 112 + 8, 0},
        {"model offset far away", 52, 0x7FFFFFF0u, 0},
        {"truncated block", 0, 2, 96},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = OneAndThree();
        kvpdl::SetWord(bytes, d.offset, d.value);
        // The truncated case rewrites the model count with its existing value 2, so the lost 96
        // bytes, one primitive, are its only damage.
        bytes.resize(bytes.size() - static_cast<size_t>(d.sizeChange));
        char* block = kvpdl::CopyToArena(bytes);
        MMmodelList* list = nullptr;
        EXPECT_EQ(mmResolveModelsSized(block, static_cast<unsigned>(bytes.size()), &list), MM_NOT_PHYSICS_DATA) << d.what;
        EXPECT_EQ(list, nullptr) << d.what;
        EXPECT_EQ(std::memcmp(block, bytes.data(), bytes.size()), 0) << d.what;
    }
}

TEST(ModelBlock, AFileMarkedResolvedIsAcceptedOnlyWithItsOwnAddresses)
{
    std::vector<uint8_t> bytes = OneBox();
    kvpdl::SetVersion(bytes, "resolved");
    MMmodelList* list = nullptr;
    // The marker alone is not believed: the fields still hold plain offsets such as 32 instead of
    // this block's addresses. The next call shows that the variant without a size refuses it too.
    EXPECT_EQ(mmResolveModelsSized(kvpdl::CopyToArena(bytes), 144, &list), MM_NOT_PHYSICS_DATA);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(mmResolveModels(kvpdl::CopyToArena(bytes), &list), MM_NOT_PHYSICS_DATA);
    EXPECT_EQ(list, nullptr);
}

TEST(ModelBlock, ABlockOutsideMainMemoryIsRefused)
{
    std::vector<uint8_t> bytes = OneBox();
    MMmodelList* list = nullptr;
    // The vector's storage belongs to the host heap and not to the arena, so its address cannot be
    // stored as a guest address. The error code stands for that here, not for a failed allocation.
    EXPECT_EQ(mmResolveModelsSized(reinterpret_cast<char*>(bytes.data()), 144, &list), MM_OUT_OF_MEMORY);
    EXPECT_EQ(list, nullptr);
}

TEST(ModelBlock, AccessorsOverPrimitives)
{
    PHcollisionModel* m = mmGetModel(kvpdl::Load({kvpdl::Model{{kvpdl::Cylinder(2, 6, 7)}, {}}}), 0);
    PHprimitive* p = phCMGetPrimitive(m, 0);
    // A model with a single solid gets no bounding primitive, so the count is 1 and index 0 is the
    // cylinder itself.
    EXPECT_EQ(phCMGetCount(m), 1);
    EXPECT_EQ(phCMPrimitiveGetCylinderRadius(p), 2.0f);
    // The cylinder was given the full height 6; the accessor returns half of it.
    EXPECT_EQ(phCMPrimitiveGetCylinderHeight(p), 3.0f);
    EXPECT_EQ(phCMPrimitiveGetMaterial(p), 7);
    // Disabled first, so the check below shows that setting the material replaces its own bits and
    // leaves the disabled flag and the type alone.
    p->flags |= MM_PRIMITIVE_DISABLED;
    phCMPrimitiveSetMaterial(p, 200);
    EXPECT_EQ(p->flags, MM_PRIMITIVE_DISABLED | 200u << 8 | MM_CYLINDER);
    EXPECT_EQ(phCMSizeof(), 16);
    EXPECT_EQ(phCMSizeofPrimitive(), 96);
    EXPECT_EQ(mmSizeOfPHcollisionModel(), 16);
}

TEST(ModelBlock, ErrorMessages)
{
    // The literal codes pin the numeric values as well as the texts.
    EXPECT_STREQ(mmErrorString(4096), "no error");
    EXPECT_STREQ(mmErrorString(4099), "illegal operation performed in current state");
    EXPECT_STREQ(mmErrorString(4103), "non-fatal but inadvisable operation");
    EXPECT_STREQ(mmErrorString(4106), "data is not recognisable as physics data");
    EXPECT_STREQ(mmErrorString(4107), "library and header file versions do not match");
}

} // namespace
