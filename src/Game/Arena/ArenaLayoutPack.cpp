// TEMPORARY: see ArenaLayoutPack.h.
#include "Game/Arena/ArenaLayoutPack.h"

#include <cstring>

#include "Game/Arena/ArenaCars.h"

namespace {
CArenaLayoutPack s_layoutPack;
} // namespace

CArenaLayoutPack* g_pArenaLayoutPack = &s_layoutPack;
int saArenaCarType = 0;
int MemcardVehicleId = -1;
IFrontend* CArenaEditState::m_piSaveLoadMenus = nullptr;

bool CArenaLayoutPack::VerifyGeneralBuffer() const {
    const unsigned size = m_sizeofBuffer[EBuffer_General];
    return size != 0 && size <= kMaxSize && !m_bRefuse;
}

void CArenaLayoutPack::Copy(EBuffer from, EBuffer to) {
    // A size above the buffer can be recorded, never copied.
    const unsigned size = m_sizeofBuffer[from] <= kMaxSize ? m_sizeofBuffer[from] : kMaxSize;
    std::memcpy(m_layoutBuffer[to], m_layoutBuffer[from], size);
    m_sizeofBuffer[to] = size;
}

bool CArenaLayoutPack::GeneralBufferToObjects() {
    Copy(EBuffer_General, EBuffer_Edit);
    return true;
}

void CArenaLayoutPack::GeneralBufferToPlayBuffer() { Copy(EBuffer_General, EBuffer_Play); }

u32 saArenaCarVehicle() {
    const int type = saArenaCarType >= 0 && saArenaCarType < SA_ECT__Final ? saArenaCarType : 0;
    return static_cast<u32>(saCars[type]);
}

bool saIsArenaCarVehicle(u32 vehicle) {
    return vehicle <= 0x7FFFFFFF && saGetCarTypeIdFromVEHICLEID(nullptr, static_cast<int>(vehicle));
}
