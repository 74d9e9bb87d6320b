// CTaskManager: the on-screen icon of the current task. It blinks when first shown, flies off
// green with a trail on success, fades red on failure, and is removed 150 frames after either.
// The mission owns it; task actors add tasks and the mission's notifications set their status.
#pragma once

#include "Mission/PropStreamIn.h" // _tagIMAGEITEM
#include "Renderer/Substance.h"
#include "system/Types.h"

enum TASK_STATUS { TSTATUS_FAILED = -1, TSTATUS_NORMAL = 0, TSTATUS_SUCCESS = 1, TSTATUS_DELETE = 2 };

struct _tagMANAGED_TASK {
    bool bFlip;
    bool bMirror;
    bool bDisplay;
    u32 uIdent; // 0: no task
    u32 uTimer; // frames since the last status change
    int status; // a TASK_STATUS
    _tagIMAGEITEM icon;
};

constexpr int TASK_ICON_XBASE = 485, TASK_ICON_YBASE = 70;
extern int gs_iTaskWidth, gs_iTaskHeight;
// Frames of the success fly-off and steps of the failure fade, shared by every drawer.
extern int gs_iTrailPos, gs_iFailedFade;

class CTaskManager {
public:
    enum : u32 { TIME_OUT = 150, BLINK_FRAMES = 100, BLINK_PERIOD = 12, BLINK_SHOWN = 6 };

    CTaskManager();
    void Reset();
    u32 AddTaskIcon(const _tagIMAGEITEM& icon, BOOL bMirror, BOOL bFlip, BOOL bDisplay);
    BOOL SetTaskStatus(int iID, int iStatus);
    int GetTaskStatus(int iID) const;
    void OnUpdate();
    void OnRender2D();
    void OnRender3D() {}

    static RGBA GetStatusColor(int iStatus);
    // The status colour; a failed task's alpha falls by one on every call.
    static RGBA GetFadeStatusColor(int iStatus);
    static void DrawTaskIcon(int x, int y, const _tagMANAGED_TASK& task);
    static void DrawTaskIcon(int x, int y, int w, int h, const _tagMANAGED_TASK& task);
    static void DrawSuccessTaskIcon(int x, int y, const _tagMANAGED_TASK& task);

    u32 m_uIdent;
    u32 m_uTimeOut;
    _tagMANAGED_TASK m_TaskIcons[1];

private:
    static void DrawIcon(int x, int y, int w, int h, const _tagMANAGED_TASK& task, RGBA colour);
};
