/*
 * Builds the handling, arena damage and driver side tables from compact rules and short lists of
 * exceptions. Two numberings are in use: presets go by the number in the file name, through an
 * index that skips models without one, while arena damage and driver side go by table row.
 * vehicleRowModel links the two, turning a row into its file number. The fixed tables are computed
 * at compile time, and the presets are built by a function from three literal sets and a formula.
 */
#include "Actors/VehiclePresets.h"

#include <array>

// Holds each number from 0 to 124 once. Moving an entry changes which file a row loads, while the
// row-keyed tables below stay where they are.
const u8 vehicleRowModel[VEHICLE_COUNT] = {
    1,   2,   3,   14,  15,  16,  30,  31,  32,  47,  48,  49,  52,  53,  54,  60,  61,  62,  63,  64,  87,  88,  89,  90,  91,
    92,  98,  100, 101, 115, 116, 117, 4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  17,  18,  19,  20,  21,  22,  23,  24,
    25,  26,  27,  28,  29,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  86,  43,  44,  45,  46,  50,  51,  55,  56,  57,
    58,  59,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  93,  94,
    95,  96,  97,  99,  102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 118, 119, 120, 121, 122, 123, 124, 0,
};

namespace {

// Of the numbers 0 to 127, 39 are refused here, which leaves the 89 of kNumVOEpresets.
constexpr bool HasPreset(int m)
{
    if (m == 12 || m == 13 || (m >= 27 && m <= 29) || (m >= 43 && m <= 46) || m == 51 || m == 59 || (m >= 66 && m <= 68) ||
        (m >= 70 && m <= 85) || m == 102 || m == 106 || m == 107 || m == 109 || m == 111 || m == 118 || m >= 125)
        return false;
    return true;
}

// Packs the models that have presets into consecutive slots and marks the others -1: models 0 to
// 11 take slots 0 to 11, 12 and 13 get -1, and 14 takes slot 12.
constexpr std::array<int, 128> MakeIndices()
{
    std::array<int, 128> a{};
    int next = 0;
    for (int m = 0; m < 128; ++m)
        a[m] = HasPreset(m) ? next++ : -1;
    return a;
}
constexpr std::array<int, 128> kIndices = MakeIndices();
// Stops the build when a change to HasPreset shifts the numbering: 35 models below 115 have no
// preset, so 115 lands on 80, and 124 must take the last slot.
static_assert(kIndices[115] == 80 && kIndices[124] == kNumVOEpresets - 1);

// Presets past the three fixed ones: the fixed presets' ranges, varied by preset number so that
// the cars do not all drive alike.
TEVo Tuned(int p)
{
    // The two cycles have lengths 7 and 5, so a pair of k and j comes back after 35 presets. For p
    // = 3, k is 0.5 and j is 0.75: pitch inertia 1900, roll inertia 405, power 105. Preset 38
    // drives the same and differs only in its sound bank.
    const float k = static_cast<float>(p % 7) / 6.0f; // 0..1
    const float j = static_cast<float>(p % 5) / 4.0f;
    TEVo t;
    t.pitchInertia = t.yawInertia = 1600.0f + 600.0f * k;
    t.rollInertia = 330.0f + 100.0f * j;
    t.power = 90.0f + 20.0f * j;
    t.traction = 100.0f + 10.0f * k;
    t.COGh = 250.0f;
    t.susStiffness = 1.07f + 0.1f * j;
    t.susDamping = 1.42f + 0.1f * k;
    t.susQDamping = 0.0f;
    t.autobrakeSF = 1.0f;
    t.wsBase = 55.0f + 10.0f * k;
    t.wsFatness = 30.0f;
    t.wsSpeed = 90.0f + 10.0f * j;
    t.wsKillSpeed = 50.0f + 20.0f * k;
    t.mass = 1260.0f;
    t.frictionShift = 1.0f;
    t.frictionOffset = 0.0f;
    t.soundBank = static_cast<float>(p % 40);
    t.e = 0.5f;
    t.et = 1.0f;
    t.mu = 0.84f;
    t.momenthack = 0.4f;
    return t;
}

// Slots 0 to 2 belong to models 0 to 2. Each model in the height list must have a preset, since
// its -1 would otherwise be used as a huge array index.
std::array<TEVo, kNumVOEpresets> MakePresets()
{
    std::array<TEVo, kNumVOEpresets> a;
    a[0] = {829.141f, 1409.8f, 829.141f, 110.294f, 109.784f, 4.35257f, 1.25173f, 1.69059f, 0.126745f, 0.779764f, 60, 30, 100, 70,
            1260, 1, 0, 0, 0.55f, 1, 0.84f, 0.414306f};
    a[1] = {2206.16f, 426.312f, 2206.16f, 100, 100, 250, 1.077f, 1.44536f, 0, 1, 59.1215f, 30, 90.4941f, 56.9176f,
            1260, 1, 0, 20, 0.501999f, 1, 0.84f, 0.404736f};
    a[2] = {1668.08f, 328.725f, 1668.08f, 89.5487f, 100, 250, 1.07242f, 1.42586f, 0, 1, 97.3487f, 0, 100.282f, 25.3254f,
            1260, 1, 0, 9, 0.502941f, 1, 0.84f, 0.397841f};
    for (int p = 3; p < kNumVOEpresets; ++p)
        a[p] = Tuned(p);
    // The short vehicles by their model numbers (the sidecar bikes 53 and 96, the snowmobiles 47,
    // 91, 95 and 122, the tuk-tuks 32, 90 and 94) push at their centre of gravity's own height: a
    // drive force from a quarter metre below it stands a short wheelbase on its tail.
    for (int m : {53, 96, 47, 91, 95, 122, 32, 90, 94})
        a[static_cast<size_t>(kIndices[static_cast<size_t>(m)])].COGh = 4.0f;
    return a;
}

// Each row starts from the plain values and the listed ones are then replaced. The numbers are
// table rows: row 4 is Model015.van, not Model004.van. No row is listed twice, so the order of the
// loops does not matter.
constexpr std::array<ArenaDamage, VEHICLE_COUNT> MakeArena()
{
    std::array<ArenaDamage, VEHICLE_COUNT> a{};
    for (auto& r : a)
        r = {0.1f, 1.0f, 1.0f};
    for (int m : {0, 1, 2, 3, 5, 11, 17, 20, 21, 22, 25, 26, 27, 31, 37, 38, 39, 43, 58, 70, 77, 118})
        a[m] = {0.1f, 2.5f, 2.4f};
    for (int m : {4, 10})
        a[m] = {0.1f, 5.0f, 3.9f};
    for (int m : {8, 23})
        a[m] = {0.03f, 1.0f, 1.0f};
    for (int m : {72, 75})
        a[m] = {0.1f, 1.0f, 0.1f};
    a[6] = {0.1f, 2.5f, 2.7f};
    a[7] = {0.1f, 2.5f, 1.2f};
    a[9] = {0.008f, 1.0f, 1.0f};
    a[12] = {0.1f, 2.0f, 1.3f};
    a[14] = {0.8f, 1.0f, 1.0f};
    a[15] = {0.1f, 4.5f, 1.2f};
    a[16] = {0.1f, 3.2f, 2.4f};
    a[18] = {0.1f, 3.0f, 2.4f};
    a[19] = {0.1f, 3.3f, 2.2f};
    a[24] = {0.075f, 1.0f, 1.0f};
    a[28] = {0.3f, 1.0f, 20.0f};
    a[29] = {0.1f, 2.5f, 2.9f};
    a[30] = {0.18f, 1.5f, 0.5f};
    a[61] = {0.5f, 1.5f, 1.0f};
    a[74] = {0.5f, 0.7f, 5.0f};
    return a;
}

// Also by table row, with left-hand drive for rows not listed. Rows 97 and 102 are right-hand
// drive and lie in the gaps between the ranges 83-96, 98-100 and 103-116; widening a range over
// them would overwrite them.
constexpr std::array<VEHICLE_DRIVE_SIDE, VEHICLE_COUNT> MakeSides()
{
    std::array<VEHICLE_DRIVE_SIDE, VEHICLE_COUNT> a{};
    for (auto& s : a)
        s = LEFT_HAND_DRIVE;
    for (int m : {1, 2, 7, 17, 20, 21, 29, 38, 55, 57, 61, 63, 97, 102})
        a[m] = RIGHT_HAND_DRIVE;
    for (int m : {8, 9, 13, 23, 24, 34, 40, 41, 71, 72, 76, 120, 121, 123})
        a[m] = DONT_BE_SILLY;
    for (int m = 51; m <= 54; ++m)
        a[m] = DONT_BE_SILLY;
    for (int m = 66; m <= 69; ++m)
        a[m] = DONT_BE_SILLY;
    for (int m = 83; m <= 96; ++m)
        a[m] = DONT_BE_SILLY;
    for (int m = 98; m <= 100; ++m)
        a[m] = DONT_BE_SILLY;
    for (int m = 103; m <= 116; ++m)
        a[m] = DONT_BE_SILLY;
    return a;
}

} // namespace

