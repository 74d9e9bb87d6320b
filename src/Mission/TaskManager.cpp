/*
 * Keeps one task in a single slot and draws it according to its status. Adding a task overwrites
 * the slot and hands out a new id; callers must present that id to change or query the status, and
 * an id that no longer matches reads as TSTATUS_DELETE. The update ages the task and frees the
 * slot, while the drawing functions advance the two global animation counters that a status change
 * sets back to zero.
 */
#include "Mission/TaskManager.h"

#include "Mission/HudDraw.h"
#include "Mission/Mission.h"
#include "Renderer/MaterialGroup.h"
#include "System/OverlayTexture.h"

int gs_iTaskWidth = 42, gs_iTaskHeight = 64;
int gs_iTrailPos = 0, gs_iFailedFade = 0;

namespace {
constexpr int kFlyOffStep = 24, kFlyOffFade = 5;
constexpr int kTrailSprites = 12, kTrailSpacing = 6, kTrailFade = 12;

// Stops at 0, where a plain u8 subtraction would wrap: 80 less 85 would come out as 251, nearly
// full alpha.
u8 Lowered(u8 a, int iBy) { return static_cast<u8>(a > iBy ? a - iBy : 0); }
} // namespace

CTaskManager::CTaskManager() : m_uIdent(0), m_uTimeOut(TIME_OUT), m_TaskIcons{} {}

void CTaskManager::Reset() {
    m_uIdent = 0;
    m_TaskIcons[0] = {};
}

u32 CTaskManager::AddTaskIcon(const _tagIMAGEITEM& icon, BOOL bMirror, BOOL bFlip, BOOL bDisplay) {
    _tagMANAGED_TASK& t = m_TaskIcons[0];
    t.bFlip = bFlip != 0;
    t.bMirror = bMirror != 0;
    t.bDisplay = bDisplay != 0;
    t.icon = icon;
    // Incremented before use, so the first id after a reset is 1 and 0 stays free to mean no task.
    t.uIdent = ++m_uIdent;
    t.status = TSTATUS_NORMAL;
    t.uTimer = 0;
    if (CMission* pMission = CMission::GetInstance()) pMission->GetScoreBar()->PrepareScore(static_cast<int>(t.uIdent));
    return t.uIdent;
}

BOOL CTaskManager::SetTaskStatus(int iID, int iStatus) {
    _tagMANAGED_TASK& t = m_TaskIcons[0];
    if (iID == 0 || static_cast<u32>(iID) != t.uIdent) return 0;
    // Repeating a status succeeds but leaves the timer and animation running, so a second success
    // message does not restart the fly-off.
    if (t.status == iStatus) return 1;
    if (iStatus == TSTATUS_SUCCESS) gs_iTrailPos = 0;
    if (iStatus == TSTATUS_FAILED) gs_iFailedFade = 0;
    t.status = iStatus;
    t.uTimer = 0;
    return 1;
}

int CTaskManager::GetTaskStatus(int iID) const {
    const _tagMANAGED_TASK& t = m_TaskIcons[0];
    return iID != 0 && static_cast<u32>(iID) == t.uIdent ? t.status : TSTATUS_DELETE;
}

void CTaskManager::OnUpdate() {
    _tagMANAGED_TASK& t = m_TaskIcons[0];
    if (t.uIdent == 0) return;
    ++t.uTimer;
    // Only finished tasks age out; a normal one stays until its status changes or it is replaced.
    // The timer restarts at each status change, so the slot is freed on update 151 after it.
    if ((t.status == TSTATUS_SUCCESS || t.status == TSTATUS_FAILED) && t.uTimer > m_uTimeOut)
        t.status = TSTATUS_DELETE;
    if (t.status == TSTATUS_DELETE) {
        // Clearing the id is what tells the owner: GetTaskStatus no longer finds a match and
        // returns TSTATUS_DELETE, although the slot itself goes back to normal.
        t.uIdent = 0;
        t.uTimer = 0;
        t.status = TSTATUS_NORMAL;
    }
}

