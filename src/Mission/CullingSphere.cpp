/*
 * Takes the block of zone spheres that comes with the create message, checks it against its stated
 * size and points the renderer at the two arrays inside it. The static members hold the installed
 * set, while m_bController marks the actor that must withdraw it on destroy. The renderer gets
 * pointers, not a copy made here, so the block has to stay in place until then.
 */
#include "Mission/CullingSphere.h"

#include <cstdio>
#include <cstring>

#include "Level/LodTree.h"
#include "System/Heap/Heap.h"

IMPLEMENT_CREATECLASS(CullingSphere, "CBaseObject", 0)

int CullingSphere::s_iNumSpheres = 0;
MAv4* CullingSphere::s_lpSpheres = nullptr;
int* CullingSphere::s_lpZones = nullptr;

DWORD CullingSphere::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<const _tagCREATESTRUCT*>(pMessage->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

void CullingSphere::OnCreate(const _tagCREATESTRUCT* pCreate) {
    if (!pCreate || !pCreate->pContext) return;
    u8* pBlock = static_cast<u8*>(pCreate->pContext);
    const char* pszWhy = nullptr;
    const int nSpheres = CheckBlock(pBlock, pCreate->uContext, &pszWhy);
    if (nSpheres < 0) {
        std::printf("CullingSphere: a %u-byte block refused: %s; no spheres installed\n",
                    static_cast<unsigned>(pCreate->uContext), pszWhy);
        return;
    }
    const u32 n = static_cast<u32>(nSpheres);
    // A 16-byte head whose first 4 bytes are the count, then 16 bytes per sphere and 4 per zone
    // number: 3 spheres need 76 bytes, with the zone numbers starting at byte 64.
    const u64 uBytes = 16 + 20 * u64{n};
    if (reinterpret_cast<uintptr_t>(pBlock) % 16 != 0) {
        // The renderer reads the spheres as aligned vectors: a block the file left unaligned is
        // read from an aligned copy of its own.
        m_pCopy = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(uBytes), 16, __LINE__, "CullingSphere"));
        if (!m_pCopy) return;
        std::memcpy(m_pCopy, pBlock, uBytes);
        pBlock = m_pCopy;
    }
    m_bController = 1;
    s_iNumSpheres = static_cast<int>(n);
    s_lpSpheres = reinterpret_cast<MAv4*>(pBlock + 16);
    s_lpZones = reinterpret_cast<int*>(pBlock + 16 + 16 * u64{n});
    setZoneBoundingSpheres(s_iNumSpheres, s_lpSpheres, s_lpZones);
}

int CullingSphere::CheckBlock(const u8* pBlock, u64 uBytes, const char** pWhy) {
    const char* pszWhy = nullptr;
    u32 n = 0;
    if (!pBlock || uBytes < 16) pszWhy = "no sphere count";
    else {
        std::memcpy(&n, pBlock, 4);
        // The size is computed in 64 bits so that a huge count cannot wrap to a small one. The
        // second test keeps the count positive as an int, since -1 means refusal; a count of 0 is
        // accepted.
        if (16 + 20 * u64{n} > uBytes || n > 0x7FFFFFFF) pszWhy = "its spheres run past its end";
    }
    if (pWhy) *pWhy = pszWhy;
    return pszWhy ? -1 : static_cast<int>(n);
}

void CullingSphere::OnDestroy() {
    HeapFree(m_pCopy);
    m_pCopy = nullptr;
    // An actor that installed nothing stops here and leaves the shared state alone.
    if (!m_bController) return;
    m_bController = 0;
    s_iNumSpheres = 0;
    s_lpSpheres = nullptr;
    s_lpZones = nullptr;
    setZoneBoundingSpheres(0, nullptr, nullptr);
}
