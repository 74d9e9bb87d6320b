/*
 * Loads the cars' sound banks and keeps parsed parameters for one player vehicle and several
 * non-player ones. reg() starts a bank load, data_cback parses the user data into the static
 * store, and reg() copies the store into the vehicle's place and empties it. This relies on the
 * callback having run by the time bank_load returns. The two getters find something only after
 * reg() has been called for that vehicle.
 */
#include "Sound/ee/CarSoundManager.h"

#include "System/Director/GameState.h"

// Static because data_cback has no object to write to. They hold data only between a load and the
// free_store that ends reg().
CarSoundParam* CarSoundManager::csp_store = nullptr;
EngineHandlingParam* CarSoundManager::ehp_store = nullptr;

namespace {

template <class T>
T* Copy(const T* from) {
    // Each place owns its own copy, so the destructor can delete them one by one without freeing
    // anything twice.
    if (!from) return nullptr;
    T* p = new T;
    if (p) *p = *from;
    return p;
}

} // namespace

bool CarSoundManager::InArenaGame() { return g_pCurrentState && g_pCurrentState->m_dwID == STATE_ARENA_GAME; }

// The non-player places are set up whatever the state: a manager made in one state may be
// destroyed in another, and its destructor frees only what these places hold.
CarSoundManager::CarSoundManager() : pc_v_id(-1), pc_csp(nullptr), pc_ehp(nullptr) {
    for (int i = 0; i < NPC_VEHICLES; ++i) {
        npc_v_id[i] = static_cast<VEHICLE_ID>(-1);
        npc_csp[i] = nullptr;
        npc_ehp[i] = nullptr;
    }
    // npc_sbank holds the entry loaded in a bank, and npc_slot the first vehicle place that took
    // its parameters; -1 means none.
    for (int i = 0; i < NPC_BANKS; ++i) npc_sbank[i] = npc_slot[i] = -1;
    free_store();
}

CarSoundManager::~CarSoundManager() {
    delete pc_csp;
    delete pc_ehp;
    if (pc_v_id != -1) snd()->bank_clear(IDB_PLAYER_CAR);
    for (int i = 0; i < NPC_VEHICLES; ++i) {
        delete npc_csp[i];
        delete npc_ehp[i];
    }
    for (int i = 0; i < NPC_BANKS; ++i)
        if (npc_sbank[i] != -1) snd()->bank_clear(IDB_NONPLAYER_CAR0 + i);
    free_store();
}

void CarSoundManager::free_store() {
    delete csp_store;
    delete ehp_store;
    csp_store = nullptr;
    ehp_store = nullptr;
}

void CarSoundManager::data_cback(int size, const char* data, void*) {
    // Emptied first, so a load without user data cannot pass on the parameters of the one before.
    free_store();
    CarSoundParseEntry(size, data, csp_store, ehp_store);
}

int CarSoundManager::reg(VEHICLE_ID v, int entry) {
    const int number = static_cast<int>(ModelIndex(v));
    if (!IsNonPlayerVehicle(v) || InArenaGame()) {
        // Only the first call loads. Later ones share that bank and its parameters, whatever entry
        // they ask for; in the arena this covers all vehicles.
        if (pc_v_id != -1) return IDB_PLAYER_CAR;
        pc_v_id = number;
        snd()->bank_load(IDB_PLAYER_CAR, BLK_FILE_CARS, entry == -1 ? OFFB_CAPRI : entry, &data_cback, nullptr);
        pc_csp = Copy(csp_store);
        pc_ehp = Copy(ehp_store);
        free_store();
        return IDB_PLAYER_CAR;
    }

    const int used = entry == -1 || entry == 0 ? OFFB_NP_STARION : entry;
    int bank = -1;
    // Looks for a bank that already holds the entry before the next loop takes a free one, so an
    // entry is not loaded twice.
    for (int i = 0; i < NPC_BANKS && bank == -1; ++i)
        if (npc_sbank[i] == used) bank = IDB_NONPLAYER_CAR0 + i;
    for (int i = 0; i < NPC_BANKS && bank == -1; ++i) {
        if (npc_sbank[i] != -1) continue;
        npc_sbank[i] = static_cast<signed char>(used);
        bank = IDB_NONPLAYER_CAR0 + i;
        snd()->bank_load(bank, BLK_FILE_CARS, used, &data_cback, nullptr);
    }
    // Every bank holds another entry: the vehicle sounds like whatever bank 2 holds.
    if (bank == -1) bank = IDB_NONPLAYER_CAR0;

    // A model registered before keeps its place and parameters. The store is still emptied, as a
    // load may just have filled it.
    if (npc_slot_of(v) != -1) {
        free_store();
        return bank;
    }
    int slot = -1;
    for (int i = 0; i < NPC_VEHICLES && slot == -1; ++i)
        if (npc_v_id[i] == static_cast<VEHICLE_ID>(-1)) slot = i;
    if (slot == -1) {
        free_store();
        // CarSound takes -1 as the sign to stay silent.
        return -1;
    }
    npc_v_id[slot] = static_cast<VEHICLE_ID>(number);
    signed char& first = npc_slot[bank - IDB_NONPLAYER_CAR0];
    // Only the call that loaded the bank finds the store filled. If place 0 loaded it, a second
    // model on that bank takes place 1 and copies from place 0. A vehicle sent to bank 2 for want
    // of room also gets that bank's parameters, so sound and gearing match.
    if (first == -1) {
        npc_csp[slot] = Copy(csp_store);
        npc_ehp[slot] = Copy(ehp_store);
        first = static_cast<signed char>(slot);
    } else {
        npc_csp[slot] = Copy(npc_csp[first]);
        npc_ehp[slot] = Copy(npc_ehp[first]);
    }
    free_store();
    return bank;
}

int CarSoundManager::npc_slot_of(VEHICLE_ID v) const {
    // Compares model numbers, as reg() stores them, so two cars of one model share a place.
    const VEHICLE_ID number = ModelIndex(v);
    for (int i = 0; i < NPC_VEHICLES; ++i)
        if (npc_v_id[i] == number) return i;
    return -1;
}

CarSoundParam* CarSoundManager::get_sound_param(VEHICLE_ID v) {
    // The same test as in reg(), which leads to the place reg() filled.
    if (!IsNonPlayerVehicle(v) || InArenaGame()) return pc_csp;
    const int slot = npc_slot_of(v);
    return slot == -1 ? nullptr : npc_csp[slot];
}

EngineHandlingParam* CarSoundManager::get_handling_param(VEHICLE_ID v) {
    if (!IsNonPlayerVehicle(v) || InArenaGame()) return pc_ehp;
    const int slot = npc_slot_of(v);
    // Null for a vehicle that has no place, which CarSound also treats as silent.
    return slot == -1 ? nullptr : npc_ehp[slot];
}
