/*
 * Lays a reading view over a stored property block in the caller's memory, without copying it, so
 * the block must stay in place while the stream is open on it. Both OpenReadable forms end in the
 * same fields, and NextProperty checks each step against them. FindProperty repeats the walk from
 * the first record at every lookup. ProcessPropertyStream hands the object a reader whose lookups
 * come back to FindProperty. Writing shares the same fields, and m_bWriting keeps the lookups off
 * them.
 */
#include "Mission/PropStream.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Mission/ObjectWorld.h"
#include "Mission/PropStreamIn.h"
#include "System/IStream.h"
#include "System/StringTable.h"

BOOL CPropStream::OpenReadable(HOBJECT hObject, void* pBlock, unsigned uLength)
{
    s32 nProperties = 0;
    // A null block quietly becomes an empty stream; one too short for its count is reported first.
    if (pBlock == nullptr || uLength < 4) {
        if (pBlock != nullptr)
            std::fprintf(stderr, "CPropStream: a property block of %u bytes has no count\n", uLength);
        return OpenReadable(hObject, 0, nullptr, 0);
    }
    std::memcpy(&nProperties, pBlock, 4);
    return OpenReadable(hObject, nProperties, reinterpret_cast<_tagPROPERTY*>(static_cast<u8*>(pBlock) + 4), uLength - 4);
}

BOOL CPropStream::OpenReadable(HOBJECT hObject, int nProperties, _tagPROPERTY* pFirst, unsigned uLength)
{
    m_hObject = hObject;
    // A null first record or a count below one gives zero records, so the walk never starts.
    m_nProperties = pFirst != nullptr && nProperties > 0 ? nProperties : 0;
    m_pProperties = pFirst;
    m_uLength = pFirst != nullptr ? uLength : 0;
    m_pFile = nullptr;
    m_bWriting = 0;
    return 1;
}

_tagPROPERTY* CPropStream::NextProperty(int k, u64* puCursor) const
{
    if (m_bWriting || m_pProperties == nullptr || k < 0 || k >= m_nProperties)
        return nullptr;
    // Records start on 4-byte boundaries of memory, wherever the block itself starts.
    const uintptr_t uBase = reinterpret_cast<uintptr_t>(m_pProperties);
    // The address is rounded up, not the cursor. With records from 0x1001, cursor 0 becomes 3
    // (address 0x1004); 8 bytes of header and 5 of data end at 16, and the next call rounds that
    // to 19 (0x1014).
    u64 uCursor = ((uBase + *puCursor + 3) & ~uintptr_t{3}) - uBase;
    if (uCursor + sizeof(_tagPROPERTY) > m_uLength) {
        std::fprintf(stderr, "CPropStream: record %d of %d lies past the block's end\n", k, m_nProperties);
        return nullptr;
    }
    _tagPROPERTY* pRecord = reinterpret_cast<_tagPROPERTY*>(reinterpret_cast<u8*>(m_pProperties) + uCursor);
    s32 iLength = pRecord->iLength;
    // The sign is tested first: a length of -1 would convert to 2^64 - 1 and wrap the sum to
    // uCursor + 7, which passes the bound.
    if (iLength < 0 || uCursor + sizeof(_tagPROPERTY) + static_cast<u64>(iLength) > m_uLength) {
        std::fprintf(stderr, "CPropStream: record %d claims %d bytes past the block's end\n", k, iLength);
        return nullptr;
    }
    *puCursor = uCursor + sizeof(_tagPROPERTY) + static_cast<u64>(iLength);
    return pRecord;
}

_tagPROPERTY* CPropStream::FindProperty(const char* pszName) const
{
    if (m_bWriting || m_pProperties == nullptr || pszName == nullptr)
        return nullptr;
    const CStringTable* pStrings = ObjectWorld_GetStringTable();
    u64 uCursor = 0;
    for (int k = 0; k < m_nProperties; ++k) {
        _tagPROPERTY* pRecord = NextProperty(k, &uCursor);
        // A bad record ends the search, since the next one's start follows from this one's length.
        if (pRecord == nullptr)
            return nullptr;
        const char* pszRecord = pStrings != nullptr ? pStrings->GetSubString(pRecord->NameID, 0) : nullptr;
        if (pszRecord != nullptr && std::strcmp(pszRecord, pszName) == 0)
            return pRecord;
    }
    return nullptr;
}

void CPropStream::ProcessPropertyStream()
{
    ObjectWorld_ServiceStreamer();
    if (m_bWriting || m_hObject == nullptr)
        return;
    // The reader lives on this stack frame, so its pointer is good only until this function
    // returns.
    CPropStreamIn in(this);
    SendMessage(m_hObject, MSG_READPROPERTIES, static_cast<IPropStreamIn*>(&in), 0);
}

BOOL CPropStream::OpenWritable(HOBJECT hObject, IStream* pFile)
{
    m_hObject = hObject;
    m_pFile = pFile;
    m_bWriting = 1;
    m_nProperties = 0;
    m_pProperties = nullptr;
    m_uLength = 0;
    m_uStart = pFile != nullptr ? pFile->GetPosition() : 0;
    return 0;
}

void CPropStream::Close()
{
    if (m_bWriting && m_pFile != nullptr) {
        // The position is saved and put back, so that later writes do not land on the count.
        unsigned uPosition = m_pFile->GetPosition();
        m_pFile->MoveTo(m_uStart);
        s32 nCount = m_nProperties;
        m_pFile->Write(&nCount, 4);
        m_pFile->MoveTo(uPosition);
    }
    m_nProperties = 0;
    m_pProperties = nullptr;
    m_hObject = nullptr;
    m_pFile = nullptr;
    m_bWriting = 0;
    m_uLength = 0;
    m_uStart = 0;
}
