/*
 * Records and replays bytes as phrases kept in library blocks. recordUChar rewrites the phrase at
 * the write cursor while it can and otherwise begins another after it; playUChar stays on a phrase
 * until its last value is out, then steps over it. The recorded count tells playback where to
 * stop. Saving stores only the start and the count, so the library is saved separately and must be
 * loaded before the stream, whose start is checked against it.
 */
#include "System/CassetteStream.h"

#include "System/IStream.h"

CCassetteStream::CCassetteStream(CCassetteLibrary* pLibrary_, int& bSuccess)
    : pLibrary(pLibrary_), streamStart{CCassetteLibrary::NO_BLOCK, 0}, write{}, read{} {
    bSuccess = 0;
    if (!pLibrary || !pLibrary->canAppendNewBlock()) return;
    streamStart.block = pLibrary->appendNewBlock(CCassetteLibrary::NO_BLOCK);
    write.phraseStart = read.phraseStart = streamStart;
    bSuccess = 1;
}

bool CCassetteStream::At(CCassettePos p, unsigned n, CCassettePos& out) const {
    // Reaching bytes already written never grows the chain.
    if (!pLibrary->shiftCPosForward(&p, n, 0)) return false;
    out = p;
    return true;
}

bool CCassetteStream::StartPhrase(CCassettePos p, u8 value) {
    CCassettePos q = p;
    // The second byte's place is secured first, growing the chain if needed, so a full library
    // leaves no half-written phrase.
    if (!pLibrary->shiftCPosForward(&q, 1, 1)) return false;
    pLibrary->encodeUChar(&p, 1);
    pLibrary->encodeUChar(&q, value);
    return true;
}

bool CCassetteStream::recordUChar(unsigned char v) {
    if (write.lockRecording || !pLibrary || streamStart.block == CCassetteLibrary::NO_BLOCK) return false;
    CCassetteLibrary& L = *pLibrary;
    CCassettePos& ps = write.phraseStart;
    bool ok = true;
    if (write.nRecordedValues == 0) {
        ok = StartPhrase(ps, v);
    } else {
        const u8 c = L.decodeUChar(&ps);
        CCassettePos p1, p2, p3;
        if (v == write.lastValue) {
            // A run below 255 takes one more equal value by its count alone, with no new byte.
            if (c >= 1 && c <= 254) {
                L.encodeUChar(&ps, static_cast<u8>(c + 1));
            } else if (c == 255) {
                ok = L.shiftCPosForward(&ps, 2, 1) && StartPhrase(ps, v);
            } else {
                ok = At(ps, 1, p1);
                const u8 n = ok ? L.decodeUChar(&p1) : 0;
                // Taking one value from a literal of two would leave one, below the minimum of 2,
                // so both halves become runs. For 0, 2, 5, 7 followed by 7, the same four bytes
                // become 1, 5, 2, 7.
                if (ok && n == 2) {
                    // 0, 2, a, v becomes the run 1, a and the run 2, v.
                    ok = At(ps, 2, p2) && At(ps, 3, p3);
                    if (ok) {
                        u8 a = L.decodeUChar(&p2);
                        L.encodeUChar(&ps, 1);
                        L.encodeUChar(&p1, a);
                        L.encodeUChar(&p2, 2);
                        L.encodeUChar(&p3, v);
                        ps = p2;
                    }
                } else if (ok) {
                    // The literal gives up its last value, which starts the run 2, v.
                    CCassettePos pEnd = ps;
                    // The one new byte is claimed before any old byte changes. For 0, 3, 5, 6, 7
                    // followed by 7, n = 3: the 7 at offset 4 becomes the count 2, the new 7 goes
                    // to offset 5, and the result is 0, 2, 5, 6, 2, 7.
                    ok = L.shiftCPosForward(&pEnd, n + 2u, 1) && At(ps, n + 1u, p3);
                    if (ok) {
                        L.encodeUChar(&p1, static_cast<u8>(n - 1));
                        L.encodeUChar(&p3, 2);
                        L.encodeUChar(&pEnd, v);
                        ps = p3;
                    }
                }
            }
        } else {
            if (c == 1) {
                // The run 1, old becomes the literal 0, 2, old, v.
                CCassettePos pEnd = ps;
                // Offset 3 is reached first because that may append a block; offset 2 can lie in
                // that block, and At does not grow the chain.
                ok = L.shiftCPosForward(&pEnd, 3, 1) && At(ps, 1, p1) && At(ps, 2, p2);
                if (ok) {
                    u8 old = L.decodeUChar(&p1);
                    L.encodeUChar(&ps, 0);
                    L.encodeUChar(&p1, 2);
                    L.encodeUChar(&p2, old);
                    L.encodeUChar(&pEnd, v);
                }
            } else if (c >= 2) {
                // A run of two or more is closed as it stands, and the next phrase begins after
                // its two bytes.
                ok = L.shiftCPosForward(&ps, 2, 1) && StartPhrase(ps, v);
            } else {
                ok = At(ps, 1, p1);
                const u8 n = ok ? L.decodeUChar(&p1) : 0;
                if (ok && n < 255) {
                    CCassettePos pEnd = ps;
                    ok = L.shiftCPosForward(&pEnd, n + 2u, 1);
                    if (ok) {
                        L.encodeUChar(&pEnd, v);
                        L.encodeUChar(&p1, static_cast<u8>(n + 1));
                    }
                } else if (ok) {
                    // A full literal takes 2 + 255 = 257 bytes, so the next phrase starts that far
                    // on.
                    ok = L.shiftCPosForward(&ps, 257, 1) && StartPhrase(ps, v);
                }
            }
        }
    }
    // The count is not raised for the lost value, so playback still stops after the last one that
    // was stored.
    if (!ok) {
        write.lockRecording = 1;
        return false;
    }
    ++write.nRecordedValues;
    write.lastValue = v;
    return true;
}

