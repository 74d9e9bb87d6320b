/*
 * Puts one stream interface over three sources: a shared cached memory stream, a private heap
 * buffer, or an open handle. Open chooses the source, and the other methods test for them in that
 * order, so m_pCachedStream overrides m_bText, which overrides m_iFile. For a handle, CFILE_WRITE
 * in m_iFlags decides between the platform's file calls and the archive's, so the flags must be
 * set before the handle is used for writing and kept until it is closed.
 */
#include "System/File.h"

#include "System/FileCache.h"
#include "System/FileName.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "hw/clock.h"
#include "sce/fileio.h"

#include <cstring>

namespace {
// Raised at the end of a successful asynchronous Open and lowered by Close, which recognises such
// a file by CFILE_ASYNC in m_iFlags.
int s_nASyncOperations = 0;
}

CFile::~CFile() { Close(); }

unsigned CFile::AddRef() { return ++m_uRefCount; }

unsigned CFile::Release() {
    unsigned uCount = --m_uRefCount;
    // The count starts at 1 for the creator, so only a file made with new may be released down to
    // zero.
    if (uCount == 0) delete this;
    return uCount;
}

BOOL CFile::PerformingASync() { return s_nASyncOperations > 0; }

BOOL CFile::Open(const char* pName, int iFlags) {
    Close();
    char szDiscName[FILENAME_SIZE];
    if (!CreateFilename(szDiscName, pName)) return 0;
    // Without a direction there would be nothing open to report success for.
    if (!(iFlags & (CFILE_READ | CFILE_WRITE))) return 0;

    if (iFlags & CFILE_READ) {
        CMemoryStream* pCached = OpenCachedFile(pName);
        // A file already in the cache is served from there even without CFILE_CACHED; the flag
        // only adds loading it on a miss.
        if (!pCached && (iFlags & CFILE_CACHED)) {
            if (!AddCachedFile(pName)) return 0;
            pCached = OpenCachedFile(pName);
        }
        if (pCached) {
            m_pCachedStream = pCached;
        } else {
            int iMode = IMG_MODE_READ | ((iFlags & CFILE_ASYNC) ? IMG_MODE_NOWAIT : 0);
            m_iFile = IMGOpenFile(szDiscName, iMode);
            if (m_iFile < 0) {
                m_iFile = -1;
                return 0;
            }
            if (iFlags & CFILE_BUFFERED) {
                // m_iFlags is still 0 after Close, so GetLength asks the archive. An empty file
                // gets no buffer but still counts as buffered.
                m_uLength = GetLength();
                if (m_uLength) {
                    m_pBuffer = static_cast<BYTE*>(HeapAllocate(m_uLength, 16, -1, "Unspecified"));
                    if (!m_pBuffer) {
                        Close();
                        return 0;
                    }
                    m_iFlags = iFlags; // so that Read goes to the archive and waits as asked
                    if (Read(m_pBuffer, m_uLength) != m_uLength) {
                        // The asynchronous count has not been raised yet, so the flags are cleared
                        // to stop Close from lowering it.
                        m_iFlags = 0;
                        Close();
                        return 0;
                    }
                }
                m_uPosition = 0;
                // Set only after the load, because Read would otherwise copy from the buffer
                // instead of the archive.
                m_bText = 1;
            }
        }
    } else {
        if (iFlags & CFILE_CACHED) return 0;
        int iMode = ((iFlags & CFILE_APPEND) ? CFILE_MODE_APPEND : CFILE_MODE_CREATE) |
                    ((iFlags & CFILE_ASYNC) ? CFILE_MODE_NOWAIT : 0);
        m_iFile = sceOpen(szDiscName, iMode);
        if (m_iFile < 0) {
            m_iFile = -1;
            return 0;
        }
        // Set early because GetLength and MoveTo below need CFILE_WRITE to recognise a platform
        // file.
        m_iFlags = iFlags;
        if (iFlags & CFILE_APPEND) MoveTo(GetLength());
    }

    m_iFlags = iFlags;
    if (iFlags & CFILE_ASYNC) ++s_nASyncOperations;
    return 1;
}

void CFile::Close() {
    HeapFree(m_pBuffer);
    m_pBuffer = nullptr;
    m_bText = 0;
    m_uLength = 0;
    m_uPosition = 0;
    // The flags must still be intact here, since they select which service closes the handle.
    if (m_iFile >= 0) {
        if (IsPlatformFile())
            sceClose(m_iFile);
        else
            IMGCloseFile(m_iFile);
    }
    if (m_iFlags & CFILE_ASYNC) --s_nASyncOperations;
    // The stream belongs to the file cache and may be opened again, so it is dropped without being
    // closed.
    m_pCachedStream = nullptr;
    m_iFlags = 0;
    m_iFile = -1;
}

unsigned CFile::GetLength() {
    if (m_pCachedStream) return m_pCachedStream->GetLength();
    if (m_bText) return m_uLength;
    if (m_iFile < 0) return 0;
    if (IsPlatformFile()) {
        // The length is found by seeking to the end, so the current position is saved and restored
        // around it.
        int iAt = sceLseek(m_iFile, 0, SCE_SEEK_CUR);
        int iEnd = sceLseek(m_iFile, 0, SCE_SEEK_END);
        sceLseek(m_iFile, iAt, SCE_SEEK_SET);
        return iEnd > 0 ? static_cast<unsigned>(iEnd) : 0;
    }
    int iLength = IMGGetLength(m_iFile);
    return iLength > 0 ? static_cast<unsigned>(iLength) : 0;
}

