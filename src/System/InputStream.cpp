/*
 * Supplies a car with one pad sample per frame, taken from the live pad or from a recording.
 * Update keeps the last sample as the previous one and builds the new one according to the flag
 * word, which OnCommand changes between frames. A recording is a 16-byte head, the car's start
 * matrix and position, and then the cassette; SetOwner captures that start pose when recording and
 * puts the car there when replaying. A second cassette can capture a snapshot from the middle of a
 * run, with its own pose and flags.
 */
#include "System/InputStream.h"

#include <cstring>

#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "System/IStream.h"
#include "System/SteeringWheel.h"
#include "System/USBDevice.h"

CInputStream::CInputStream(PADSCANTYPE pad, unsigned int bRecord, IStream* pStream)
    : m_uRefCount(1), m_uFlags(bRecord ? u32(ISF_RECORD) : 0u), m_bEnable(0), m_hOwner(nullptr), m_Pad(pad),
      m_uStartFlags(0), m_uFlagSnapshot(0) {
    std::memset(&m_CurrentScan, 0, sizeof m_CurrentScan);
    std::memset(&m_PreviousScan, 0, sizeof m_PreviousScan);
    m_matCarStart.setId();
    m_matTrailerOrientation.setId();
    m_vectCarStart = MAv3(0.0f, 0.0f, 0.0f);
    m_vectTrailerPosition = MAv3(0.0f, 0.0f, 0.0f);
    if (bRecord || pStream) m_Cassette.Initialize(BLOCKS_PER_STREAM, BLOCK_SIZE);
    // Write saves these flags rather than the current ones, so commands received during the run do
    // not reach the file. ISF_ACTIVE is not among them, and a replay of the file therefore waits
    // for its own start command.
    m_uStartFlags = m_uFlags;
    if (!pStream) return;
    CRDPHEADER header;
    ECassetteLoad e = ReadRecording(pStream, &header, &m_Cassette);
    // The two removed bits describe the stream that wrote the file. ISF_RECORD would make this
    // stream record instead of play, and ISF_SNAPSHOT would claim a trailer cassette that has not
    // been set up. With another version the file's flags are ignored.
    if (header.uVersion == CRDP_VERSION) m_uFlags = header.uFlags & ~(ISF_RECORD | ISF_SNAPSHOT);
    m_matCarStart = header.matStart;
    m_vectCarStart = header.vectStart;
    m_uFlags |= ISF_REPLAY;
    // A cassette that did not load may be half overwritten: it plays nothing, and the stream has
    // finished at once.
    if (e != CASSETTE_LOAD_OK) m_Cassette.m_bAtEnd = 1;
}

CInputStream::~CInputStream() {
    m_TrailerCassette.Shutdown();
    m_Cassette.Shutdown();
}

// The count starts at 1 for the creator. Once this returns 0 the object is gone, so it must have
// been created with new.
unsigned CInputStream::Release() {
    if (--m_uRefCount) return m_uRefCount;
    delete this;
    return 0;
}

// The header gets an identity matrix and a zero position first, and each part is copied only after
// a full read, so a short file still leaves a usable pose.
ECassetteLoad CInputStream::ReadRecording(IStream* pStream, CRDPHEADER* pHeader, CJoypadCassette* pCassette) {
    std::memset(static_cast<void*>(pHeader), 0, sizeof *pHeader);
    pHeader->matStart.setId();
    pHeader->vectStart = MAv3(0.0f, 0.0f, 0.0f);
    u8 head[16];
    if (pStream->Read(head, sizeof head) != sizeof head) return CASSETTE_LOAD_SHORT;
    // The tag is not compared.
    std::memcpy(&pHeader->uVersion, head + 4, 4);
    std::memcpy(&pHeader->uFlags, head + 8, 4);
    float m[16], v[4];
    if (pStream->Read(m, sizeof m) != sizeof m) return CASSETTE_LOAD_SHORT;
    std::memcpy(static_cast<void*>(&pHeader->matStart), m, sizeof m);
    if (pStream->Read(v, sizeof v) != sizeof v) return CASSETTE_LOAD_SHORT;
    std::memcpy(static_cast<void*>(&pHeader->vectStart), v, sizeof v);
    ECassetteLoad e = CASSETTE_LOAD_OK;
    // A load that fails without giving a reason must not come back as OK, since the constructor
    // relies on the code to stop playback.
    if (!pCassette->Load(pStream, &e) && e == CASSETTE_LOAD_OK) e = CASSETTE_LOAD_NOLIBRARY;
    return e;
}

