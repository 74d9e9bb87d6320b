/*
 * Packs each pad scan into seven bytes, one per stream, with all the streams sharing one library
 * of blocks laid over one buffer. Initialize has to succeed before anything can be stored, saved
 * or loaded. Record and Replay both end in Dequantise, so a car gets the same numbers from a live
 * scan as from its replay. Save and Load work through the same parts in the same order.
 */
#include "System/JoypadCassette.h"

#include <cmath>
#include <cstring>

#include "System/IStream.h"

CJoypadCassette::CJoypadCassette()
    : m_bAtEnd(0), m_bInitialized(0), m_pRecordBuffer(nullptr), m_pCassetteLibrary(nullptr), m_pCassetteStreams{} {}

CJoypadCassette::~CJoypadCassette() { Shutdown(); }

BOOL CJoypadCassette::Initialize(int nBlocksPerStream, int iBlockSize) {
    Shutdown();
    m_bAtEnd = 0;
    const long nBlocks = static_cast<long>(nBlocksPerStream) * NUM_STREAMS;
    // The block count is later narrowed to 16 bits, and a block no larger than its link would hold
    // no data. With 32 blocks of 128 bytes per stream, the library gets 224 blocks in 28,672
    // bytes.
    if (nBlocksPerStream <= 0 || iBlockSize <= static_cast<int>(CCassetteLibrary::LINK_SIZE) ||
        nBlocks > CCassetteLibrary::NO_BLOCK)
        return 0;
    // Zeroed: a saved replay holds its blocks whole, the unwritten end of the last one too.
    m_pRecordBuffer = static_cast<u8*>(HeapAllocateZeroed(static_cast<unsigned>(nBlocks * iBlockSize), 16));
    if (!m_pRecordBuffer) return 0;
    m_pCassetteLibrary = new CCassetteLibrary(m_pRecordBuffer, static_cast<u16>(nBlocks), static_cast<u32>(iBlockSize));
    // A failure from here on leaves what was built in place; the next Initialize or the destructor
    // releases it through Shutdown.
    if (!m_pCassetteLibrary) return 0;
    int nOk = 0;
    for (int s = 0; s < NUM_STREAMS; ++s) {
        int bSuccess = 0;
        m_pCassetteStreams[s] = new CCassetteStream(m_pCassetteLibrary, bSuccess);
        if (m_pCassetteStreams[s] && bSuccess) ++nOk;
    }
    m_bInitialized = nOk == NUM_STREAMS;
    return m_bInitialized;
}

// Takes things down in reverse order of building, since the streams were made on the library and
// the library on the buffer.
void CJoypadCassette::Shutdown() {
    for (CCassetteStream*& p : m_pCassetteStreams) {
        delete p;
        p = nullptr;
    }
    delete m_pCassetteLibrary;
    m_pCassetteLibrary = nullptr;
    HeapFree(m_pRecordBuffer);
    m_pRecordBuffer = nullptr;
    m_bInitialized = 0;
}

namespace {

u8 AxisByte(float f) {
    float v = std::floor(f * 127.0f + 0.5f);
    if (!(v >= -128.0f)) v = -128.0f; // also catches NaN
    if (v > 127.0f) v = 127.0f;
    return static_cast<u8>(static_cast<s8>(v));
}

float ByteAxis(u8 b) { return static_cast<float>(static_cast<s8>(b)) / 127.0f; }

} // namespace

void CJoypadCassette::Quantise(const _tagJOYPADSCAN* s, u8 q[NUM_STREAMS]) {
    q[0] = AxisByte(s->fAnalogueLeftX);
    q[1] = AxisByte(s->fAnalogueRightY);
    q[2] = s->iLeft;
    q[3] = s->iRight;
    q[4] = s->iCross;
    q[5] = s->iSquare;
    // These four buttons keep only pressed or released: a pressure of 32 plays back as 0, and 33
    // as 255.
    q[6] = static_cast<u8>((s->iTriangle >= QUANTISE_PRESSED ? QBIT_TRIANGLE : 0) |
                           (s->iCircle >= QUANTISE_PRESSED ? QBIT_CIRCLE : 0) |
                           (s->iL1 >= QUANTISE_PRESSED ? QBIT_L1 : 0) | (s->iR1 >= QUANTISE_PRESSED ? QBIT_R1 : 0));
}

void CJoypadCassette::Dequantise(const u8 q[NUM_STREAMS], _tagJOYPADSCAN* s) {
    std::memset(s, 0, sizeof *s);
    s->fAnalogueLeftX = ByteAxis(q[0]);
    s->fAnalogueRightY = ByteAxis(q[1]);
    s->iLeft = q[2];
    s->iRight = q[3];
    s->iCross = q[4];
    s->iSquare = q[5];
    s->iTriangle = q[6] & QBIT_TRIANGLE ? 255 : 0;
    s->iCircle = q[6] & QBIT_CIRCLE ? 255 : 0;
    s->iL1 = q[6] & QBIT_L1 ? 255 : 0;
    s->iR1 = q[6] & QBIT_R1 ? 255 : 0;
}

void CJoypadCassette::Record(_tagJOYPADSCAN* pScan) {
    u8 q[NUM_STREAMS];
    Quantise(pScan, q);
    Dequantise(q, pScan);
    // The scan is already rewritten by now, so the car sees quantised input even when nothing can
    // be recorded.
    if (!m_bInitialized) return;
    for (int s = 0; s < NUM_STREAMS; ++s)
        if (!m_pCassetteStreams[s]->recordUChar(q[s])) m_bAtEnd = 1;
}

void CJoypadCassette::Replay(_tagJOYPADSCAN* pScan) {
    u8 q[NUM_STREAMS] = {};
    if (m_bInitialized)
        for (int s = 0; s < NUM_STREAMS; ++s) {
            CCassetteStream* p = m_pCassetteStreams[s];
            // A stream that cannot supply a byte gives 0, and one stream at its end is enough to
            // mark the whole cassette as ended.
            if (!p->playUChar(q[s])) q[s] = 0;
            if (p->AtEnd(0)) m_bAtEnd = 1;
        }
    Dequantise(q, pScan);
}

void CJoypadCassette::Rewind() {
    m_bAtEnd = 0;
    for (int s = 0; s < NUM_STREAMS; ++s)
        if (m_pCassetteStreams[s]) m_pCassetteStreams[s]->rewindPlayback();
}

BOOL CJoypadCassette::Save(IStream* pStream) {
    if (!m_bInitialized || pStream->Write("SSUR", 4) != 4 || !m_pCassetteLibrary->save(pStream)) return 0;
    for (int s = 0; s < NUM_STREAMS; ++s)
        if (!m_pCassetteStreams[s]->save(pStream)) return 0;
    return 1;
}

BOOL CJoypadCassette::Load(IStream* pStream, ECassetteLoad* pWhy) {
    if (!m_bInitialized) {
        if (pWhy) *pWhy = CASSETTE_LOAD_NOLIBRARY;
        return 0;
    }
    u8 tag[4];
    // The tag is not compared.
    if (pStream->Read(tag, 4) != 4) {
        if (pWhy) *pWhy = CASSETTE_LOAD_SHORT;
        return 0;
    }
    if (!m_pCassetteLibrary->load(pStream, pWhy)) return 0;
    for (int s = 0; s < NUM_STREAMS; ++s)
        if (!m_pCassetteStreams[s]->load(pStream, pWhy)) return 0;
    m_bAtEnd = 0;
    return 1;
}