unsigned CFile::GetPosition() const {
    if (m_pCachedStream) return m_pCachedStream->GetPosition();
    if (m_bText) return m_uPosition;
    if (m_iFile < 0) return 0;
    int iPos = IsPlatformFile() ? sceLseek(m_iFile, 0, SCE_SEEK_CUR) : IMGGetPosition(m_iFile);
    return iPos > 0 ? static_cast<unsigned>(iPos) : 0;
}

BOOL CFile::HasCompleted() {
    if (m_pCachedStream) return m_pCachedStream->HasCompleted();
    // Only asynchronous archive reads can be pending; everything else, a closed file included,
    // reports completion at once.
    if (m_iFile >= 0 && !IsPlatformFile() && (m_iFlags & CFILE_ASYNC)) return !IMGIsLoading(m_iFile);
    return 1;
}

void CFile::WaitForCompletion() {
    while (!HasCompleted()) hw::Idle();
}

void CFile::Move(int iDelta) {
    if (m_pCachedStream) return m_pCachedStream->Move(iDelta);
    if (m_bText) {
        // The signed 64-bit sum lets a backward move past the start clamp to 0 instead of wrapping
        // round.
        long long llTarget = static_cast<long long>(m_uPosition) + iDelta;
        m_uPosition = llTarget < 0 ? 0 : llTarget > m_uLength ? m_uLength : static_cast<u32>(llTarget);
        return;
    }
    if (m_iFile < 0) return;
    if (IsPlatformFile())
        sceLseek(m_iFile, iDelta, SCE_SEEK_CUR);
    else
        IMGSeekFile(m_iFile, iDelta, 1);
}

void CFile::MoveTo(unsigned uPosition) {
    if (m_pCachedStream) return m_pCachedStream->MoveTo(uPosition);
    if (m_bText) {
        m_uPosition = uPosition > m_uLength ? m_uLength : uPosition;
        return;
    }
    if (m_iFile < 0) return;
    // Archive positions clamp to the file; an offset past 2 GiB is past any archive file.
    int iPosition = uPosition > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(uPosition);
    if (IsPlatformFile())
        sceLseek(m_iFile, iPosition, SCE_SEEK_SET);
    else
        IMGSeekFile(m_iFile, iPosition, 0);
}

unsigned CFile::Read(void* pData, unsigned uSize) {
    if (!pData) return 0;
    if (m_pCachedStream) return m_pCachedStream->Read(pData, uSize);
    if (m_bText) {
        unsigned uLeft = m_uPosition < m_uLength ? m_uLength - m_uPosition : 0;
        unsigned n = uSize < uLeft ? uSize : uLeft;
        if (n) std::memcpy(pData, m_pBuffer + m_uPosition, n);
        m_uPosition += n;
        return n;
    }
    // Platform files are opened write-only, so reading from one yields nothing.
    if (m_iFile < 0 || IsPlatformFile()) return 0;
    int iSize = uSize > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(uSize);
    int iRead = IMGReadFile(m_iFile, pData, iSize);
    return iRead > 0 ? static_cast<unsigned>(iRead) : 0;
}

unsigned CFile::Write(const void* pData, unsigned uSize) {
    if (m_pCachedStream || !IsPlatformFile() || !pData) return 0;
    int iWritten = sceWrite(m_iFile, pData, static_cast<int>(uSize > 0x7FFFFFFFu ? 0x7FFFFFFFu : uSize));
    return iWritten > 0 ? static_cast<unsigned>(iWritten) : 0;
}

BOOL CFile::CopyTo(IStream* pDest) {
    if (!pDest) return 0;
    unsigned uLength = GetLength();
    if (!uLength) return 0;
    void* pTemp = HeapAllocate(uLength, 16, -1, "Unspecified");
    if (!pTemp) return 0;
    // The whole file is copied from its start, whatever the current position, which is put back
    // even when the copy fails.
    unsigned uAt = GetPosition();
    MoveTo(0);
    BOOL bOk = Read(pTemp, uLength) == uLength;
    if (bOk) bOk = pDest->Write(pTemp, uLength) == uLength;
    MoveTo(uAt);
    HeapFree(pTemp);
    return bOk;
}

BOOL CFile::CopyFrom(IStream* pSource, unsigned uSize) {
    // Buffered and cached files are refused because they have no handle to write through.
    if (!pSource || m_bText || m_pCachedStream) return 0;
    if (!uSize) return 1;
    void* pTemp = HeapAllocate(uSize, 16, -1, "Unspecified");
    if (!pTemp) return 0;
    BOOL bOk = pSource->Read(pTemp, uSize) == uSize && Write(pTemp, uSize) == uSize;
    HeapFree(pTemp);
    return bOk;
}

int CFile::GetChar() {
    signed char c;
    if (Read(&c, 1) != 1) return -1;
    return c;
}

// The division gives 1 only for a complete value: 4 bytes read return 1, while 3 return 0. The
// other typed reads and writes work alike.
int CFile::ReadInt(int& iValue) { return static_cast<int>(Read(&iValue, 4) / 4); }
int CFile::ReadUInt(unsigned& uValue) { return static_cast<int>(Read(&uValue, 4) / 4); }
int CFile::ReadFloat(float& fValue) { return static_cast<int>(Read(&fValue, 4) / 4); }
int CFile::WriteInt(int iValue) { return static_cast<int>(Write(&iValue, 4) / 4); }
int CFile::WriteFloat(float fValue) { return static_cast<int>(Write(&fValue, 4) / 4); }

void CFile::SkipString() {
    int iLength = 0;
    // A stored string of 5 characters advances the position by 9 bytes, 4 for the length and 5 for
    // the text.
    if (ReadInt(iLength) == 1) Move(iLength);
}
