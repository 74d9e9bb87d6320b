// Vehicle records: the stored layout of a vehicle file's body, relocated in place. Every offset
// field holds a body offset on disc and a guest address once the loader has checked it against
// the block (hw::GPtr reads both: guest() is the raw word). Matrices are float[16] in storage
// order, because the records are only 4-byte aligned inside the block.
#pragma once

#include "hw/memory.h"
#include "system/Maths.h"
#include "system/Types.h"

struct SCompiledTsdHeader;
struct ConvertedGeometry;
struct PHcollisionModel;
struct ShadowModel;

typedef u32 VEHICLE_ID;
constexpr u32 VEHICLE_COUNT = 125;
constexpr u32 VEHICLE_NPC_BIT = 0x80;

enum VEHICLE_MODEL_ID : u32 {
    VEHICLE_CUTLASS = 0,
    VEHICLE_CAPRI = 1,
    VEHICLE_ROVERP6 = 2,
    VEHICLE_TUKTUK = 8,
    VEHICLE_SNOWMOBILE = 9,
    VEHICLE_MOTORCYCLE = 13,
    VEHICLE_TUKTUKBONUS = 23,
    VEHICLE_SNOWMOBILEBONUS = 24,
    VEHICLE_THUNDERFOOT = 28,
    VEHICLE_ICERACINGCAR = 29,
    VEHICLE_PLAYERHORCHER = 30,
    VEHICLE_OHCRANE = 40,
    VEHICLE_DIPLOMATPOLICECAR = 43,
    VEHICLE_ROVERP6_NPC = 98,
    VEHICLE_TUKTUK_NPC = 99,
    VEHICLE_SNOWMOBILE_NPC = 100,
    VEHICLE_MONSTERJAWS = 119,
    VEHICLE_NPCSNOWIESTUNT13 = 121,
};

enum VEHICLE_DRIVE_SIDE { LEFT_HAND_DRIVE = 0, RIGHT_HAND_DRIVE = 1, DONT_BE_SILLY = 2 };

// The wheels a car holds in its tables (a file may have more: see Car).
constexpr int kMaxVehicleWheels = 18, kMaxDrivenWheels = 6;

// Part types.
enum : s32 { VPART_PANEL = 1, VPART_WHEEL = 2, VPART_PANEL24 = 24, VPART_FIRST_COSMETIC = 5, VPART_LAST_COSMETIC = 27 };

struct VEHICLE_PART {
    s32 type;
    hw::GPtr<VEHICLE_PART> child;
    hw::GPtr<VEHICLE_PART> sibling;
    hw::GPtr<VEHICLE_PART> parent;
    u32 data; // the part's own record: VEHICLE_PANEL, VEHICLE_WHEEL or VEHICLE_COSMETIC
    s32 jointFlags;
    float min, max, tension, damping, rebound;
    s32 subType;
};
static_assert(sizeof(VEHICLE_PART) == 48);

struct VEHICLE_PANEL {
    s32 flags; // 0x1 morph, 0x2 breakable
    hw::GPtr<ConvertedGeometry> model;
    hw::GPtr<PHcollisionModel> collision; // model 0 of its block once loaded, or 0
    float mass;
    float transform[16];
    float panelTransform[16];
    float moments_of_inertia[4];
    float boundingSphere[4];
    hw::GPtr<ShadowModel> shadow;
    u32 pad[3];
};
static_assert(sizeof(VEHICLE_PANEL) == 192);

struct VEHICLE_WHEEL {
    s32 flags;
    hw::GPtr<ConvertedGeometry> model;
    hw::GPtr<PHcollisionModel> collision;
    float mass;
    float transform[16]; // row 3 (floats 12..14) is the wheel's position in the car
    float wheelTransform[16];
    float moments_of_inertia[4];
    float grip;
    hw::GPtr<ShadowModel> shadow;
    u32 pad[2];
};
static_assert(sizeof(VEHICLE_WHEEL) == 176);

struct VEHICLE_COSMETIC {
    float position[4];
    float direction[4];
};
static_assert(sizeof(VEHICLE_COSMETIC) == 32);

struct VEHICLE {
    s32 numParts;
    s32 numCosmetics;
    float notThemass;
    float notThepower;
    float boundingSphere[4];
    float notThemoments_of_inertia[4];
    hw::GPtr<SCompiledTsdHeader> textures;
    hw::GPtr<PHcollisionModel> collision;
    hw::GPtr<VEHICLE_PART> parts;
    hw::GPtr<ShadowModel> shadow;
    s32 soundbank;
    s32 objectId;
    float fragility;
    float toughness;
    float gfxToPhysicsTransform[16];
    u32 pRenderModTable;
    u32 pad[3];
};
static_assert(sizeof(VEHICLE) == 160);

// Wheel flag bits of a ver-0 file; a ver-1 ("GUNV") file holds the same bits shifted left by 8.
enum : s32 { WHEEL_DRIVEN = 0x1, WHEEL_STEER = 0x2, WHEEL_HANDBRAKE = 0x4, WHEEL_ROLL = 0x10 };
inline s32 WheelFlag(s32 flags, s32 bit, int ver) { return flags & (ver == 1 ? bit << 8 : bit); }

// A stored matrix as the maths layer's MAm4 (the same 16 floats in the same order).
MAm4 VehicleMatrix(const float m[16]);

// The two meanings of "model number": the enumeration index (low 7 bits of the id) and the
// number in the model's file name, which selects the handling preset.
inline u32 ModelIndex(VEHICLE_ID vid) { return vid & 127; }
inline bool IsNonPlayerVehicle(VEHICLE_ID vid) { return (vid & VEHICLE_NPC_BIT) != 0; }
