// One byte sequence of a cassette library, run-length coded through a chain of its blocks.
// A run phrase is a count c (1..255) and the value; a literal phrase is 0, a count n (2..255) and
// n values; a phrase may cross into the next block. Only the value count marks the end. Recording
// and playback keep separate cursors, so a stream can be replayed while it still records.
#pragma once

#include "System/CassetteLibrary.h"

class CCassetteStream {
public:
    KV_HEAP_NEW

    enum : u32 { STORED_SIZE = 16 };

    // bSuccess is 1 when the stream got its first block, else 0 and the stream is unusable.
    CCassetteStream(CCassetteLibrary* pLibrary, int& bSuccess);

    // False once recording is locked, or when the library has no room: the value is then lost
    // and recording stays locked; what was recorded stays playable.
    bool recordUChar(unsigned char value);
    bool playUChar(unsigned char& value);
    void rewindPlayback();
    bool AtEnd(unsigned int bRecording) const;
    // A saved stream records no more.
    bool save(IStream* pStream);
    // Refuses a wrong tag or checksum and a start outside the library's stored blocks.
    bool load(IStream* pStream, ECassetteLoad* pWhy = nullptr);
    void debugPrintBlockStream() const {}

    CCassetteLibrary* pLibrary;
    CCassettePos streamStart;
    struct {
        CCassettePos phraseStart;
        int nRecordedValues;
        u8 lastValue;
        int lockRecording;
    } write;
    struct {
        CCassettePos phraseStart;
        u8 phrasePos;
        int nPlayedValues;
    } read;

private:
    bool StartPhrase(CCassettePos p, u8 value);
    // The position n bytes on from p within the written chain.
    bool At(CCassettePos p, unsigned n, CCassettePos& out) const;
};