bool CCassetteStream::playUChar(unsigned char& value) {
    if (read.nPlayedValues >= write.nRecordedValues || !pLibrary) return false;
    CCassetteLibrary& L = *pLibrary;
    CCassettePos& pp = read.phraseStart;
    // A chain that ended early leaves the cursor outside the library: nothing more to play.
    if (!L.isValidPos(&pp)) return false;
    const u8 c = L.decodeUChar(&pp);
    CCassettePos pv, p1;
    unsigned uNext;
    if (c != 0) {
        if (!At(pp, 1, pv)) return false;
        value = L.decodeUChar(&pv);
        ++read.phrasePos;
        // phrasePos counts the values already given from this phrase; 0 for uNext keeps the cursor
        // on it, and 2 steps over the count and value.
        uNext = read.phrasePos == c ? 2 : 0;
    } else {
        // The values follow the 0 and the count, hence the 2: in a literal of three they are at
        // offsets 2, 3 and 4, and the next phrase is at 5.
        if (!At(pp, 1, p1) || !At(pp, read.phrasePos + 2u, pv)) return false;
        value = L.decodeUChar(&pv);
        ++read.phrasePos;
        const u8 n = L.decodeUChar(&p1);
        uNext = read.phrasePos == n ? n + 2u : 0;
    }
    if (uNext) {
        read.phrasePos = 0;
        // The value is already read, so this call still succeeds; the NO_BLOCK mark makes
        // isValidPos end playback on the next one.
        if (!L.shiftCPosForward(&pp, uNext, 0)) pp.block = CCassetteLibrary::NO_BLOCK;
    }
    ++read.nPlayedValues;
    return true;
}

void CCassetteStream::rewindPlayback() {
    read.phraseStart = streamStart;
    read.phrasePos = 0;
    read.nPlayedValues = 0;
}

bool CCassetteStream::AtEnd(unsigned int bRecording) const {
    return bRecording ? write.lockRecording != 0 : read.nPlayedValues >= write.nRecordedValues;
}

namespace {

u16 Sum(const u8* p, unsigned n) {
    u16 s = 0;
    for (unsigned i = 0; i < n; ++i) s = static_cast<u16>(s + p[i]);
    return s;
}

} // namespace

bool CCassetteStream::save(IStream* pStream) {
    // Recording stays locked even when the write below fails.
    write.lockRecording = 1;
    u8 rec[STORED_SIZE] = {};
    rec[2] = 'J';
    rec[3] = 'S';
    rec[4] = static_cast<u8>(streamStart.block >> 8);
    rec[5] = static_cast<u8>(streamStart.block);
    const u32 pos = streamStart.pos, n = static_cast<u32>(write.nRecordedValues);
    for (int i = 0; i < 4; ++i) {
        rec[6 + i] = static_cast<u8>(pos >> (24 - 8 * i));
        rec[10 + i] = static_cast<u8>(n >> (24 - 8 * i));
    }
    // The sum covers bytes 2 to 15: tag, start block, start position, value count and two zero
    // bytes. Its own two bytes are left out.
    u16 sum = Sum(rec + 2, STORED_SIZE - 2);
    rec[0] = static_cast<u8>(sum >> 8);
    rec[1] = static_cast<u8>(sum);
    return pStream->Write(rec, STORED_SIZE) == STORED_SIZE;
}

bool CCassetteStream::load(IStream* pStream, ECassetteLoad* pWhy) {
    auto fail = [pWhy](ECassetteLoad e) {
        if (pWhy) *pWhy = e;
        return false;
    };
    if (!pLibrary) return fail(CASSETTE_LOAD_NOLIBRARY);
    u8 rec[STORED_SIZE];
    if (pStream->Read(rec, STORED_SIZE) != STORED_SIZE) return fail(CASSETTE_LOAD_SHORT);
    if (rec[2] != 'J' || rec[3] != 'S') return fail(CASSETTE_LOAD_TAG);
    if (Sum(rec + 2, STORED_SIZE - 2) != static_cast<u16>(rec[0] << 8 | rec[1])) return fail(CASSETTE_LOAD_CHECKSUM);
    CCassettePos start;
    start.block = static_cast<u16>(rec[4] << 8 | rec[5]);
    start.pos = static_cast<u32>(rec[6]) << 24 | rec[7] << 16 | rec[8] << 8 | rec[9];
    u32 n = static_cast<u32>(rec[10]) << 24 | rec[11] << 16 | rec[12] << 8 | rec[13];
    if (!pLibrary->isValidPos(&start)) return fail(CASSETTE_LOAD_BADSTART);
    // Members change only after the checks have passed, so a refused load leaves the stream as it
    // was.
    streamStart = start;
    write.nRecordedValues = static_cast<int>(n);
    // The write cursor and last value are not stored, so recording could not carry on from here.
    write.lockRecording = 1;
    rewindPlayback();
    if (pWhy) *pWhy = CASSETTE_LOAD_OK;
    return true;
}
