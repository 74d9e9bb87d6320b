// CCharacterPath: the looped line of points a pedestrian walks. The points live in the mission
// image; a character asks the path for them by message and walks them in order, wrapping from the
// last to the first. A path whose block does not hold at least one whole point is no path at all,
// and its walkers stand idle.
#pragma once

#include "Mission/BaseObject.h"
#include "system/Maths.h"

class IPropStreamIn;

// Asks a path for its point block: the answer is written into the message's pointer slot.
constexpr DWORD MSG_GETCHARACTERPATH = 38240;

// The character path block: {i32 point count n, 12 bytes not read}, then n points of 16 bytes
// (x, y, z, w; w not read).
struct _tagCHARACTERPATHDATA {
    s32 nPoints;
    u8 reserved[12];
};
static_assert(sizeof(_tagCHARACTERPATHDATA) == 16);

// Whether uSize bytes of creation data hold a usable path: the head, at least one point and every
// point inside the data. *ppszWhy (when given) says what is wrong.
BOOL CharacterPathCheckBlock(const void* pData, u64 uSize, const char** ppszWhy);
// The point count of a checked block (0 for none).
int CharacterPathPointCount(const _tagCHARACTERPATHDATA* pPath);
// Point i of a checked block; i is taken modulo the point count. The origin for no path.
MAv3 CharacterPathPoint(const _tagCHARACTERPATHDATA* pPath, int i);
// The block hPath answers with, or none when hPath is not a character path or has no usable block.
const _tagCHARACTERPATHDATA* CharacterPathQuery(HOBJECT hPath);

class CCharacterPath : public CBaseObject {
    DECLARE_CREATECLASS(CCharacterPath)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    virtual void OnDestroy() { m_CharacterPathData = nullptr; }
    virtual void OnCreate(_tagCREATESTRUCT* pCreate);
    virtual void OnReadProperties(IPropStreamIn* pStream);

    const _tagCHARACTERPATHDATA* m_CharacterPathData = nullptr;
    HOBJECT m_hFirstWaypoint = nullptr;
};
