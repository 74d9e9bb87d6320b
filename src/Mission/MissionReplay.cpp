// Replays: the player's pads of one run, with the run's recording variant and the level and
// mission it belongs to, kept in the mission's fixed 51,200-byte replay stream ("RPLY", version 1).
#include <cstring>

#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "System/File.h"
#include "System/InputStream.h"
#include "hw/memory.h"

namespace {

IInputStream* StreamAt(u32 uGuest) { return uGuest ? hw::ToHost<CInputStream>(uGuest) : nullptr; }

void WriteHeader(IStream* pStream, u32 uLength) {
    const _tagREPLAY_HEADER header{REPLAY_IDENT, REPLAY_VERSION, uLength, 0};
    pStream->Write(&header, sizeof header);
}

} // namespace

BOOL CMission::WriteReplayInfo(IStream* pStream) {
    const unsigned uStart = pStream->GetPosition();
    WriteHeader(pStream, 0);
    const unsigned uBody = pStream->GetPosition();
    const s32 info[3] = {m_iReplayIndex, gs_LevelList.GetLevelIndex(), gs_LevelList.GetMissionIndex()};
    pStream->Write(info, sizeof info);
    // Only a stream that records writes anything: in practice the player's pads.
    for (int i = 0; m_pInputStreams && i < m_nInputStreams; ++i)
        if (IInputStream* p = StreamAt(m_pInputStreams[i].pStream)) p->Write(pStream);
    const unsigned uLength = pStream->GetPosition() - uBody;
    pStream->MoveTo(uStart);
    WriteHeader(pStream, uLength);
    pStream->Move(static_cast<int>(uLength));
    return 1;
}

BOOL CMission::ReadReplayInfo(IStream* pStream) {
    _tagREPLAY_HEADER header;
    if (!pStream || pStream->Read(&header, sizeof header) != sizeof header) return 0;
    if (header.uIdent != REPLAY_IDENT || header.uVersion != REPLAY_VERSION) return 0;
    s32 info[3];
    // A replay too short to hold its three numbers is refused rather than played with what lies
    // after it in the stream.
    if (header.uLength < sizeof info || pStream->Read(info, sizeof info) != sizeof info) return 0;
    m_iReplayIndex = info[0];
    m_iRecordedLevel = info[1];
    m_iRecordedMission = info[2];
    return 1;
}

void CMission::SaveReplay() {
    if (!m_bRecording) return;
    CMemoryStream measure;
    if (measure.Open(MEMSTREAM_COUNT, 0)) {
        WriteReplayInfo(&measure);
        const unsigned uLength = measure.GetLength();
        // A replay that does not fit is not kept: the one held before stays.
        if (uLength != 0 && uLength <= REPLAY_BUFFER_SIZE) {
            m_RecordedReplay.MoveTo(0);
            WriteReplayInfo(&m_RecordedReplay);
        }
        measure.Close();
    }
    // A development copy of the recordings; a file that does not open is not missed.
    CFile record;
    if (record.Open("record.rec", CFILE_WRITE)) {
        for (int i = 0; m_pInputStreams && i < m_nInputStreams; ++i)
            if (IInputStream* p = StreamAt(m_pInputStreams[i].pStream)) p->Write(&record);
    }
    record.Close();
}

BOOL CMission::LoadReplay(IStream* pStream, int iLevel, int iMission) {
    if (!pStream) return 0;
    pStream->MoveTo(0);
    const unsigned uLength = pStream->GetLength();
    // A stored replay longer than the replay stream would be cut; the one held stays instead.
    if (uLength > REPLAY_BUFFER_SIZE) return 0;
    m_iRecordedLevel = iLevel;
    m_iRecordedMission = iMission;
    m_RecordedReplay.MoveTo(0);
    std::memset(m_ReplayBuffer, 0, sizeof m_ReplayBuffer);
    if (uLength) m_RecordedReplay.CopyFrom(pStream, uLength);
    m_RecordedReplay.MoveTo(0);
    return 1;
}

BOOL CMission::ReplayExists(int iLevel, int iMission) const {
    return m_iRecordedLevel != -1 && m_iRecordedMission != -1 && m_iRecordedLevel == iLevel &&
           m_iRecordedMission == iMission;
}
