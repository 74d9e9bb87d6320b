// Input streams: every car is driven through an IInputStream, updated once per game frame after
// the pads. CInputStream records the player's pad into a CJoypadCassette (and writes it as a
// "CRDP" recording) or plays a recording back; the live scan is quantised in place before the car
// sees it, so a recording read back drives the car exactly as the live pad did.
#pragma once

#include "System/CassetteLibrary.h"
#include "System/Heap/HeapNew.h"
#include "System/Input.h"
#include "System/JoypadCassette.h"
#include "system/ClassInfo.h"
#include "system/Maths.h"

class IStream;

enum EInputStreamType {
    IST_Normal = 0,
    IST_AI_Path = 1,
    IST_Parked = 2,
    IST_PadRecordedFromCD = 3,
    IST_PadRecordedData = 4
};

class IInputStream {
public:
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;
    virtual void Update() = 0;
    virtual unsigned GetMenuInput() = 0;
    virtual BOOL HasFinished() const = 0;
    virtual DWORD OnCommand(int iCommand) = 0;
    virtual BOOL Write(IStream* pStream) = 0;
    virtual void SetOwner(__tagHOBJECT* hOwner) = 0;
    virtual void GetPadData(_tagJOYPADSCAN* pScan, unsigned int bPrevious) = 0;
    virtual BOOL IsActive() = 0;
    virtual void OnSnapshotEnd() = 0;
    virtual void OnSnapshotBegin() = 0;
    virtual EInputStreamType GetTrailerInputType() = 0;
    virtual BOOL WriteSnapshot(IStream* pStream) = 0;

protected:
    ~IInputStream() = default;
};

// Messages a stream sends to the car it drives.
enum : DWORD {
    MSG_INPUT_ENABLED = 161,  // command 1; a non-zero answer makes the car the chase car
    MSG_INPUT_COMMAND3 = 259,
    MSG_INPUT_COMMAND4 = 260,
    MSG_INPUT_PARK = 384,     // parameter 1: the car parks
    MSG_INPUT_NPCIDLE = 385,  // a non-player car whose stream is not running
    MSG_INPUT_STARTED = 386,
};

// The head of a "CRDP" recording.
struct CRDPHEADER {
    u32 uVersion;
    u32 uFlags;
    MAm4 matStart;
    MAv3 vectStart;
};

class CInputStream : public IInputStream {
public:
    KV_HEAP_NEW

    enum : u32 {
        ISF_RECORD = 0x01,
        ISF_REPLAY = 0x02,
        ISF_ACTIVE = 0x04,
        ISF_PARKED = 0x08,
        ISF_HOLD = 0x10,
        ISF_SNAPSHOT = 0x20,
        ISF_MUTE = 0x40,
    };
    enum { CRDP_VERSION = 3, CRDP_HEADER_SIZE = 100, BLOCKS_PER_STREAM = 32, BLOCK_SIZE = 128 };
    // The hold scan: a fixed braking input.
    enum { HOLD_TRIANGLE = 242, HOLD_CIRCLE = 241, HOLD_SQUARE = 255 };

    // bRecord: record the live pad. pStream: play the "CRDP" recording read from it.
    CInputStream(PADSCANTYPE pad, unsigned int bRecord, IStream* pStream);

    unsigned AddRef() override { return ++m_uRefCount; }
    unsigned Release() override;
    void Update() override;
    unsigned GetMenuInput() override { return 0; }
    BOOL HasFinished() const override;
    DWORD OnCommand(int iCommand) override;
    BOOL Write(IStream* pStream) override;
    void SetOwner(__tagHOBJECT* hOwner) override;
    void GetPadData(_tagJOYPADSCAN* pScan, unsigned int bPrevious) override;
    BOOL IsActive() override;
    void OnSnapshotEnd() override;
    void OnSnapshotBegin() override;
    EInputStreamType GetTrailerInputType() override { return IST_PadRecordedData; }
    BOOL WriteSnapshot(IStream* pStream) override;
    virtual ~CInputStream();

    // Reads a "CRDP" recording into an initialised cassette: the header (version, flags, start
    // pose; identity and origin where the data ends early), then the cassette. The one loader of
    // recordings: the replaying stream, kvcheck and the fuzz target all come through here.
    static ECassetteLoad ReadRecording(IStream* pStream, CRDPHEADER* pHeader, CJoypadCassette* pCassette);
    static BOOL WriteRecording(IStream* pStream, u32 uFlags, const MAm4& matStart, const MAv3& vectStart,
                               CJoypadCassette* pCassette);

    u32 m_uRefCount;
    u32 m_uFlags;
    BOOL m_bEnable;
    HOBJECT m_hOwner;
    PADSCANTYPE m_Pad;
    _tagJOYPADSCAN m_CurrentScan;
    _tagJOYPADSCAN m_PreviousScan;
    u32 m_uStartFlags;
    u32 m_uFlagSnapshot;
    MAm4 m_matCarStart;
    MAv3 m_vectCarStart;
    MAv3 m_vectTrailerPosition;
    MAm4 m_matTrailerOrientation;
    CJoypadCassette m_TrailerCassette;
    CJoypadCassette m_Cassette;

protected:
    void ManageActiveStatus();
};

// The live scan of the first pad as a recording sees it: up is positive on both vertical axes,
// and a wheel's scan is calibrated.
void GetCurrentScan(_tagJOYPADSCAN* pScan);