// Writable, unlike the three tables after it, so presets can be adjusted while the program runs.
std::array<TEVo, kNumVOEpresets> VOEpresets = MakePresets();
const std::array<int, 128> VOEpresetIndices = kIndices;
const std::array<ArenaDamage, VEHICLE_COUNT> ArenaDamageValues = MakeArena();
const std::array<VEHICLE_DRIVE_SIDE, VEHICLE_COUNT> lhrh_drive = MakeSides();

// Values go by position in the field order of TEVo: the second, 80.0773, is the roll inertia,
// against 330 or more from Tuned. Reordering the struct would silently shift them.
TEVo barrelStuntOverrides = {1920, 80.0773f, 1920, 109.843f, 100, 250, 1.66983f, 0.61f, 0.297412f, 1, 60, 30, 100, 49.0431f,
                             1260, 1, 0, 0, 0.104196f, 1, 0.84f, 0.403991f};
// Stands outside the preset table like the one above, with a mass of 850.558 where the others have
// 1260.
TEVo iceCarOverrides = {1827.54f, 384, 1827.54f, 109.706f, 104.843f, 250, 3.00314f, 2.02543f, 0.118588f, 1, 4.29795f,
                        74.5881f, 88.6274f, 50.0079f, 850.558f, 1, 0, 43, 0.502627f, 1, 0.84f, 0.503864f};
