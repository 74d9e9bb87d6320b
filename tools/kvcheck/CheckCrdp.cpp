// kvcheck crdp: a pad recording through the game's own reader (CInputStream::ReadRecording),
// then replayed to its end the way a replaying stream plays it.
#include "Check.h"
#include "Loaders.h"

#include "System/Heap/Heap.h"
#include "System/InputStream.h"
#include "System/MemoryStream.h"

namespace {

// Copies the file into a memory stream, has ReadRecording fill the cassette from it, then replays
// the cassette and counts the frames. Both the stream and the cassette need the game heap, so
// GameReady comes first.
bool CheckCrdp(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    kvcheck::GameReady(); // the process's one game heap

    CMemoryStream stream;
    const unsigned size = static_cast<unsigned>(bytes.size());
    // An empty file asks for one byte instead of none, and then goes on to ReadRecording like any
    // other.
    if (!stream.Open(MEMSTREAM_DATA, size ? size : 1)) return report.Fail("no room in the game heap for the file");
    if (size) stream.Write(bytes.data(), size);
    // Writing moved the position past the data; without this the reader would start at the end.
    stream.MoveTo(0);
    CJoypadCassette cassette;
    if (!cassette.Initialize(CInputStream::BLOCKS_PER_STREAM, CInputStream::BLOCK_SIZE))
        return report.Fail("no room in the game heap for the cassette");

    CRDPHEADER header;
    ECassetteLoad e = CInputStream::ReadRecording(&stream, &header, &cassette);
    const float* p = reinterpret_cast<const float*>(&header.vectStart);
    report.Record("header: version %u, flags 0x%08x%s, start at (%g, %g, %g)", header.uVersion, header.uFlags,
                  header.uVersion == CInputStream::CRDP_VERSION ? "" : " (not version 3: flags ignored)",
                  static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]));
    if (e != CASSETTE_LOAD_OK) return report.Fail("the cassette was refused: %s", CassetteLoadText(e));
    const CCassetteLibrary* lib = cassette.m_pCassetteLibrary;
    report.Record("library: %u of %u blocks used, %u data bytes each", lib->nextBlock, lib->maxBlocks,
                  lib->actualBlockSize);
    for (int s = 0; s < CJoypadCassette::NUM_STREAMS; ++s) {
        const CCassetteStream* cs = cassette.m_pCassetteStreams[s];
        report.Record("stream %d: starts in block %u, %d values", s, cs->streamStart.block, cs->write.nRecordedValues);
    }
    // A recording holds at most what its blocks can code: two bytes per run of 255 values.
    const long kMaxFrames = 255L * lib->maxBlocks * static_cast<long>(lib->actualBlockSize) / 2 + 1;
    long frames = 0;
    _tagJOYPADSCAN scan;
    // The cap ends the loop when the cassette never reports its end. With 10 blocks of 100 data
    // bytes it is 255 x 1000 / 2 + 1 = 127501 frames. The scans themselves are dropped, as only
    // their count is reported.
    while (!cassette.m_bAtEnd && frames < kMaxFrames) {
        cassette.Replay(&scan);
        ++frames;
    }
    // Reaching the cap is noted in the record but does not refuse the file.
    report.Record("replay: %ld frames%s", frames, cassette.m_bAtEnd ? "" : " (stopped: no end in sight)");
    return true;
}

const kvcheck::Register reg({"crdp", "pad recording (CRDP header, cassette library and seven streams)", &CheckCrdp});

} // namespace
