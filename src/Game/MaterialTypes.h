// The ground materials: the material index that the level's collision data gives each surface,
// the record of the materials file that holds its physics, and the row of the rumbler's table of
// pad strengths by ground.
#pragma once

enum MaterialTypes {
    DEFAULT_MAT = 0,
    CONCRETE = 1,
    SAND = 2,
    GRASS = 3,
    ICE = 4,
    MUD = 5,
    TARMAC = 6,
    WOOD,
    GRAVEL,
    ROCK,
    SNOW,
    CAR,
    TYRE,
    CORRUGATED_METAL,
    CARPET,
    CHAINLINK_FENCE,
    METAL,
    PLASTIC,
    BRICK,
    WATER,
    GLASS,
    CARDBOARD,
    CHINA,
    HOLLOWCONCRETE,
    SOLIDEARTH,
    HOLLOWWOOD,
    HOLLOWMETAL,
    HOLLOWPLASTIC,
    HOLLOWCARDBOARD,
    RAILTRACK,
    DIRTTRACK,
    STEPS,
    DUSTYCONCRETE,
    DOREZEZUV_UR_ADAD,
    // The tables by material have this many rows; the named grounds are the first of them.
    LAST_GROUND_TYPE = 45,
    NUM_MATERIAL_TYPES = LAST_GROUND_TYPE
};
// Stored in the level's collision data: the values never move.
static_assert(TARMAC == 6 && SNOW == 10 && WATER == 19 && DOREZEZUV_UR_ADAD == 33);
