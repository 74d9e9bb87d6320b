// Handling presets and per-model tables: compiled in, chosen by model. The presets are indexed
// by the number in the model's file name (VehicleManager::GetOverrides); the arena damage values
// and the driver side by the enumeration index (id & 127).
#pragma once

#include "Actors/Vehicle.h"

#include <array>

struct TEVo {
    float pitchInertia, rollInertia, yawInertia;
    float power, traction, COGh;
    float susStiffness, susDamping, susQDamping;
    float autobrakeSF;
    float wsBase, wsFatness, wsSpeed, wsKillSpeed;
    float mass;
    float frictionShift, frictionOffset;
    float soundBank;
    float e, et, mu;
    float momenthack;
};
static_assert(sizeof(TEVo) == 88);

constexpr int kNumVOEpresets = 89;
extern std::array<TEVo, kNumVOEpresets> VOEpresets;
extern const std::array<int, 128> VOEpresetIndices; // by file model number; -1: none
extern TEVo barrelStuntOverrides;
extern TEVo iceCarOverrides;

struct ArenaDamage {
    float toughness, wheelDamage, engineImpulse;
};
extern const std::array<ArenaDamage, VEHICLE_COUNT> ArenaDamageValues;
extern const std::array<VEHICLE_DRIVE_SIDE, VEHICLE_COUNT> lhrh_drive;

// The model number of each table row (the number in its file name).
extern const u8 vehicleRowModel[VEHICLE_COUNT];
