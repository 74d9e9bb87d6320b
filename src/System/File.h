// A game file: read out of the disc archive (whole into a heap buffer, in the background, or from
// the file cache), or written through the platform's file service to the output folder. Only one
// archive file can be open at a time, so callers open, read and close in turn.
#pragma once

#include "System/Heap/HeapNew.h"
#include "System/IStream.h"

// Open flags.
enum {
    CFILE_BUFFERED = 0x0001, // read the whole file into a heap buffer at open
    CFILE_READ = 0x0100,
    CFILE_WRITE = 0x0200,
    CFILE_APPEND = 0x0400,   // with CFILE_WRITE
    CFILE_ASYNC = 0x1000,
    CFILE_CACHED = 0x2000,   // with CFILE_READ: load into the file cache and serve from there
};

// Platform open modes of writes: write-only with append, or with create and truncate; 0x8000 is
// the no-wait bit of asynchronous writes.
constexpr int CFILE_MODE_APPEND = 0x0102;
constexpr int CFILE_MODE_CREATE = 0x0602;
constexpr int CFILE_MODE_NOWAIT = 0x8000;

class CFile : public IStream {
public:
    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    unsigned AddRef() override;
    unsigned Release() override;
    unsigned GetLength() override;
    BOOL HasCompleted() override;
    unsigned GetPosition() const override;
    void WaitForCompletion() override;
    BOOL CopyTo(IStream* pDest) override;
    void Move(int iDelta) override;
    void MoveTo(unsigned uPosition) override;
    unsigned Read(void* pData, unsigned uSize) override;
    BOOL CopyFrom(IStream* pSource, unsigned uSize) override;
    unsigned Write(const void* pData, unsigned uSize) override;
    virtual ~CFile();

    // Fails (0, closed) when neither CFILE_READ nor CFILE_WRITE is given.
    BOOL Open(const char* pName, int iFlags);
    void Close();
    // True while any file opened with CFILE_ASYNC is open.
    static BOOL PerformingASync();

    // The next byte as a signed char, or -1 when nothing was read.
    int GetChar();
    int ReadInt(int& iValue);
    int ReadUInt(unsigned& uValue);
    int ReadFloat(float& fValue);
    int WriteInt(int iValue);
    int WriteFloat(float fValue);
    // Strings are stored as a 32-bit length followed by the characters.
    void SkipString();

    KV_HEAP_NEW

private:
    BOOL IsPlatformFile() const { return m_iFile >= 0 && (m_iFlags & CFILE_WRITE); }

    u32 m_uRefCount = 1;
    BOOL m_bText = 0;
    BYTE* m_pBuffer = nullptr;
    u32 m_uLength = 0;
    u32 m_uPosition = 0;
    int m_iFile = -1;
    int m_iFlags = 0;
    IStream* m_pCachedStream = nullptr;
};
