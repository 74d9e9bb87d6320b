/*
 * Keeps the camera cuts of a replay in a doubly linked list sorted by first frame, with at most
 * one cut per frame. A cut stays in force until the next one begins. OnUpdate finds the cut for
 * the game frame and creates, keeps or moves the list's own camera actor to suit it;
 * m_bHaveCurrent and m_pCurrentEntry remember which cut was applied last and are reset when that
 * entry is freed. ReadImage and Write convert the list from and to a file of an 8-byte header and
 * 100-byte records.
 */
#include "Actors/CameraList.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Actors/DropCamera.h"
#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "System/File.h"
#include "System/FontManager.h"
#include "System/Heap/Heap.h"
#include "System/OverlayTexture.h"
#include "System/System.h"

namespace {

const char* const kTypeNames[CAMERA_TYPES] = {"STATIC CAMERA", "WATCH CAMERA", "WATCH & ZOOM CAMERA", "CHASE CAMERA"};
// Runs parallel to kTypeNames, by camera type. Types 1 and 2 share a class, so moving between them
// counts as a change of kind and makes a new actor.
const char* const kTypeClasses[CAMERA_TYPES] = {"CDropCamera", "CTrackCamera", "CTrackCamera", "CChaseCamera"};

constexpr int kOverlayX = 40, kOverlayY = 40, kNameDrop = 16;
// A reach of 319 either side of 320 keeps the tags between x = 1 and x = 639.
constexpr int kTimelineCentre = 320, kTimelineReach = 319, kTimelineY = 370;

// Assembles the value byte by byte, lowest first, so neither the alignment of the data nor the
// machine's byte order matters.
u32 U32At(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
float F32At(const u8* p) {
    const u32 v = U32At(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
void PutU32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
void PutF32(u8* p, float f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    PutU32(p, v);
}

_tagCAMERA_ENTRY* NewEntry() {
    auto* p = static_cast<_tagCAMERA_ENTRY*>(HeapAllocateZeroed(sizeof(_tagCAMERA_ENTRY), 16, __LINE__, "CCameraList"));
    if (p) {
        // Zeroed memory would leave an all-zero matrix, which is no orientation, so the identity
        // is set.
        p->matOrientation = MAm4::CreateIdentity();
        p->vectPosition = MAv3(0.0f, 0.0f, 0.0f);
    }
    return p;
}

void FreeEntry(_tagCAMERA_ENTRY* p) { HeapFree(p, __LINE__, "CCameraList"); }

} // namespace

// The one shared list, constructed on the first call.
CCameraList* GetCameraList() {
    static CCameraList s_list;
    return &s_list;
}

// Null marks a type out of range, so callers also use this as the validity test for a type.
const char* CCameraList::TypeName(s32 type) { return type >= 0 && type < CAMERA_TYPES ? kTypeNames[type] : nullptr; }
const char* CCameraList::TypeClass(s32 type) { return type >= 0 && type < CAMERA_TYPES ? kTypeClasses[type] : nullptr; }

// Gives the last cut that begins at or before frame. With cuts at 0, 100 and 250, frame 120 finds
// the one at 100; a frame before the first cut finds null. Stopping early relies on the list being
// sorted.
_tagCAMERA_ENTRY* CCameraList::FindCamera(u64 frame) const {
    _tagCAMERA_ENTRY* found = nullptr;
    for (_tagCAMERA_ENTRY* p = m_pCameras; p && p->dwFrameBegin <= frame; p = p->pNext) found = p;
    return found;
}

int CCameraList::GetCameraIndex(u64 frame) const {
    int n = 0;
    for (const _tagCAMERA_ENTRY* p = m_pCameras; p && p->dwFrameBegin <= frame; p = p->pNext) ++n;
    // Counted from 0, and -1 before the first cut: frame 120 in cuts at 0, 100 and 250 gives 1.
    return n - 1;
}

// Takes over e, which the list frees from then on. FindCamera gives the entry to insert after,
// which keeps the order.
BOOL CCameraList::AddCamera(_tagCAMERA_ENTRY* e) {
    _tagCAMERA_ENTRY* at = FindCamera(e->dwFrameBegin);
    if (!at) {
        e->pPrevious = nullptr;
        e->pNext = m_pCameras;
        if (m_pCameras) m_pCameras->pPrevious = e;
        m_pCameras = e;
        ++m_nCameras;
    } else if (at->dwFrameBegin == e->dwFrameBegin) {
        // A cut on the same frame replaces the old one, so the count stays as it is. The old entry
        // is freed only after its links have been read.
        e->pPrevious = at->pPrevious;
        e->pNext = at->pNext;
        if (e->pPrevious) e->pPrevious->pNext = e;
        else m_pCameras = e;
        if (e->pNext) e->pNext->pPrevious = e;
        // The entry in force was replaced: the next update cuts to the new one.
        if (m_pCurrentEntry == at) m_bHaveCurrent = false, m_pCurrentEntry = nullptr;
        FreeEntry(at);
    } else {
        e->pPrevious = at;
        e->pNext = at->pNext;
        if (at->pNext) at->pNext->pPrevious = e;
        at->pNext = e;
        ++m_nCameras;
    }
    return 1;
}

// Records the pose of the camera in view as a cut at frame. Nothing is added without a camera, a
// valid type or memory.
void CCameraList::CreateCamera(CAMERA_TYPE type, u64 frame) {
    const HOBJECT hCamera = g_pSystem->GetCamera();
    if (!hCamera || !TypeName(type)) return;
    _tagCAMERA_ENTRY* e = NewEntry();
    if (!e) return;
    e->type = type;
    e->dwFrameBegin = frame;
    e->vectPosition = GetObjectPosition(hCamera);
    e->matOrientation = GetObjectOrientation(hCamera);
    AddCamera(e);
}

void CCameraList::DeleteEntry(_tagCAMERA_ENTRY* e) {
    if (!e) return;
    if (e->pPrevious) e->pPrevious->pNext = e->pNext;
    else m_pCameras = e->pNext;
    if (e->pNext) e->pNext->pPrevious = e->pPrevious;
    // A later entry could be allocated at the freed address and pass for the cut already applied,
    // so the memory of it is wiped.
    if (m_pCurrentEntry == e) m_bHaveCurrent = false, m_pCurrentEntry = nullptr;
    FreeEntry(e);
    --m_nCameras;
}

// Deletes the cut in force at frame, which may begin earlier: with cuts at 0 and 100, frame 120
// removes the one at 100.
void CCameraList::DeleteEntry(u64 frame) { DeleteEntry(FindCamera(frame)); }
void CCameraList::DeleteHead() { DeleteEntry(m_pCameras); }

void CCameraList::Destroy() {
    while (m_pCameras) DeleteHead();
    m_bHaveCurrent = false;
    m_pCurrentEntry = nullptr;
}

void CCameraList::OnUpdate() { CreateCurrentCamera(CBase::GetGameFrame()); }

void CCameraList::CreateCurrentCamera(u64 frame) {
    const _tagCAMERA_ENTRY* e = FindCamera(frame);
    const bool bOwnInView = m_hOwnCamera && GetLiveHandle(m_hOwnCamera) && g_pSystem->GetCamera() == m_hOwnCamera;
    // The flag is needed because a null entry is a real state too, the time before the first cut.
    const bool bNewCut = !m_bHaveCurrent || e != m_pCurrentEntry;
    m_bHaveCurrent = true;
    m_pCurrentEntry = e;
    // A cut to a camera of the kind in view keeps that camera: it only moves to the cut's pose.
    // The velocity camera between cuts is of no kind.
    const s32 type = e ? static_cast<s32>(e->type) : kNoCameraType;
    if (!(bOwnInView && type == m_iCurrentCameraType)) {
        const char* pszClass = e ? TypeClass(e->type) : "CVelCamera";
        if (!pszClass) return;
        _tagCREATESTRUCT create{};
        create.uSize = CREATESTRUCT_SIZE_TAG;
        create.iGeometry = -1;
        const HOBJECT hCamera = g_pSystem->CreateActor(pszClass, &create);
        if (!hCamera) return;
        // The new camera takes the view before the old one is deleted, so the system is not left
        // without one.
        g_pSystem->SetCamera(hCamera);
        if (g_pSystem->GetCamera() != hCamera) {
            // The current camera would not give up the view.
            g_pSystem->DeleteObject(hCamera);
            // The old camera and its type stay recorded, so the next update still finds a mismatch
            // and tries again.
            return;
        }
        if (m_hOwnCamera && GetLiveHandle(m_hOwnCamera)) g_pSystem->DeleteObject(m_hOwnCamera);
        m_hOwnCamera = hCamera;
        m_iCurrentCameraType = type;
    } else if (!bNewCut) {
        return; // the same cut: its camera goes on as it is
    }
    // Before the first cut there is no stored pose to apply.
    if (!e) return;
    SetObjectPosition(m_hOwnCamera, e->vectPosition);
    SetObjectOrientation(m_hOwnCamera, &e->matOrientation);
    // A drop camera stands at the shared drop position: the entry's.
    if (dynamic_cast<CDropCamera*>(__GetClassPointer(m_hOwnCamera))) {
        CDropCamera::m_vectPosition = e->vectPosition;
        CDropCamera::m_vectVelocity = MAv3(0.0f, 0.0f, 0.0f);
    }
}

bool CCameraList::m_bFollowInPlay = false;

void CCameraList::OnRender2D(CBasicRenderer*) {
    if (!OverlaysEnabled()) return;
    const u64 frame = CBase::GetGameFrame();
    char text[96];
    if (const _tagCAMERA_ENTRY* e = FindCamera(frame)) {
        // The index counts from 0, so one is added for display.
        std::snprintf(text, sizeof text, "Camera %d (of %d).\n", GetCameraIndex(frame) + 1, m_nCameras);
        DrawText(CPoint(kOverlayX, kOverlayY), text);
        std::snprintf(text, sizeof text, "<%s>", TypeName(e->type) ? TypeName(e->type) : "?");
        DrawText(CPoint(kOverlayX, kOverlayY + kNameDrop), text);
    } else {
        std::snprintf(text, sizeof text, "No Camera in replay data (frame %d).\n", static_cast<int>(frame));
        DrawText(CPoint(kOverlayX, kOverlayY), text);
    }
    // The time line: a tag at each cut within 319 frames either side of this one.
    for (const _tagCAMERA_ENTRY* p = m_pCameras; p; p = p->pNext) {
        // The unsigned difference wraps below zero and the cast restores its sign: a cut at 100
        // seen from frame 120 gives -20 and is drawn at x = 300.
        const s64 delta = static_cast<s64>(p->dwFrameBegin - frame);
        if (delta < -kTimelineReach || delta > kTimelineReach) continue;
        DrawText(CPoint(kTimelineCentre + static_cast<int>(delta), kTimelineY), "^"); // the tag: the debug font has no bar
    }
}

// The old list is dropped first, whatever the outcome. On refusal m_szRefusal holds the reason,
// and entries added before the bad one stay in the list.
BOOL CCameraList::ReadImage(const void* pData, u32 uSize) {
    Destroy();
    m_szRefusal[0] = 0;
    const u8* p = static_cast<const u8*>(pData);
    if (!p || uSize < sizeof(_tagREPLAYCAM_HEADER)) {
        std::snprintf(m_szRefusal, sizeof m_szRefusal, "the file is shorter than its 8-byte header");
        return 0;
    }
    const u32 version = U32At(p), count = U32At(p + 4);
    if (version != REPLAYCAM_VERSION) {
        std::snprintf(m_szRefusal, sizeof m_szRefusal, "version %u, not 1", static_cast<unsigned>(version));
        return 0;
    }
    u32 at = sizeof(_tagREPLAYCAM_HEADER);
    for (u32 i = 0; i < count; ++i, at += REPLAYCAM_ENTRY_BYTES) {
        // at starts at 8, no more than uSize, and grows by 100 only after that many bytes were
        // found, so the subtraction cannot wrap. An inflated count therefore ends in a refusal:
        // with 150 bytes and a count of 2, entry 1 has 42 bytes left.
        if (uSize - at < REPLAYCAM_ENTRY_BYTES) {
            std::snprintf(m_szRefusal, sizeof m_szRefusal, "entry %u of %u is cut short (%u of 100 bytes)", unsigned(i),
                          unsigned(count), unsigned(uSize - at));
            return 0;
        }
        const u8* r = p + at;
        if (U32At(r) != REPLAYCAM_MAGIC) {
            std::snprintf(m_szRefusal, sizeof m_szRefusal, "entry %u has no magic (0x%08X)", unsigned(i), unsigned(U32At(r)));
            return 0;
        }
        const s32 type = static_cast<s32>(U32At(r + 16));
        if (!TypeName(type)) {
            std::snprintf(m_szRefusal, sizeof m_szRefusal, "entry %u's type %d is not 0 to 3", unsigned(i), int(type));
            return 0;
        }
        _tagCAMERA_ENTRY* e = NewEntry();
        if (!e) {
            std::snprintf(m_szRefusal, sizeof m_szRefusal, "no memory for entry %u", unsigned(i));
            return 0;
        }
        // The 64-bit frame is stored as two halves, the low one first.
        e->dwFrameBegin = u64(U32At(r + 4)) | u64(U32At(r + 8)) << 32;
        e->iTarget = static_cast<s32>(U32At(r + 12));
        e->type = static_cast<CAMERA_TYPE>(type);
        e->vectPosition = MAv3(F32At(r + 20), F32At(r + 24), F32At(r + 28));
        // The 16 floats fill the matrix row by row: k = 5 is element [1][1], read from byte 56 of
        // the record.
        for (int k = 0; k < 16; ++k) e->matOrientation[k / 4][k % 4] = F32At(r + 36 + 4 * k);
        // Records need not be in order, since AddCamera sorts them; of two with the same frame the
        // later one wins.
        AddCamera(e);
    }
    return 1;
}

BOOL CCameraList::Read(const char* pszName) {
    CFile file;
    if (!pszName || !file.Open(pszName, CFILE_READ)) {
        Destroy();
        std::snprintf(m_szRefusal, sizeof m_szRefusal, "%s does not open", pszName ? pszName : "(no name)");
        return 0;
    }
    const unsigned length = file.GetLength();
    std::vector<u8> bytes(length);
    const unsigned got = length ? file.Read(bytes.data(), length) : 0;
    file.Close();
    // Passing the bytes actually read lets a short read show up as a cut-off entry, and an empty
    // file as a missing header.
    return ReadImage(bytes.data(), got);
}

BOOL CCameraList::Write(const char* pszName) {
    // The buffer is sized from m_nCameras but filled by walking the list, so the count must match
    // the list's length or the loop would run past the end. Three cameras make 308 bytes.
    std::vector<u8> bytes(8 + size_t(m_nCameras > 0 ? m_nCameras : 0) * REPLAYCAM_ENTRY_BYTES);
    PutU32(bytes.data(), REPLAYCAM_VERSION);
    PutU32(bytes.data() + 4, static_cast<u32>(m_nCameras));
    u8* r = bytes.data() + 8;
    for (const _tagCAMERA_ENTRY* e = m_pCameras; e; e = e->pNext, r += REPLAYCAM_ENTRY_BYTES) {
        PutU32(r, REPLAYCAM_MAGIC);
        PutU32(r + 4, static_cast<u32>(e->dwFrameBegin));
        PutU32(r + 8, static_cast<u32>(e->dwFrameBegin >> 32));
        PutU32(r + 12, static_cast<u32>(e->iTarget));
        PutU32(r + 16, static_cast<u32>(e->type));
        PutF32(r + 20, e->vectPosition[0]);
        PutF32(r + 24, e->vectPosition[1]);
        PutF32(r + 28, e->vectPosition[2]);
        // Fills the 4 bytes between position and matrix, which ReadImage skips.
        PutF32(r + 32, 0.0f);
        for (int k = 0; k < 16; ++k) PutF32(r + 36 + 4 * k, e->matOrientation[k / 4][k % 4]);
    }
    CFile file;
    if (!pszName || !file.Open(pszName, CFILE_WRITE)) return 0;
    const unsigned put = file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    file.Close();
    // A partial write counts as failure.
    return put == bytes.size();
}
