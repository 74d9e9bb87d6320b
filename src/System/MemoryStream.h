// A stream over a block of memory, owned (allocated on the game heap at Open) or the caller's.
// Reads and writes are clipped to the block, so corrupt lengths read from card or disc data can
// never run past it; a counting stream has no block and only measures what is written to it.
#pragma once

#include "System/Heap/HeapNew.h"
#include "System/IStream.h"

enum {
    MEMSTREAM_DATA = 1,  // the stream has a data block
    MEMSTREAM_COUNT = 2, // counting only: writes advance position and length, nothing is stored
};

class CMemoryStream : public IStream {
public:
    CMemoryStream() = default;
    CMemoryStream(const CMemoryStream&) = delete;
    CMemoryStream& operator=(const CMemoryStream&) = delete;

    unsigned AddRef() override;
    unsigned Release() override;
    unsigned GetLength() override { return m_uLength; }
    BOOL HasCompleted() override { return 1; }
    unsigned GetPosition() const override { return m_uPosition; }
    void WaitForCompletion() override {}
    BOOL CopyTo(IStream* pDest) override;
    void Move(int iDelta) override;
    void MoveTo(unsigned uPosition) override;
    unsigned Read(void* pData, unsigned uSize) override;
    BOOL CopyFrom(IStream* pSource, unsigned uSize) override;
    unsigned Write(const void* pData, unsigned uSize) override;
    virtual ~CMemoryStream();

    // MEMSTREAM_DATA: a new block of uSize bytes owned by the stream; MEMSTREAM_COUNT alone: a
    // counting stream of length 0. Anything else fails.
    BOOL Open(unsigned uFlags, unsigned uSize);
    // Wraps the caller's memory; the stream never frees it.
    BOOL Open(void* pData, unsigned uSize);
    void Close();
    BYTE* GetRawBuffer() { return m_pStreamData; }

    KV_HEAP_NEW

private:
    u32 m_uRefCount = 1;
    u32 m_uFlags = 0;
    BOOL m_bDelete = 0;
    u32 m_uLength = 0;
    u32 m_uPosition = 0;
    BYTE* m_pStreamData = nullptr;
};