void CTaskManager::OnRender2D() {
    CMission* pMission = CMission::GetInstance();
    const _tagMANAGED_TASK& t = m_TaskIcons[0];
    if ((pMission && pMission->IsFlyBy()) || !OverlaysEnabled() || t.uIdent == 0) return;
    switch (t.status) {
    case TSTATUS_NORMAL:
        // Timers 0 to 5 show the icon and 6 to 11 hide it, and so on up to frame 99; from 100 it
        // stays on.
        if (t.uTimer >= BLINK_FRAMES || t.uTimer % BLINK_PERIOD < BLINK_SHOWN)
            DrawTaskIcon(TASK_ICON_XBASE, TASK_ICON_YBASE, t);
        break;
    case TSTATUS_SUCCESS: DrawSuccessTaskIcon(TASK_ICON_XBASE, TASK_ICON_YBASE, t); break;
    case TSTATUS_FAILED: DrawTaskIcon(TASK_ICON_XBASE, TASK_ICON_YBASE, t); break;
    default: break;
    }
}

RGBA CTaskManager::GetStatusColor(int iStatus) {
    switch (iStatus) {
    case TSTATUS_FAILED: return {128, 0, 0, 128};
    case TSTATUS_NORMAL: return {112, 112, 0, 112};
    case TSTATUS_SUCCESS: return {0, 80, 0, 80};
    default: return {0, 0, 0, 0};
    }
}

RGBA CTaskManager::GetFadeStatusColor(int iStatus) {
    RGBA c = GetStatusColor(iStatus);
    if (iStatus == TSTATUS_FAILED) {
        // The first call after a failure gives 128, the next 127, and from call 129 on it stays 0.
        // Time does not matter, only the number of calls.
        const int a = 128 - gs_iFailedFade;
        c.alpha = static_cast<u8>(a > 0 ? a : 0);
        ++gs_iFailedFade;
    }
    return c;
}

void CTaskManager::DrawIcon(int x, int y, int w, int h, const _tagMANAGED_TASK& task, RGBA colour) {
    if (!task.bDisplay) return;
    Material* pMaterial = GetMaterial(static_cast<MATERIAL_GROUP>(task.icon.group), static_cast<int>(task.icon.uIdent));
    if (!pMaterial) return;
    // The half-texel inset keeps the corners on the centres of the outer texels of a 64-texel
    // picture. Swapping the ends mirrors or flips it.
    const float u0 = task.bMirror ? 63.5f : 0.5f, u1 = task.bMirror ? 0.5f : 63.5f;
    const float v0 = task.bFlip ? 0.5f : 63.5f, v1 = task.bFlip ? 63.5f : 0.5f;
    huddraw::SendSprite(pMaterial, colour, x, y, x + w, y + h, u0, v0, u1, v1);
}

void CTaskManager::DrawTaskIcon(int x, int y, const _tagMANAGED_TASK& task) {
    DrawTaskIcon(x, y, gs_iTaskWidth, gs_iTaskHeight, task);
}

void CTaskManager::DrawTaskIcon(int x, int y, int w, int h, const _tagMANAGED_TASK& task) {
    DrawIcon(x, y, w, h, task, GetFadeStatusColor(task.status));
}

void CTaskManager::DrawSuccessTaskIcon(int x, int y, const _tagMANAGED_TASK& task) {
    // Advanced before drawing, so the first frame is already one step along: x is 485 - 24 = 461
    // and alpha 80 - 5 = 75. After 16 frames alpha reaches 0.
    ++gs_iTrailPos;
    RGBA c = GetFadeStatusColor(task.status);
    c.alpha = Lowered(c.alpha, kFlyOffFade * gs_iTrailPos);
    const int x0 = x - kFlyOffStep * gs_iTrailPos;
    DrawIcon(x0, y, gs_iTaskWidth, gs_iTaskHeight, task, c);
    for (int k = 0; k < kTrailSprites; ++k) {
        RGBA trail = c;
        trail.alpha = Lowered(c.alpha, kTrailFade * k);
        // The icon moves left, so the copies trail to its right, 6 pixels apart and 12 alpha
        // fainter each. At alpha 75 the copy with k = 6 has 3 left and later ones are invisible.
        DrawIcon(x0 + kTrailSpacing * (k + 1), y, gs_iTaskWidth, gs_iTaskHeight, task, trail);
    }
}
