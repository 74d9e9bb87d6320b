// The byte-stream interface every reader and writer of the game goes through: files out of the
// disc archive (CFile) and blocks of memory (CMemoryStream). Reference counted; Release destroys
// the object at zero, so only streams made with new are ever released.
#pragma once

#include "system/Types.h"

class IStream {
public:
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;
    virtual unsigned GetLength() = 0;
    virtual BOOL HasCompleted() = 0;
    virtual unsigned GetPosition() const = 0;
    virtual void WaitForCompletion() = 0;
    virtual BOOL CopyTo(IStream* pDest) = 0;
    virtual void Move(int iDelta) = 0;
    virtual void MoveTo(unsigned uPosition) = 0;
    // Returns the bytes read; fewer than asked at the end of the stream.
    virtual unsigned Read(void* pData, unsigned uSize) = 0;
    virtual BOOL CopyFrom(IStream* pSource, unsigned uSize) = 0;
    // Returns the bytes written; fewer than asked when the stream's block is full.
    virtual unsigned Write(const void* pData, unsigned uSize) = 0;

protected:
    ~IStream() = default;
};
