// Placeholder picture side: every picture block is taken as one picture and "shown" by waiting
// for the vertical blank, so a movie keeps its length and its sound while no picture is drawn.
#include "xavstr/ee/XAVStrPictures.h"

#include "System/Heap/Heap.h"
#include "hw/clock.h"

namespace {

struct PlaceholderDisplay {
    int iMaxHeight;
};
struct PlaceholderDecoder {
    int iQueued;
};

PlaceholderDisplay* AsDisplay(GSDisp* p) { return reinterpret_cast<PlaceholderDisplay*>(p); }
PlaceholderDecoder* AsDecoder(IPUDecoder* p) { return reinterpret_cast<PlaceholderDecoder*>(p); }

void WaitVBlank(GSDisp*) {
    const uint64_t uStart = hw::VBlankCount();
    hw::RetryGuard guard("waiting for the vertical blank");
    while (hw::VBlankCount() == uStart) {
        hw::Idle();
        if (hw::VBlankCount() == uStart) guard.Failed();
    }
}

GSDisp* NewDisplay(int iMode) {
    auto* p = static_cast<PlaceholderDisplay*>(HeapAllocate(sizeof(PlaceholderDisplay), 16, __LINE__, "GSDisp"));
    if (p) p->iMaxHeight = iMode == 3 ? 512 : 448;
    return reinterpret_cast<GSDisp*>(p);
}
void DeleteDisplay(GSDisp* p) { HeapFree(p, __LINE__, "GSDisp"); }
int MaxHeight(GSDisp* p) { return p ? AsDisplay(p)->iMaxHeight : 448; }
void NoName(GSDisp*, const char*) {}
void Init(GSDisp*, const char*, sceIpuRGB32*, int, int) {}
void NoArgs(GSDisp*) {}
void Display(GSDisp* p, bool, int) { WaitVBlank(p); }
void SetVramAddr(GSDisp*, unsigned int) {}
void FrameSkip(GSDisp*, int) {}
void UpdateSubtitles(GSDisp*, CGSWrapper*) {}

IPUDecoder* NewDecoder(int, int) {
    auto* p = static_cast<PlaceholderDecoder*>(HeapAllocate(sizeof(PlaceholderDecoder), 16, __LINE__, "IPUDecoder"));
    if (p) p->iQueued = 0;
    return reinterpret_cast<IPUDecoder*>(p);
}
void DeleteDecoder(IPUDecoder* p) { HeapFree(p, __LINE__, "IPUDecoder"); }
bool Input(IPUDecoder* p, char*, int, int iFrames) {
    AsDecoder(p)->iQueued += iFrames;
    return true;
}
int Queued(IPUDecoder* p) { return AsDecoder(p)->iQueued; }
bool Decode(IPUDecoder* p, GSDisp*, sceIpuRGB32*) {
    if (AsDecoder(p)->iQueued <= 0) return false;
    --AsDecoder(p)->iQueued;
    return true;
}

const XAVStrPictures kPlaceholder = {
    &NewDisplay, &DeleteDisplay, &MaxHeight,  &NoName,  &Init,          &NoArgs,     &NoArgs,  &Display, &WaitVBlank,
    &SetVramAddr, &FrameSkip,    &UpdateSubtitles, &NewDecoder, &DeleteDecoder, &Input, &Queued, &Decode,
};

const XAVStrPictures* g_pPictures = &kPlaceholder;

} // namespace

const XAVStrPictures& XAVStrPlaceholderPictures() { return kPlaceholder; }
const XAVStrPictures& XAVStrGetPictures() { return *g_pPictures; }

const XAVStrPictures* XAVStrSetPictures(const XAVStrPictures* pTable) {
    const XAVStrPictures* pOld = g_pPictures;
    g_pPictures = pTable ? pTable : &kPlaceholder;
    return pOld;
}
