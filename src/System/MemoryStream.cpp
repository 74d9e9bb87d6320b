/*
 * Serves reads and writes from a memory block, or merely counts them, depending on the flags set
 * by Open. Both forms of Open close the stream first, so it can be reused, and after Close the
 * flags are 0 and transfers return 0. Position and length bound each copy, and m_bDelete records
 * whether the block is the stream's own to free.
 */
#include "System/MemoryStream.h"

#include "System/Heap/Heap.h"

#include <cstring>

CMemoryStream::~CMemoryStream() { Close(); }

unsigned CMemoryStream::AddRef() { return ++m_uRefCount; }

unsigned CMemoryStream::Release() {
    // The count is kept in a local because the member is gone once the object deletes itself. It
    // starts at 1, so the creator's Release balances construction.
    unsigned uCount = --m_uRefCount;
    if (uCount == 0) delete this;
    return uCount;
}

BOOL CMemoryStream::Open(unsigned uFlags, unsigned uSize) {
    Close();
    // A bit test, so the data flag wins when both are given. Size 0 opens successfully with no
    // block and length 0.
    if (uFlags & MEMSTREAM_DATA) {
        if (uSize) {
            // The stream's array new: zeroed, as new memory is; a stream read or saved past what was
            // written holds zeros.
            m_pStreamData = static_cast<BYTE*>(HeapAllocateZeroed(uSize, 16, -1, "array new operator"));
            if (!m_pStreamData) return 0;
        }
        m_uFlags = MEMSTREAM_DATA;
        m_bDelete = 1;
        m_uLength = uSize;
        return 1;
    }
    if (uFlags == MEMSTREAM_COUNT) {
        m_uFlags = MEMSTREAM_COUNT;
        return 1;
    }
    return 0;
}

BOOL CMemoryStream::Open(void* pData, unsigned uSize) {
    Close();
    m_uFlags = MEMSTREAM_DATA;
    m_pStreamData = static_cast<BYTE*>(pData);
    // A null block gets length 0, so Read and Write find no room and never touch the pointer.
    m_uLength = pData ? uSize : 0;
    return 1;
}

void CMemoryStream::Close() {
    if (m_bDelete) HeapFree(m_pStreamData);
    m_uFlags = 0;
    m_bDelete = 0;
    m_uLength = 0;
    m_uPosition = 0;
    m_pStreamData = nullptr;
}

void CMemoryStream::Move(int iDelta) {
    if (!m_uFlags) return;
    // Added in 64 bits so neither end wraps: position 10 moved by -20 becomes 0.
    long long iTarget = static_cast<long long>(m_uPosition) + iDelta;
    MoveTo(iTarget < 0 ? 0u : static_cast<unsigned>(iTarget > 0xFFFFFFFFll ? 0xFFFFFFFFll : iTarget));
}

// A data stream's position never passes its block, so every later copy stays inside it.
void CMemoryStream::MoveTo(unsigned uPosition) {
    if (!m_uFlags) return;
    m_uPosition = (m_uFlags & MEMSTREAM_DATA) && uPosition > m_uLength ? m_uLength : uPosition;
}

unsigned CMemoryStream::Read(void* pData, unsigned uSize) {
    if (m_uFlags & MEMSTREAM_DATA) {
        // With length 100 and position 90, a request for 20 copies 10 and returns 10.
        unsigned uLeft = m_uPosition < m_uLength ? m_uLength - m_uPosition : 0;
        unsigned n = uSize < uLeft ? uSize : uLeft;
        if (!pData || !n) return 0;
        std::memcpy(pData, m_pStreamData + m_uPosition, n);
        m_uPosition += n;
        return n;
    }
    if (m_uFlags & MEMSTREAM_COUNT) {
        // No data is delivered and pData is left untouched; only the position advances.
        m_uPosition += uSize;
        return uSize;
    }
    return 0;
}

unsigned CMemoryStream::Write(const void* pData, unsigned uSize) {
    if (m_uFlags & MEMSTREAM_DATA) {
        unsigned uLeft = m_uPosition < m_uLength ? m_uLength - m_uPosition : 0;
        unsigned n = uSize < uLeft ? uSize : uLeft;
        if (!pData || !n) return 0;
        std::memcpy(m_pStreamData + m_uPosition, pData, n);
        m_uPosition += n;
        return n;
    }
    if (m_uFlags & MEMSTREAM_COUNT) {
        m_uPosition += uSize;
        // Length is the furthest point reached: write 100, move to 0, write 40, and it is still
        // 100.
        if (m_uPosition > m_uLength) m_uLength = m_uPosition;
        return uSize;
    }
    return 0;
}

// Sends everything from the position to the end without advancing this stream. With nothing left
// it returns 0.
BOOL CMemoryStream::CopyTo(IStream* pDest) {
    if (!pDest || !m_pStreamData || !m_uLength || m_uPosition >= m_uLength) return 0;
    unsigned n = m_uLength - m_uPosition;
    return pDest->Write(m_pStreamData + m_uPosition, n) == n;
}

BOOL CMemoryStream::CopyFrom(IStream* pSource, unsigned uSize) {
    if (!pSource || !(m_uFlags & MEMSTREAM_DATA)) return 0;
    // All or nothing, unlike Read. The 64-bit sum keeps a huge uSize from wrapping past the test.
    if (static_cast<unsigned long long>(m_uPosition) + uSize > m_uLength) return 0;
    if (pSource->Read(m_pStreamData + m_uPosition, uSize) != uSize) return 0;
    m_uPosition += uSize;
    return 1;
}
