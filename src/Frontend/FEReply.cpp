#include "Frontend/FEReply.h"

#include <cstdint>
#include <cstring>

#include "Renderer/FrontEnd.h"
#include "Renderer/Substance.h"
#include "System/SystemUtilities.h"
#include "felib/Source/feTypes.h"
#include "hw/memory.h"

namespace {

// The library reads the reply text through a guest address, so the buffer lives in main memory.
unsigned short* UnicodeString() {
    static unsigned short* s_pBuffer = nullptr;
    if (!s_pBuffer)
        s_pBuffer = static_cast<unsigned short*>(hw::StaticAlloc(FE_REPLY_TEXT_UNITS * 2, 16, "unicodeString"));
    return s_pBuffer;
}

} // namespace

void ConvertCharToUTF16(const char* pszText, unsigned short& out) {
    unsigned short* p = &out;
    for (; *pszText; ++pszText) *p++ = static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(*pszText)));
}

void ConstructFEReturnData(const char* pszText, unsigned short* pData) {
    if (!pszText || !pData) return;
    unsigned short* pBuffer = UnicodeString();
    std::memset(pBuffer, 0, FE_REPLY_TEXT_UNITS * 2);
    // The buffer holds 64 units: a longer text would run past it, so it is cut to leave the
    // terminator the library stops at.
    char acText[FE_REPLY_TEXT_UNITS];
    std::strncpy(acText, pszText, sizeof acText - 1);
    acText[sizeof acText - 1] = '\0';
    ConvertCharToUTF16(acText, *pBuffer);
    pData[0] = 0xFFFE;
    uint32_t uAddress = hw::ToGuest(pBuffer);
    std::memcpy(reinterpret_cast<unsigned char*>(pData) + 4, &uAddress, 4);
}

const unsigned short* FEReplyText() { return UnicodeString(); }

Sprite pauseSprite;

void FEDrawSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo, Material* pMaterial) {
    if (!pSprite) return;
    // Sixteenths of a pixel, 32 lines above the library's y; texel centres for uv; the nearest
    // sprite has the largest z.
    const u32 z = 0xFFFFFFu - (static_cast<u32>(static_cast<int>(pSprite->z * 10.0f)) & 0xFFFFu);
    pauseSprite.material = pMaterial;
    pauseSprite.colour = {pSprite->colour.r, pSprite->colour.g, pSprite->colour.b, pSprite->colour.a};
    pauseSprite.vertex[0].uv = {static_cast<u16>(static_cast<int>(pSprite->u0 * 16.0f + 8.0f)),
                                static_cast<u16>(static_cast<int>(pSprite->v0 * 16.0f + 8.0f))};
    pauseSprite.vertex[0].xyz = {static_cast<s16>(static_cast<int>(pSprite->x0 * 16.0f)),
                                 static_cast<s16>(static_cast<int>((pSprite->y - 32.0f) * 16.0f)), z};
    pauseSprite.vertex[1].uv = {static_cast<u16>(static_cast<int>(pSprite->u1 * 16.0f + 8.0f)),
                                static_cast<u16>(static_cast<int>(pSprite->v1 * 16.0f + 8.0f))};
    pauseSprite.vertex[1].xyz = {static_cast<s16>(static_cast<int>(pSprite->x1 * 16.0f)),
                                 static_cast<s16>(static_cast<int>((pSprite->yy - 32.0f) * 16.0f)), z};
    if (auto pfn = sysutilseam::Get().pfnFEDrawSprite) {
        pfn(pSprite, pInfo, pMaterial);
        return;
    }
    // Without a running renderer (tools, tests of the library alone) there is no list to add to.
    if (renderer_m().building) addSprite_renderer(&pauseSprite);
}
