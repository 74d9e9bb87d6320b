// Which triggers each toy type has in play: a gate across a ramp's lip or through the hoop, a fuse
// on a pyrotechnic toy, or a loop's two halves with a replay camera standing over the loop.
#include "Game/Arena/ArenaReplayCameras.h"
#include "Game/Arena/ArenaTriggerPlanes.h"
#include "Game/Arena/ArenaTriggerVolumes.h"
#include "Game/Arena/ArenaUtils.h"
#include "Game/CameraManager.h"
#include "system/MathsFunctions.h"

namespace {

// The arguments of addTriggerToWorld that depend on the toy, in the order of that call.
struct SPlaneRow {
    bool bReverse;
    float distance, radius, yLow, yHigh;
    SATDtriggerDirection direction;
    SATAtriggerAction action;
};
// The offset is added to the toy's position without being turned by its heading. That works
// because every row has x and z at 0, and any shift along the ground goes into distance instead.
struct SPyroRow {
    MAv3 offset, dims;
    float distance;
};
// headingOffset is a fraction of a full turn, like the heading it is subtracted from.
struct SLoopRow {
    float radius, headingOffset, height;
    unsigned idBase;
    float cameraHeight, cameraRadius, centreRaise;
};

// On false, *p is left unwritten and must not be read. The ramp gates are 1.0 high. The hoop's is
// 8.57 - 4.377 = 4.193 high, twice its radius, and works in both directions.
bool PlaneOf(SAETGtoyGroupTypeId type, SPlaneRow* p) {
    switch (type) {
    case SA_ETG_Ramp_Low: *p = {false, 0.0f, 2.5f, 0.425f, 1.425f, SATDoneWay, SATArampSmall}; return true;
    case SA_ETG_Ramp_Low_Landing: *p = {true, -10.0f, 2.5f, 2.3f, 3.3f, SATDoneWay, SATArampSmall}; return true;
    case SA_ETG_Ramp_Medium: *p = {false, 0.0f, 2.5f, 0.785f, 1.785f, SATDoneWay, SATAramp}; return true;
    case SA_ETG_Ramp_Medium_Landing: *p = {true, -10.0f, 2.5f, 4.3f, 5.3f, SATDoneWay, SATAramp}; return true;
    case SA_ETG_Ramp_High: *p = {false, 0.0f, 2.5f, 1.631f, 2.631f, SATDoneWay, SATAramp}; return true;
    case SA_ETG_Hoop: *p = {false, 0.0f, 2.0965f, 4.377f, 8.57f, SATDbothWays, SATAthroughHoop}; return true;
    default: return false;
    }
}

bool PyroOf(SAETGtoyGroupTypeId type, SPyroRow* p) {
    const MAv3 ramp(2.5f, 0.5f, 0.2f);
    switch (type) {
    case SA_ETG_Ramp_Low_With_Pyro: *p = {MAv3(0.0f, 1.739f, 0.0f), ramp, 12.1f}; return true;
    case SA_ETG_Ramp_Medium_With_Pyro: *p = {MAv3(0.0f, 3.419f, 0.0f), ramp, 12.1f}; return true;
    case SA_ETG_Flatbed_Truck_With_Pyro: *p = {MAv3(0.0f, 2.615f, 0.0f), MAv3(1.0f, 1.0f, 1.0f), -1.465f}; return true;
    case SA_ETG_Ramp_High_With_Pyro: *p = {MAv3(0.0f, 7.284f, 0.0f), ramp, 12.1f}; return true;
    case SA_ETG_Ground_Pyro: *p = {MAv3(0.0f, 1.0f, 0.0f), MAv3(1.0f, 2.0f, 1.0f), 0.0f}; return true;
    case SA_ETG_Ramp_Vertical_With_Pyro: *p = {MAv3(0.0f, 12.0f, 0.0f), MAv3(2.5f, 0.5f, 1.0f), 11.0f}; return true;
    case SA_ETG_Cannon_Jump: *p = {MAv3(0.0f, 8.5f, 0.0f), MAv3(0.75f, 0.75f, 0.75f), 9.0f}; return true;
    default: return false;
    }
}

// The id bases differ in bit 16, so a small loop and a big one cannot get the same id.
bool LoopOf(SAETGtoyGroupTypeId type, SLoopRow* p) {
    switch (type) {
    case SA_ETG_Loop_Small: *p = {9.35f, 0.02889f, 9.549f, 0u, 10.0f, 22.0f, 0.0f}; return true;
    case SA_ETG_Loop_Big: *p = {18.95f, 0.001238f, 19.249f, 0x10000u, 15.0f, 25.0f, 19.249f}; return true;
    default: return false;
    }
}

void AddLoop(const SLoopRow& row, const MAv3& pos, float orientY, SAETGtoyGroupTypeId type) {
    float o = orientY - row.headingOffset;
    // Keeps the heading from going negative: a small loop at heading 0 gives -0.02889, which
    // becomes 0.97111.
    if (o < 0.0f) o += 1.0f;
    // The low 15 bits are drawn at random, leaving bit 15 free to mark the second half. A draw of
    // 0.5 gives 16000, or 0x3E80, so a big loop gets 0x13E80 and 0x1BE80.
    const unsigned id = (static_cast<unsigned>(static_cast<int>(maRand() * 32000.0f)) & 0x7FFFu) | row.idBase;
    float x = 0.0f, z = 0.0f;
    saGetXandZfromOrientY(&x, &z, row.radius, o);
    const MAv3 dims(4.0f, 0.5f, 0.5f);
    if (g_pArenaTriggerVolumes) {
        // The two boxes lie opposite each other about the toy's position, at the same height, with
        // x and z negated between them.
        g_pArenaTriggerVolumes->addVolumeBox(pos + MAv3(-x, row.height, z), dims, orientY, 0.0f,
                                             ETriggerVolEffect_loopTheLoop, id, type);
        g_pArenaTriggerVolumes->addVolumeBox(pos + MAv3(x, row.height, -z), dims, orientY, 0.0f,
                                             ETriggerVolEffect_loopTheLoop, id | 0x8000u, type);
    }
    if (g_pArenaReplayCameras) {
        SSetCamParams cam;
        cam.cameraType = ECamId_Dolly;
        cam.bitFlags = SA_SETCAM_POSITION;
        cam.cameraPos = pos + MAv3(0.0f, row.cameraHeight, 0.0f);
        // The big loop's camera radius is centred 19.249 up, level with its trigger boxes, while
        // the small loop's is centred at the toy's position.
        g_pArenaReplayCameras->addRadiusCam(cam, pos + MAv3(0.0f, row.centreRaise, 0.0f), row.cameraRadius);
    }
}

} // namespace

// No type is in more than one table, so the order of the tests does not matter. A type in none of
// them, such as a crate, adds nothing.
void addToyGroupTrigger(SAETGtoyGroupTypeId type, MAv3 pos, float orientY) {
    SPlaneRow plane;
    SPyroRow pyro;
    SLoopRow loop;
    if (PlaneOf(type, &plane)) {
        addTriggerToWorld(pos, orientY, plane.bReverse, plane.distance, plane.radius, plane.yLow, plane.yHigh,
                          plane.direction, plane.action);
    } else if (PyroOf(type, &pyro)) {
        // Without the volumes object the fuse is left out, as are the boxes of a loop.
        if (g_pArenaTriggerVolumes)
            g_pArenaTriggerVolumes->addVolumeBox(pos + pyro.offset, pyro.dims, orientY, pyro.distance,
                                                 ETriggerVolEffect_pyro, 0, type);
    } else if (LoopOf(type, &loop)) {
        AddLoop(loop, pos, orientY, type);
    }
}
