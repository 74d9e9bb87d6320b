// Pedestrians in a mission: the creation data of a character path (class 9), {i32 point count n,
// 12 bytes not read}, then n points (x, y, z, w). Walkers go through the points in order and wrap
// from the last to the first. Waypoints (class 10) have no creation data; their chain is made with
// actor-reference properties ("pFirstWaypoint" on the path, "pNextWaypoint" on each waypoint). A
// fixture may store another count than it writes points, to make a path the game must refuse.
//
// In readable mission lines, after the character path's instance line:
//   charpath X,Y,Z X,Y,Z ...           (the path's points, in walking order)
//
// Characters (class 8) have no creation data and seven properties: "pInitialAction" (an action
// number), "pPath" (the character path instance, or none), "pTurnRate", "pWalkSpeed", "pSkin" (a
// text item whose second half is the skin number), "pTwitchiness" and "pFlags" (2: always faces the
// car, 4: hidden in replays). Their figures come from the mission's skin bank, one entry per skin.
//   character SKIN X,Y,Z [yaw=DEG] [action=N] [path=INSTANCE] [walk=F] [twitch=F] [turn=F] [flags=N]
//             [key=A,B]            (one character; keys default to 8,INDEX)
//   character-skins SKIN...        (the mission's skin bank: a figure for each skin, built for its
//                                   skeleton and dressed in a colour of its own)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mps/MpsWriter.h"
#include "props/PropsWriter.h"

namespace mps {

constexpr uint8_t kClassCharacterPath = 9, kClassCharacterWaypoint = 10;

Bytes CharacterPathData(const std::vector<std::array<float, 3>>& points, std::optional<int32_t> storedCount = {});

// Handles a character path line for the last instance; false when the verb is not one of them.
bool ParseCharacterPathLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);

constexpr uint8_t kClassCharacter = 8;
constexpr int kSkinCount = 49;

struct CharacterDesc {
    int32_t skin = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float yawDegrees = 0.0f;
    int32_t initialAction = 0;
    int32_t path = -1; // an instance index, -1 none
    float walkSpeed = 1.0f, twitchiness = 1.0f, turnRate = 1.0f;
    int32_t flags = 0;
};

// Appends one character; its property records go to `properties` (one list per instance, in step
// with m.instances). Returns its instance index.
int AddCharacter(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const CharacterDesc& desc);

// The mission's skin bank of the skins' figures (ped::PedSkinBank), each entry named by its skin
// number; false with a reason for more skins than a bank holds (24) or a skin outside the table.
bool CharacterSkinBank(const std::vector<int>& skins, Bytes& out, std::string& error);

// Handles a "character-skins" line; false for any other verb.
bool ParseCharacterSkinsLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);
// Handles a "character" line; false for any other verb.
bool ParseCharacterLine(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const std::string& verb,
                        const std::vector<std::string>& args, int line);

} // namespace mps