// The tag, version and flags fill the first 12 bytes of the head and the rest is zero; the
// cassette follows at byte 96 (16 + 64 + 16). On failure, whatever was already written stays in
// the stream.
BOOL CInputStream::WriteRecording(IStream* pStream, u32 uFlags, const MAm4& matStart, const MAv3& vectStart,
                                  CJoypadCassette* pCassette) {
    u8 head[16] = {'C', 'R', 'D', 'P'};
    const u32 uVersion = CRDP_VERSION;
    std::memcpy(head + 4, &uVersion, 4);
    std::memcpy(head + 8, &uFlags, 4);
    if (pStream->Write(head, sizeof head) != sizeof head) return 0;
    if (pStream->Write(&matStart, 64) != 64 || pStream->Write(&vectStart, 16) != 16) return 0;
    return pCassette->Save(pStream);
}

void CInputStream::ManageActiveStatus() {
    // A start happens only on an even game frame: armed on frame 7, the stream becomes active in
    // the Update of frame 8.
    if (m_bEnable && !(m_uFlags & ISF_ACTIVE) && (CBase::m_uGameFrame & 1) == 0) {
        SendMessage(m_hOwner, MSG_INPUT_STARTED);
        m_bEnable = 0;
        m_uFlags |= ISF_ACTIVE;
    }
}

void CInputStream::Update() {
    // Comes first so that a stream starting on this frame also samples on it.
    ManageActiveStatus();
    m_PreviousScan = m_CurrentScan;
    std::memset(&m_CurrentScan, 0, sizeof m_CurrentScan);
    if (!(m_uFlags & ISF_ACTIVE)) {
        // An idle car holds Circle.
        m_CurrentScan.iCircle = 255;
    } else {
        // While the switch is off an active stream delivers an empty scan, and the cassette
        // neither records nor advances.
        if (ReplaysEnabled()) {
            if (m_Cassette.m_bInitialized && !m_Cassette.m_bAtEnd) {
                if (m_uFlags & ISF_RECORD) {
                    GetCurrentScan(&m_CurrentScan);
                    m_Cassette.Record(&m_CurrentScan);
                } else {
                    m_Cassette.Replay(&m_CurrentScan);
                }
            } else if (m_uFlags & ISF_RECORD) {
                // The cassette is full or was never set up: the car keeps its live input, and only
                // the player's stream reports this to the mission.
                CMission* pMission = CMission::GetInstance();
                if (m_hOwner && m_hOwner == pMission->m_hPlayer) pMission->SetReplayOutOfMemory();
                GetCurrentScan(&m_CurrentScan);
            }
            // Muting comes after the cassette step, so a recording keeps the real input and a
            // replay keeps its place while the car receives nothing.
            if (m_uFlags & ISF_MUTE) std::memset(&m_CurrentScan, 0, sizeof m_CurrentScan);
        }
        // Outside the switch test, so a hold works with replays off too. It overrides the sample
        // without entering the main cassette.
        if (m_uFlags & ISF_HOLD) {
            std::memset(&m_CurrentScan, 0, sizeof m_CurrentScan);
            m_CurrentScan.iTriangle = HOLD_TRIANGLE;
            m_CurrentScan.iCircle = HOLD_CIRCLE;
            m_CurrentScan.iSquare = HOLD_SQUARE;
        }
    }
    // Stores the final sample, with idle, mute and hold applied, so the snapshot has exactly what
    // the car received.
    if (m_uFlags & ISF_SNAPSHOT) m_TrailerCassette.Record(&m_CurrentScan);
}

BOOL CInputStream::HasFinished() const {
    if (!m_Cassette.m_bInitialized || (m_uFlags & ISF_RECORD)) return 0;
    return m_Cassette.m_bAtEnd;
}

// Does not look at ISF_ACTIVE: a stream counts as active until its playback ends, and the player's
// stream even after that.
BOOL CInputStream::IsActive() {
    if ((m_uFlags & ISF_RECORD) || !m_Cassette.m_bAtEnd) return 1;
    return m_hOwner && m_hOwner == CMission::GetInstance()->m_hPlayer;
}

// Returns 0 for every command, known or not, so the result tells the caller nothing.
DWORD CInputStream::OnCommand(int iCommand) {
    switch (iCommand) {
    case 1:
        // Only arms the start, which ManageActiveStatus completes. Command 7 sets the flag at
        // once, without the started message.
        m_bEnable = 1;
        if (SendMessage(m_hOwner, MSG_INPUT_ENABLED)) CMission::GetInstance()->SetChaseCar(m_hOwner);
        break;
    case 2: m_uFlags &= ~ISF_ACTIVE; break;
    case 3: SendMessage(m_hOwner, MSG_INPUT_COMMAND3); break;
    case 4: SendMessage(m_hOwner, MSG_INPUT_COMMAND4); break;
    case 5: m_uFlags |= ISF_HOLD; break;
    case 6: m_uFlags &= ~ISF_HOLD; break;
    case 7: m_uFlags |= ISF_ACTIVE; break;
    case 8: m_uFlags &= ~ISF_MUTE; break;
    case 9: m_uFlags |= ISF_MUTE; break;
    default: return 0;
    }
    return 0;
}

BOOL CInputStream::Write(IStream* pStream) {
    if (!(m_uFlags & ISF_RECORD)) return 0;
    return WriteRecording(pStream, m_uStartFlags, m_matCarStart, m_vectCarStart, &m_Cassette);
}

