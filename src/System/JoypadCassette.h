// CJoypadCassette: a pad recording as seven run-length byte streams in one cassette library, one
// per quantised byte of a scan, so each column compresses on its own. Recording rewrites the scan
// in place to exactly what a replay of it gives, so a car driven live and the same car replayed
// see the same numbers.
#pragma once

#include "System/CassetteStream.h"
#include "System/Input.h"

class IStream;

class CJoypadCassette {
public:
    enum { NUM_STREAMS = 7, MAX_STREAMS = 32 };
    // Quantised bits of byte 6.
    enum : u8 { QBIT_TRIANGLE = 0x01, QBIT_CIRCLE = 0x02, QBIT_L1 = 0x04, QBIT_R1 = 0x08 };
    // A button counts as pressed from this pressure on.
    enum { QUANTISE_PRESSED = 33 };

    CJoypadCassette();
    ~CJoypadCassette();
    CJoypadCassette(const CJoypadCassette&) = delete;
    CJoypadCassette& operator=(const CJoypadCassette&) = delete;

    // k blocks per stream of z bytes each, from the game heap. A cassette initialised before is
    // shut down first.
    BOOL Initialize(int nBlocksPerStream, int iBlockSize);
    void Shutdown();
    void Record(_tagJOYPADSCAN* pScan);
    void Replay(_tagJOYPADSCAN* pScan);
    void Rewind();
    BOOL Save(IStream* pStream);
    // Fails at the first part that fails; pWhy says why.
    BOOL Load(IStream* pStream, ECassetteLoad* pWhy = nullptr);

    // The seven bytes of a scan, and the scan they stand for.
    static void Quantise(const _tagJOYPADSCAN* pScan, u8 bytes[NUM_STREAMS]);
    static void Dequantise(const u8 bytes[NUM_STREAMS], _tagJOYPADSCAN* pScan);

    BOOL m_bAtEnd;
    BOOL m_bInitialized;
    u8* m_pRecordBuffer;
    CCassetteLibrary* m_pCassetteLibrary;
    CCassetteStream* m_pCassetteStreams[MAX_STREAMS];
};
