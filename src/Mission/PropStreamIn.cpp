/*
 * Answers typed reads by name from the stream it was given. A reader passes Find the type and size
 * it needs, Take copies the bytes out, and some readers then widen, repack or resolve the value. A
 * missing, mistyped or short property stops at Find, so a default set by the caller beforehand
 * survives.
 */
#include "Mission/PropStreamIn.h"

#include <cstdio>
#include <cstring>

#include "Mission/ObjectWorld.h"
#include "Mission/PropStream.h"

// Both type arguments are the same where one type will do. A wrong type fails silently, while
// short data is reported; longer data is accepted and its tail ignored. The result points into the
// block itself.
const u8* CPropStreamIn::Find(const char* pszName, int iType, int iOtherType, unsigned uSize)
{
    if (m_pStream == nullptr)
        return nullptr;
    _tagPROPERTY* pRecord = m_pStream->FindProperty(pszName);
    if (pRecord == nullptr || (pRecord->byType != iType && pRecord->byType != iOtherType))
        return nullptr;
    // The cast cannot hide a negative length: the stream's walk has already refused such records.
    if (static_cast<unsigned>(pRecord->iLength) < uSize) {
        std::fprintf(stderr, "CPropStreamIn: property \"%s\" holds %d bytes, %u needed\n", pszName, pRecord->iLength, uSize);
        return nullptr;
    }
    return reinterpret_cast<const u8*>(pRecord + 1);
}

namespace {
// Copies sizeof(T) bytes, so the size given to Find must cover T. A null from Find passes through
// as 0.
template <class T>
BOOL Take(const u8* pData, T& out)
{
    if (pData == nullptr)
        return 0;
    std::memcpy(&out, pData, sizeof(T));
    return 1;
}
} // namespace

BOOL CPropStreamIn::ReadPropInt(const char* pszName, int& iValue)
{
    return Take(Find(pszName, PROP_INT, PROP_INT2, 4), iValue);
}

BOOL CPropStreamIn::ReadPropEnum(const char* pszName, int& iValue)
{
    return Take(Find(pszName, PROP_ENUM, PROP_ENUM, 4), iValue);
}

BOOL CPropStreamIn::ReadPropBool(const char* pszName, unsigned& bValue)
{
    const u8* p = Find(pszName, PROP_BOOL, PROP_BOOL, 1);
    if (p == nullptr)
        return 0;
    // Any non-zero first byte is stored as exactly 1, so 0xFF reads as 1.
    bValue = p[0] != 0 ? 1 : 0;
    return 1;
}

BOOL CPropStreamIn::ReadPropString(const char* pszName, int& iStringID)
{
    // The id is unsigned, so a stored 0xFFFF comes out as 65535, not -1.
    u16 id;
    if (!Take(Find(pszName, PROP_STRING, PROP_STRING, 2), id))
        return 0;
    iStringID = id;
    return 1;
}

BOOL CPropStreamIn::ReadPropFloat(const char* pszName, float& fValue)
{
    return Take(Find(pszName, PROP_FLOAT, PROP_FLOAT, 4), fValue);
}

BOOL CPropStreamIn::ReadPropVector(const char* pszName, MAv3& vectValue)
{
    // All 16 bytes are required even though the fourth float is dropped: a record of 12 bytes
    // fails here.
    float f[4];
    if (!Take(Find(pszName, PROP_VECTOR, PROP_VECTOR, 16), f))
        return 0;
    vectValue.Set(f[0], f[1], f[2]);
    return 1;
}

BOOL CPropStreamIn::ReadPropVector(const char* pszName, MAv4& vectValue)
{
    float f[4];
    if (!Take(Find(pszName, PROP_VECTOR, PROP_VECTOR, 16), f))
        return 0;
    vectValue = MAv4(f[0], f[1], f[2], f[3]);
    return 1;
}

BOOL CPropStreamIn::ReadPropActorRef(const char* pszName, HOBJECT& hObject)
{
    s32 iIndex;
    // An index of -1 means no actor and answers 0 without a message, unlike an index that cannot
    // be resolved.
    if (!Take(Find(pszName, PROP_ACTORREF, PROP_ACTORREF, 4), iIndex) || iIndex == -1)
        return 0;
    ObjectWorld& w = GetObjectWorld();
    // The handle lands in a local first, so a failed lookup leaves hObject as it was.
    HOBJECT h = nullptr;
    if (w.GetInstanceHandle == nullptr || !w.GetInstanceHandle(iIndex, &h)) {
        std::fprintf(stderr, "CPropStreamIn: property \"%s\" names actor %d, which the mission does not have\n", pszName, iIndex);
        return 0;
    }
    hObject = h;
    return 1;
}

BOOL CPropStreamIn::ReadPropImageItem(const char* pszName, _tagIMAGEITEM& item)
{
    return Take(Find(pszName, PROP_IMAGEITEM, PROP_IMAGEITEM, sizeof(_tagIMAGEITEM)), item);
}

BOOL CPropStreamIn::ReadPropTextItem(const char* pszName, _tagTEXTITEM& item)
{
    return Take(Find(pszName, PROP_TEXTITEM, PROP_TEXTITEM, sizeof(_tagTEXTITEM)), item);
}

BOOL CPropStreamIn::ReadPropInputStreamRef(const char* pszName, int& iValue)
{
    return Take(Find(pszName, PROP_INPUTSTREAMREF, PROP_INPUTSTREAMREF, 4), iValue);
}

BOOL CPropStreamIn::ReadPropAudioClip(const char* pszName, _tagAUDIOCLIP& clip)
{
    return Take(Find(pszName, PROP_AUDIOCLIP, PROP_AUDIOCLIP, sizeof(_tagAUDIOCLIP)), clip);
}

BOOL CPropStreamIn::ReadPropInputStream(const char* pszName, IInputStream** ppStream)
{
    s32 iIndex;
    // The null test comes first, so the property is not looked up when there is nowhere to store
    // it.
    if (ppStream == nullptr || !Take(Find(pszName, PROP_INPUTSTREAM, PROP_INPUTSTREAM, 4), iIndex))
        return 0;
    ObjectWorld& w = GetObjectWorld();
    *ppStream = w.ResolveInputStream != nullptr ? w.ResolveInputStream(iIndex, m_pStream->GetObject()) : nullptr;
    // Success means the property was found; the stream stored may still be null, as it is when no
    // resolver is set.
    return 1;
}