void CInputStream::SetOwner(__tagHOBJECT* hOwner) {
    m_hOwner = hOwner;
    if (!hOwner) return;
    // The pose is read at this moment, so the owner has to be set when the recorded run begins for
    // a replay to start from the same place.
    if (m_uFlags & ISF_RECORD) {
        GetObjectPosition(hOwner, m_vectCarStart);
        GetObjectOrientation(hOwner, m_matCarStart);
    } else if (m_uFlags & ISF_REPLAY) {
        SetObjectPosition(hOwner, m_vectCarStart);
        SetObjectOrientation(hOwner, &m_matCarStart);
    }
}

void CInputStream::GetPadData(_tagJOYPADSCAN* pScan, unsigned int bPrevious) {
    *pScan = bPrevious ? m_PreviousScan : m_CurrentScan;
}

void CInputStream::OnSnapshotBegin() {
    // On failure ISF_SNAPSHOT stays clear, which makes Update, WriteSnapshot and OnSnapshotEnd
    // skip the snapshot.
    if (!m_TrailerCassette.Initialize(BLOCKS_PER_STREAM, BLOCK_SIZE)) return;
    // Copied before ISF_SNAPSHOT is added. If the stream is active now, the saved flags say so,
    // and a replay of the snapshot runs without a start command.
    m_uFlagSnapshot = m_uFlags;
    m_uFlags |= ISF_SNAPSHOT;
    GetObjectPosition(m_hOwner, m_vectTrailerPosition);
    GetObjectOrientation(m_hOwner, m_matTrailerOrientation);
}

void CInputStream::OnSnapshotEnd() {
    if (!(m_uFlags & ISF_SNAPSHOT)) return;
    m_TrailerCassette.Shutdown();
    m_uFlags &= ~ISF_SNAPSHOT;
}

// Has to be called before OnSnapshotEnd, which frees the samples and clears the flag tested here.
BOOL CInputStream::WriteSnapshot(IStream* pStream) {
    if (!(m_uFlags & ISF_SNAPSHOT)) return 0;
    return WriteRecording(pStream, m_uFlagSnapshot, m_matTrailerOrientation, m_vectTrailerPosition,
                          &m_TrailerCassette);
}

void GetCurrentScan(_tagJOYPADSCAN* pScan) {
    std::memset(pScan, 0, sizeof *pScan);
    IGamepad *pConsole, *pUSB;
    ControllerDecide(GAMEPAD1, &pConsole, &pUSB);
    // One pad supplies the whole scan, and the USB pad wins.
    IGamepad* p = pUSB ? pUSB : pConsole;
    if (!p) return;
    const GAMEPAD_ID id = GAMEPAD1;
    auto axis = [&](GAMEPAD_STICK s, float fSign) {
        // Vertical axes are negated, so a stick byte of -128 becomes +1. A USB pad skips the dead
        // zone because its axes go through ApplyCalibration once the scan is filled.
        float v = fSign * static_cast<float>(p->GetStick(id, s)) / 128.0f;
        return pUSB ? v : ApplyDeadZone(v);
    };
    pScan->fAnalogueRightY = axis(STICK_RIGHT_VERT, -1.0f);
    pScan->fAnalogueLeftX = axis(STICK_LEFT_HORZ, 1.0f);
    pScan->fAnalogueLeftY = axis(STICK_LEFT_VERT, -1.0f);
    pScan->fAnalogueRightX = axis(STICK_RIGHT_HORZ, 1.0f);
    pScan->iCircle = p->GetButton(id, BUTTON_CIRCLE);
    pScan->iCross = p->GetButton(id, BUTTON_CROSS);
    pScan->iSquare = p->GetButton(id, BUTTON_SQUARE);
    pScan->iTriangle = p->GetButton(id, BUTTON_TRIANGLE);
    pScan->iL1 = p->GetButton(id, BUTTON_SHOULDER_L1);
    pScan->iL2 = p->GetButton(id, BUTTON_SHOULDER_L2);
    pScan->iR1 = p->GetButton(id, BUTTON_SHOULDER_R1);
    pScan->iR2 = p->GetButton(id, BUTTON_SHOULDER_R2);
    pScan->iLeft = p->GetButton(id, BUTTON_DPAD_LEFT);
    pScan->iRight = p->GetButton(id, BUTTON_DPAD_RIGHT);
    pScan->iUp = p->GetButton(id, BUTTON_DPAD_UP);
    pScan->iDown = p->GetButton(id, BUTTON_DPAD_DOWN);
    pScan->bSelect = p->IsPressed(id, BUTTON_SELECT) && !p->WasPressed(id, BUTTON_SELECT);
    pScan->bStart = p->IsPressed(id, BUTTON_START) && !p->WasPressed(id, BUTTON_START);
    if (pUSB) CSteeringWheel::ApplyCalibration(pScan);
}
