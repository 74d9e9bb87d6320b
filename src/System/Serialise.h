// ISerialise: one routine per class walks its fields in a fixed order and hands each to
// Serialise(address, size); the same routine saves and restores, because the serialiser either
// writes the bytes to its stream or reads them back. Stored snapshots are the fields' bytes in
// call order, little-endian, with no tags or lengths of their own.
#pragma once

#include "System/IStream.h"
#include "system/Types.h"

class ISerialise {
public:
    virtual BOOL IsReading() = 0;
    virtual BOOL IsWriting() = 0;
    virtual IStream* GetStream() = 0;
    // Returns the bytes the stream moved: fewer than size means the snapshot ran out.
    virtual unsigned Serialise(void* pData, unsigned uSize) = 0;

protected:
    ~ISerialise() = default;
};

class SerialiseIn : public ISerialise {
public:
    SerialiseIn() = default;
    explicit SerialiseIn(IStream* pStream);
    SerialiseIn(const SerialiseIn&) {}
    SerialiseIn& operator=(const SerialiseIn&) { return *this; }
    virtual ~SerialiseIn();

    BOOL IsReading() override { return 1; }
    BOOL IsWriting() override { return 0; }
    IStream* GetStream() override { return m_pStreamSource; }
    unsigned Serialise(void* pData, unsigned uSize) override;

private:
    IStream* m_pStreamSource = nullptr;
};

class SerialiseOut : public ISerialise {
public:
    SerialiseOut() = default;
    explicit SerialiseOut(IStream* pStream);
    SerialiseOut(const SerialiseOut&) {}
    SerialiseOut& operator=(const SerialiseOut&) { return *this; }
    virtual ~SerialiseOut();

    BOOL IsReading() override { return 0; }
    BOOL IsWriting() override { return 1; }
    IStream* GetStream() override { return m_pStreamSource; }
    unsigned Serialise(void* pData, unsigned uSize) override;

private:
    IStream* m_pStreamSource = nullptr;
};
