// replay: a replay stream ("RPLY" version 1) through the mission's own LoadReplay and
// ReadReplayInfo, then each pad recording after it through the game's recording reader.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Mission/Mission.h"
#include "System/InputStream.h"
#include "System/MemoryStream.h"

namespace kvcheck {

bool LoadReplay(const uint8_t* data, size_t size, ReplayInfo& info, std::string& error,
                void (*visit)(int index, unsigned flags, unsigned frames, void* context), void* context) {
    GameReady();
    CMission* mission = CMission::GetInstance();
    CMemoryStream source;
    if (size > CMission::REPLAY_BUFFER_SIZE) {
        error = "the replay (" + std::to_string(size) + " bytes) is longer than the replay stream (51200 bytes)";
        return false;
    }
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
    replay->MoveTo(0);
    if (!mission->ReadReplayInfo(replay)) {
        error = "not an \"RPLY\" version 1 header with its three numbers";
        return false;
    }
    // The header as the replay stream holds it (a file shorter than 16 bytes is padded there).
    _tagREPLAY_HEADER header;
    std::memcpy(&header, replay->GetRawBuffer(), sizeof header);
    info = {mission->m_iReplayIndex, mission->GetReplayLevel(), mission->GetReplayMission(), header.uLength, true};
    // The length is not checked by the game; the walk stops at the file's end as well.
    const unsigned end = static_cast<unsigned>(std::min<size_t>(size, 16ull + header.uLength));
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
        while (!cassette.m_bAtEnd && frames < kMaxFrames) {
            cassette.Replay(&scan);
            ++frames;
        }
        if (visit) visit(i, crdp.uFlags, frames, context);
    }
    return true;
}

namespace {

bool CheckReplay(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    ReplayInfo info;
    std::string error;
    std::vector<std::pair<unsigned, unsigned>> recordings; // {flags, frames}
    const bool ok = LoadReplay(
        bytes.data(), bytes.size(), info, error,
        [](int, unsigned flags, unsigned frames, void* v) {
            static_cast<std::vector<std::pair<unsigned, unsigned>>*>(v)->emplace_back(flags, frames);
        },
        &recordings);
    if (info.read)
        report.Record("replay: variant %d, level %d, mission %d, %u bytes after the header", info.replayIndex, info.level,
                      info.mission, info.length);
    for (size_t i = 0; i < recordings.size(); ++i)
        report.Record("recording %zu: flags 0x%08x, %u frames", i, recordings[i].first, recordings[i].second);
    if (!ok) return report.Fail("%s", error.c_str());
    return true;
}

const Register reg({"replay", "replay stream (RPLY header, variant, level, mission, pad recordings)", &CheckReplay});

} // namespace

} // namespace kvcheck
