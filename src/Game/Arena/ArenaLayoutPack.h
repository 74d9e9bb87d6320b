// TEMPORARY stand-in for what the stunt arena gives the arena savers and the replay save menu,
// until the arena lands: the layout pack's three buffers of layout bytes (kept opaque: the arena's
// own image and its verification come with it), the car type in use, the vehicle a loaded replay
// names, and the editor's menus. Tests set the verification's answer; the game never refuses a
// layout here beyond its size. The arena instance and its start variables are ArenaInstance.h's.
#pragma once

#include "Game/Arena/ArenaInstance.h"
#include "System/Director/GameState.h"

#include "system/Types.h"

class IFrontend;

class CArenaLayoutPack {
public:
    enum EBuffer { EBuffer_General = 0, EBuffer_Play = 1, EBuffer_Edit = 2 };
    static constexpr unsigned kMaxSize = 1932;

    static unsigned MaxSize() { return kMaxSize; }
    u8* getBufferStart(EBuffer b) { return m_layoutBuffer[b]; }
    unsigned getSizeofBufferData(EBuffer b) const { return m_sizeofBuffer[b]; }
    void setBufferDataSize(EBuffer b, unsigned size) { m_sizeofBuffer[b] = size; }
    // The placed toys into the general buffer: the stand-in keeps what the buffer holds.
    void ObjectsToGeneralBuffer() {}
    // True for a general buffer of 1 to MaxSize bytes, unless a test refuses it.
    bool VerifyGeneralBuffer() const;
    // The toys built from the general buffer: its bytes become the edit buffer's.
    bool GeneralBufferToObjects();
    void GeneralBufferToPlayBuffer();

    // Tests: the verification's answer for a buffer of a valid size.
    bool m_bRefuse = false;

private:
    void Copy(EBuffer from, EBuffer to);

    u8 m_layoutBuffer[3][kMaxSize] = {};
    unsigned m_sizeofBuffer[3] = {};
};

extern CArenaLayoutPack* g_pArenaLayoutPack;

// The arena car type of the drive (an index of saCars), and the vehicle it is.
extern int saArenaCarType;
u32 saArenaCarVehicle();
// Whether a vehicle is one of the arena's cars (saGetCarTypeIdFromVEHICLEID finds it).
bool saIsArenaCarVehicle(u32 vehicle);
// The vehicle of the last arena replay loaded from the card.
extern int MemcardVehicleId;

// TEMPORARY placeholder of the arena editor's state, which the stunt-arena hub starts: it ends on
// its first update with a log line, back to the hub. Its save and load menus' library instance
// (the replay save menu borrows it in its arena modes) is none until the editor lands.
class CArenaEditState : public CGameState {
    DECLARE_GAMESTATE(CArenaEditState, 126)
public:
    ~CArenaEditState() override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer*) override {}
    void OnRender2D(CBasicRenderer*) override {}
    static IFrontend* m_piSaveLoadMenus;
};
