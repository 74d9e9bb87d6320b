// The car sound block's entries in the sound module: the player's vehicle in bank 1, up to eight
// distinct non-player entries in banks 2 to 9 shared by up to eleven non-player vehicles, each
// vehicle with its own copy of its entry's parameters. One manager lives while any car sound does.
#pragma once

#include "Actors/Vehicle.h"
#include "Sound/ee/CarSoundParam.h"
#include "SoundObj/SoundObj.h"

class CarSoundManager : public SoundObjBase {
    KV_HEAP_NEW
public:
    enum { NPC_VEHICLES = 11, NPC_BANKS = 8 };
    enum { OFFB_NP_STARION = 8, OFFB_CAPRI = 9 };
    // The game state whose vehicles all sound as the player's car (the arena game).
    enum : unsigned { STATE_ARENA_GAME = 0x700000 };

    CarSoundManager();
    ~CarSoundManager() override;

    // The vehicle's sound bank (entry: its car-block entry, -1 without override), or -1 when the
    // eleven non-player places are taken.
    int reg(VEHICLE_ID v, int entry);
    CarSoundParam* get_sound_param(VEHICLE_ID v);
    EngineHandlingParam* get_handling_param(VEHICLE_ID v);

    static void data_cback(int size, const char* data, void* param);
    static bool InArenaGame();

    VEHICLE_ID npc_v_id[NPC_VEHICLES];
    signed char npc_sbank[NPC_BANKS];
    signed char npc_slot[NPC_BANKS];
    int pc_v_id;
    CarSoundParam* npc_csp[NPC_VEHICLES];
    CarSoundParam* pc_csp;
    EngineHandlingParam* npc_ehp[NPC_VEHICLES];
    EngineHandlingParam* pc_ehp;

    static CarSoundParam* csp_store;
    static EngineHandlingParam* ehp_store;

private:
    int npc_slot_of(VEHICLE_ID v) const;
    static void free_store();
};

// Keeps a vehicle's car-block entry in the sound loader's cache and its driver's and passenger's
// skin banks in the file cache, so the car starts without reading the disc.
void CacheCarFiles(VEHICLE_ID v);
