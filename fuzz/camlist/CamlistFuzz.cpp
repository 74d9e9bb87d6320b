// A replay's camera list: the reader on the input's exact-size buffer, then finding the entry in
// force, its index and drawing the overlay at frames across the list and beyond it, and adding
// and deleting entries in the list that was read.
#include <cstddef>
#include <cstdint>

#include "Actors/CameraList.h"
#include "Loaders.h"
#include "Mission/Base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (kvcheck::GameReady(), true);
    (void)ready;
    if (size > (1u << 16)) return 0;
    CCameraList list;
    list.ReadImage(data, static_cast<u32>(size));
    u64 last = 0;
    for (const _tagCAMERA_ENTRY* e = list.m_pCameras; e; e = e->pNext) last = e->dwFrameBegin;
    volatile int sum = 0;
    for (u64 frame : {u64{0}, last / 2, last, last + 1, last + 400, ~u64{0}}) {
        sum = sum + list.GetCameraIndex(frame) + (list.FindCamera(frame) ? 1 : 0);
        CBase::m_uGameFrame = static_cast<u32>(frame);
        list.OnRender2D(nullptr);
    }
    list.DeleteEntry(last / 2);
    list.CreateCamera(CAMERA_CHASE, last); // no system camera: nothing
    list.Destroy();
    return 0;
}
