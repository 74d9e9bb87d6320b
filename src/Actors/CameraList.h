// CCameraList: a replay's time line of camera cuts. Each entry says from which game frame on
// which kind of camera looks from where; at a frame the list finds the entry in force, makes its
// camera the system's camera at the entry's pose, draws an overlay naming it with the cuts near
// the frame, and reads and writes itself as a file: {u32 version 1, u32 count}, then per entry
// 100 bytes {u32 0x0FFEEFF0, u64 first frame (unaligned), i32 target, i32 type 0..3,
// f32[4] position, f32[16] orientation}, little-endian.
#pragma once

#include "system/ClassInfo.h"
#include "system/Maths.h"
#include "system/Types.h"

class CBasicRenderer;

enum CAMERA_TYPE : s32 { CAMERA_STATIC = 0, CAMERA_WATCH = 1, CAMERA_WATCHZOOM = 2, CAMERA_CHASE = 3, CAMERA_TYPES = 4 };

struct _tagCAMERA_ENTRY {
    MAm4 matOrientation;
    MAv3 vectPosition;
    u64 dwFrameBegin; // the game frame from which the entry is in force
    s32 iTarget;
    CAMERA_TYPE type;
    _tagCAMERA_ENTRY* pNext;
    _tagCAMERA_ENTRY* pPrevious;
};

struct _tagREPLAYCAM_HEADER {
    u32 uiVersion;
    u32 uiCameras;
};

enum : u32 { REPLAYCAM_VERSION = 1, REPLAYCAM_MAGIC = 0x0FFEEFF0u, REPLAYCAM_ENTRY_BYTES = 100 };

class CCameraList {
public:
    CCameraList() = default;
    ~CCameraList() { Destroy(); }
    CCameraList(const CCameraList&) = delete;
    CCameraList& operator=(const CCameraList&) = delete;

    void Initialize() {}
    void Shutdown() {}

    // The entry in force at the frame: the last whose first frame is not after it; 0 for none.
    _tagCAMERA_ENTRY* FindCamera(u64 frame) const;
    // How many entries start at or before the frame, less one (-1 for none).
    int GetCameraIndex(u64 frame) const;
    // Links the entry in by its first frame; an entry starting on the same frame as one listed
    // takes its place, and the one replaced is freed. Always true.
    BOOL AddCamera(_tagCAMERA_ENTRY* pEntry);
    // An entry of the type from the system camera's pose, starting at the frame.
    void CreateCamera(CAMERA_TYPE type, u64 frame);
    void DeleteEntry(_tagCAMERA_ENTRY* pEntry);
    void DeleteEntry(u64 frame);
    void DeleteHead();
    void Destroy();

    // The camera of the current game frame, made the system's camera.
    void OnUpdate();
    void CreateCurrentCamera(u64 frame);
    void OnRender2D(CBasicRenderer* pRenderer);

    BOOL Read(const char* pszName);
    BOOL Write(const char* pszName);
    // The list from a file's bytes (the list is cleared first). False, with the reason, when the
    // header or an entry is refused; the entries read before it stay.
    BOOL ReadImage(const void* pData, u32 uSize);
    const char* GetReadRefusal() const { return m_szRefusal; }

    static const char* TypeName(s32 type);  // 0 outside 0..3
    static const char* TypeClass(s32 type); // 0 outside 0..3

    // Play follows the list and draws its overlay (a developer switch).
    static bool m_bFollowInPlay;

    s32 m_nCameras = 0;
    BOOL m_bCameraValid = 0;
    _tagCAMERA_ENTRY* m_pCameras = nullptr;
    // The kind of the camera the list has in view (kNoCameraType for the velocity camera between
    // cuts): a cut to the same kind keeps that camera and moves it to the cut's pose.
    s32 m_iCurrentCameraType = 0;
    static constexpr s32 kNoCameraType = -1;

    // The entry in force when the list last looked, and the camera the list made: a camera is
    // made only at a cut to another kind, and only the list's own camera is ever deleted.
    const _tagCAMERA_ENTRY* m_pCurrentEntry = nullptr;
    bool m_bHaveCurrent = false;
    HOBJECT m_hOwnCamera = nullptr;

private:
    char m_szRefusal[96] = {};
};

CCameraList* GetCameraList();
