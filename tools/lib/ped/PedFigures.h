// The pedestrians' figures and motions, for the sample disc and the tests: "Motions\\Ped.db"'s 39
// motions (numbered as the body's action table reads them) and a skinned figure for each skeleton.
// Every figure has six joints, whose matrices are absolute in figure space (about 91 units to the
// metre at the game's 0.011 scale, y up, facing +z): 0 the body (pivot at the hips), 1 and 2 the
// left and right arms (or wings, or front legs; pivot at the shoulder), 3 the head (pivot at the
// neck, the joint the head turn moves), 4 and 5 the left and right legs (hind legs; pivot at the
// hip). A figure stands on y = 0 of its placement. Each motion's per-frame distances move the body along its facing (eightieths of a metre
// per update at speed 1).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gps/GpsWriter.h"
#include "mdb/MdbWriter.h"
#include "skin/SkinWriter.h"

namespace ped {

enum Skeleton { kMale = 0, kFemale, kChild, kFat, kBird, kDog, kSkeletons };
constexpr uint32_t kJoints = 6;
constexpr uint32_t kPedMotions = 39;

// The 39 motions of "Motions\\Ped.db", motion i as the action table names it.
std::vector<mdb::Motion> PedMotions();
// The skeleton whose actions use motion i (-1 out of range).
int MotionSkeleton(uint32_t motion);

// A figure of the skeleton's proportions, its clothes in `clothes`.
gps::ModelDesc PedFigure(Skeleton skeleton, std::array<uint8_t, 3> clothes);

// The skeleton of each of the game's 49 skins (-1 out of range).
int SkinSkeleton(int skin);
// A skin bank for a mission's characters: one entry per skin number given (at most 24, as a bank
// holds), each the figure of its skin's skeleton in clothes of the skin's own colour, found by
// the skin number. Skins out of range are left out.
skin::BankDesc PedSkinBank(const std::vector<int>& skins);

} // namespace ped
