/*
 * Checks a block of path points, keeps a pointer to it in the path object, and hands that pointer
 * out by message for the point readers to use. The size check runs once, at creation; the readers
 * get no size, so they depend on it having passed. Nothing is copied: the creation data must
 * outlive every use of the pointer.
 */
#include "Actors/CharacterPath.h"

#include <cstdio>
#include <cstring>

#include "Mission/PropStreamIn.h"

IMPLEMENT_CREATECLASS(CCharacterPath, "CBaseObject", 0)

BOOL CharacterPathCheckBlock(const void* pData, u64 uSize, const char** ppszWhy)
{
    const char* why = nullptr;
    s32 n = 0;
    // The tests run in this order because the count can be read only once the head is known to
    // fit. The sum is 64-bit, so a huge count cannot wrap; 3 points need 16 + 48 = 64 bytes.
    if (!pData || uSize < sizeof(_tagCHARACTERPATHDATA))
        why = "a character path's data is shorter than its 16-byte head";
    else if (std::memcpy(&n, pData, 4), n < 1)
        why = "a character path has no points";
    else if (sizeof(_tagCHARACTERPATHDATA) + 16 * static_cast<u64>(n) > uSize)
        why = "a character path's points run past its data";
    if (ppszWhy)
        *ppszWhy = why ? why : "";
    return why ? 0 : 1;
}

int CharacterPathPointCount(const _tagCHARACTERPATHDATA* pPath)
{
    if (!pPath)
        return 0;
    s32 n;
    std::memcpy(&n, &pPath->nPoints, 4);
    return n > 0 ? n : 0;
}

MAv3 CharacterPathPoint(const _tagCHARACTERPATHDATA* pPath, int i)
{
    const int n = CharacterPathPointCount(pPath);
    if (n == 0)
        return MAv3(0.0f, 0.0f, 0.0f);
    // In C++ the remainder keeps the sign of i: with 4 points, 5 gives 1, but -1 stays -1 and
    // needs the addition to become 3.
    i %= n;
    if (i < 0)
        i += n;
    float xyz[3];
    // pPath + 1 steps over the head; memcpy works at any alignment.
    std::memcpy(xyz, reinterpret_cast<const u8*>(pPath + 1) + 16 * static_cast<u64>(i), sizeof xyz);
    return MAv3(xyz[0], xyz[1], xyz[2]);
}

const _tagCHARACTERPATHDATA* CharacterPathQuery(HOBJECT hPath)
{
    if (!hPath)
        return nullptr;
    // Only a character path writes the slot: any other object leaves it empty.
    _tagMESSAGE msg{hPath, nullptr, MSG_GETCHARACTERPATH, 0};
    ::SendMessage(hPath, &msg);
    return static_cast<const _tagCHARACTERPATHDATA*>(msg.pParam);
}

DWORD CCharacterPath::MessageHandler(_tagMESSAGE* m)
{
    switch (m->dwMessageID) {
    case MSG_CREATE: OnCreate(static_cast<_tagCREATESTRUCT*>(m->pParam)); break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_READPROPERTIES: OnReadProperties(static_cast<IPropStreamIn*>(m->pParam)); break;
    case MSG_GETCHARACTERPATH: m->pParam = const_cast<_tagCHARACTERPATHDATA*>(m_CharacterPathData); break;
    default: break;
    }
    return CBaseObject::MessageHandler(m);
}

void CCharacterPath::OnCreate(_tagCREATESTRUCT* pCreate)
{
    m_CharacterPathData = nullptr;
    m_hFirstWaypoint = nullptr;
    const void* pData = pCreate ? pCreate->pContext : nullptr;
    const char* why = nullptr;
    // A path without a whole point would send its walkers through points that are not there.
    if (CharacterPathCheckBlock(pData, pCreate ? pCreate->uContext : 0, &why))
        m_CharacterPathData = static_cast<const _tagCHARACTERPATHDATA*>(pData);
    else
        std::printf("CCharacterPath: %s; its walkers stand still\n", why);
}

void CCharacterPath::OnReadProperties(IPropStreamIn* in)
{
    if (in)
        in->ReadPropActorRef("pFirstWaypoint", m_hFirstWaypoint);
}
