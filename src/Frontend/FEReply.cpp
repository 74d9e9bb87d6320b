#include "Frontend/FEReply.h"

#include <cstdint>
#include <cstring>

#include "System/SystemUtilities.h"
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

void FEDrawSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo, Material* pMaterial) {
    if (auto pfn = sysutilseam::Get().pfnFEDrawSprite) pfn(pSprite, pInfo, pMaterial);
}
