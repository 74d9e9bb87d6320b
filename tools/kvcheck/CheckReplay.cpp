// replay: a replay stream ("RPLY" version 1) through the mission's own LoadReplay and
// ReadReplayInfo, then each pad recording after it through the game's recording reader; or a
// replay file from the card (career "r...", training "t-", arena "r-": a 32-byte header first)
// through the savers' own checks of its header, then its stream the same way.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/ArenaSaveFiles.h"
#include "Game/SaveFiles.h"
#include "Mission/Mission.h"
#include "System/InputStream.h"
#include "System/MemoryStream.h"

namespace kvcheck {

// Runs replay bytes through the game's own readers and reports the header and the pad recordings
// found in them. CheckReplay looks for the stream's ident at offset 0 and again after the card
// header, then picks LoadReplay or LoadCardReplay. LoadCardReplay parses the card header, gives an
// arena layout to the layout pack, and passes the inner stream to LoadReplay, so both routes end
// in the same walk. That walk calls visit for a recording once it has been played out, and Collect
// gathers the results for RecordStream. The mission's replay stream and the arena layout pack are
// shared game state that a load changes.
bool LoadReplay(const uint8_t* data, size_t size, ReplayInfo& info, std::string& error,
                void (*visit)(int index, unsigned flags, unsigned frames, void* context), void* context) {
    GameReady();
    CMission* mission = CMission::GetInstance();
    CMemoryStream source;
    if (size > CMission::REPLAY_BUFFER_SIZE) {
        error = "the replay (" + std::to_string(size) + " bytes) is longer than the replay stream (51200 bytes)";
        return false;
    }
    // An empty file asks for a one-byte stream and writes nothing to it, so it still goes on to
    // the game's loader and the header check.
    if (!source.Open(MEMSTREAM_DATA, size ? static_cast<unsigned>(size) : 1)) {
        error = "no room in the game heap for the file";
        return false;
    }
    if (size) source.Write(data, static_cast<unsigned>(size));
    if (!mission->LoadReplay(&source, 0, 0)) {
        error = "the replay does not fit the replay stream";
        return false;
    }
    CMemoryStream* replay = mission->GetReplayStream();
    // The header is read from position 0, and the walk below carries on from wherever
    // ReadReplayInfo leaves the stream, so nothing in between may move it.
    replay->MoveTo(0);
    if (!mission->ReadReplayInfo(replay)) {
        error = "not an \"RPLY\" version 1 header with its three numbers";
        return false;
    }
    // The header as the replay stream holds it (a file shorter than 16 bytes is padded there).
    _tagREPLAY_HEADER header;
    // Copied from the raw buffer instead of read through the stream, which keeps the position
    // where the walk needs it.
    std::memcpy(&header, replay->GetRawBuffer(), sizeof header);
    // Filled before the walk, so the header can still be reported when a recording is refused
    // later.
    info = {mission->m_iReplayIndex, mission->GetReplayLevel(), mission->GetReplayMission(), header.uLength, true};
    // The length is not checked by the game; the walk stops at the file's end as well.
    const unsigned end = static_cast<unsigned>(std::min<size_t>(size, 16ull + header.uLength));
    // The test is on where a recording starts, not where it finishes. A header with nothing after
    // it gives no passes and still succeeds.
    for (int i = 0; replay->GetPosition() < end; ++i) {
        CJoypadCassette cassette;
        if (!cassette.Initialize(CInputStream::BLOCKS_PER_STREAM, CInputStream::BLOCK_SIZE)) {
            error = "no room in the game heap for a cassette";
            return false;
        }
        CRDPHEADER crdp;
        const ECassetteLoad e = CInputStream::ReadRecording(replay, &crdp, &cassette);
        if (e != CASSETTE_LOAD_OK) {
            error = "recording " + std::to_string(i) + " is refused: " + CassetteLoadText(e);
            return false;
        }
        unsigned frames = 0;
        _tagJOYPADSCAN scan;
        const unsigned kMaxFrames = 255u * CInputStream::BLOCKS_PER_STREAM * CInputStream::BLOCK_SIZE;
        // The frame count comes from playing the cassette out; the scans themselves are discarded.
        // A cassette already at its end counts 0 frames, and kMaxFrames stops the loop if the end
        // flag is never set.
        while (!cassette.m_bAtEnd && frames < kMaxFrames) {
            cassette.Replay(&scan);
            ++frames;
        }
        // Reached after a recording has loaded and played out, so if recording 2 is refused the
        // callback has already seen 0 and 1.
        if (visit) visit(i, crdp.uFlags, frames, context);
    }
    return true;
}

// Parses the file into a view, then offers the layout to the arena's pack. layoutSize is set
// between the two steps: it is valid even when the arena refuses the layout, and is left untouched
// when the parse fails.
bool LoadLayoutFile(const uint8_t* data, size_t size, uint32_t& layoutSize, std::string& error) {
    GameReady();
    LayoutFileView view{};
    const char* why = "";
    if (LayoutFileParse(data, size, view, &why) != mcOK) {
        error = why;
        return false;
    }
    layoutSize = view.uLayoutSize;
    if (!g_pArenaLayoutPack->LoadGeneralBuffer(view.pLayout, view.uLayoutSize)) {
        error = "the arena refuses the layout";
        return false;
    }
    return true;
}

// Chooses a parser from two words of the header, then sends the inner stream through LoadReplay.
// info is assigned as soon as the header parses, so a refused layout or recording still leaves the
// header's values for the report, while a refused header leaves info as the caller passed it.
bool LoadCardReplay(const uint8_t* data, size_t size, CardReplayInfo& info, std::string& error,
                    void (*visit)(int index, unsigned flags, unsigned frames, void* context), void* context) {
    GameReady();
    const char* why = "";
    const uint8_t* stream = nullptr;
    // An arena replay carries a layout and one of the arena's cars; a career or training replay
    // neither.
    uint32_t layoutSize = 0, vehicle = REPLAY_NO_ARENA_VEHICLE;
    // A file too short for the header keeps the defaults and so goes to ReplayFileParse, which
    // gives the verdict on it.
    if (size >= REPLAY_HEADER_SIZE) {
        std::memcpy(&layoutSize, data + 4, 4);
        std::memcpy(&vehicle, data + 8, 4);
    }
    // Either word is enough: a layout size of 0 with a vehicle other than REPLAY_NO_ARENA_VEHICLE
    // still goes to the arena parser.
    if (layoutSize != 0 || vehicle != REPLAY_NO_ARENA_VEHICLE) {
        ArenaReplayFileView view{};
        if (ArenaReplayFileParse(data, size, view, &why) != mcOK) {
            error = why;
            return false;
        }
        info = {true, view.uReplaySize, view.uLayoutSize, view.uVehicle, view.uLevel, view.uMission, view.uSeed, true, {}};
        if (!g_pArenaLayoutPack->LoadGeneralBuffer(view.pLayout, view.uLayoutSize)) {
            error = "the arena refuses the replay's layout";
            return false;
        }
        stream = view.pReplay;
    } else {
        ReplayFileView view{};
        if (ReplayFileParse(data, size, view, &why) != mcOK) {
            error = why;
            return false;
        }
        info = {false, view.uDataSize, 0, REPLAY_NO_ARENA_VEHICLE, view.uLevel, view.uMission, 0, true, {}};
        stream = view.pData;
    }
    // The size passed is the header's replay size, not the file's, so the walk's end is worked out
    // from the stream alone.
    return LoadReplay(stream, info.replaySize, info.stream, error, visit, context);
}

namespace {

using Recordings = std::vector<std::pair<unsigned, unsigned>>; // {flags, frames}

// Drops the index because LoadReplay visits in order from 0, so a recording's place in the vector
// is its index. The context must point to a Recordings.
void Collect(int, unsigned flags, unsigned frames, void* v) { static_cast<Recordings*>(v)->emplace_back(flags, frames); }

void RecordStream(const ReplayInfo& info, const Recordings& recordings, Report& report) {
    if (info.read)
        report.Record("replay: variant %d, level %d, mission %d, %u bytes after the header", info.replayIndex, info.level,
                      info.mission, info.length);
    for (size_t i = 0; i < recordings.size(); ++i)
        report.Record("recording %zu: flags 0x%08x, %u frames", i, recordings[i].first, recordings[i].second);
}

bool CheckReplay(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    std::string error;
    Recordings recordings;
    // A stream begins with "RPLY"; a card file has its 32-byte header before the stream's "RPLY".
    uint32_t ident = 0, identAfterHeader = 0;
    if (bytes.size() >= 4) std::memcpy(&ident, bytes.data(), 4);
    if (bytes.size() >= REPLAY_HEADER_SIZE + 4) std::memcpy(&identAfterHeader, bytes.data() + REPLAY_HEADER_SIZE, 4);
    // An ident at offset 0 wins. A file with neither ident, or one under 36 bytes that cannot hold
    // the second, also goes to LoadReplay, whose header check then supplies the message.
    if (ident == REPLAY_IDENT || identAfterHeader != REPLAY_IDENT) {
        ReplayInfo info;
        const bool ok = LoadReplay(bytes.data(), bytes.size(), info, error, &Collect, &recordings);
        // Recorded before the result is judged, so a stream refused partway still lists the
        // recordings that came before.
        RecordStream(info, recordings, report);
        return ok || report.Fail("%s", error.c_str());
    }
    CardReplayInfo card;
    const bool ok = LoadCardReplay(bytes.data(), bytes.size(), card, error, &Collect, &recordings);
    if (card.headerRead && card.arena)
        report.Record("arena replay file: %u bytes of replay, %u of layout, vehicle %u, level %u, mission %u, start seed %u",
                      card.replaySize, card.layoutSize, card.vehicle, card.level, card.mission, card.seed);
    else if (card.headerRead)
        report.Record("replay file: %u bytes of replay, level %u, mission %u", card.replaySize, card.level, card.mission);
    RecordStream(card.stream, recordings, report);
    return ok || report.Fail("%s", error.c_str());
}

const Register reg({"replay", "replay stream (RPLY header, variant, level, mission, pad recordings), or a card replay file "
                              "(its 32-byte header, an arena replay's layout, then the stream)",
                    &CheckReplay});

} // namespace

} // namespace kvcheck
