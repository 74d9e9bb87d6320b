// The game's picture side: the movie display (GSDisp) and the picture decoder (IPUDecoder).
#include "xavstr/ee/XAVStrPictures.h"

#include "xavstr/ee/GSDisp.h"
#include "xavstr/ee/IPUDecoder.h"

namespace {

// Wraps the movie display's and the picture decoder's methods in plain functions, so that they can
// be reached through a table of function pointers. The game's table is constant; a single pointer
// selects the table in use and starts out at the game's. Wrappers that work on an existing object
// accept null and then do nothing, or return a neutral result such as 0, false or a height of 448.
GSDisp* NewDisplay(int iMode) { return new GSDisp(iMode); }
void DeleteDisplay(GSDisp* p) { delete p; }
int MaxHeight(GSDisp* p) { return p ? p->MAX_HEIGHT : 448; }
void LoadSubtitles(GSDisp* p, const char* pszFile) {
    if (p) p->loadSubtitles(pszFile);
}
void Init(GSDisp* p, const char* pszFile, sceIpuRGB32* pMb, int iWidth, int iHeight) {
    if (p) p->init(pszFile, pMb, iWidth, iHeight);
}
void End(GSDisp* p) {
    if (p) p->end();
}
void Cls(GSDisp* p) {
    if (p) p->cls();
}
void Display(GSDisp* p, bool bWait, int iFrames) {
    if (p) p->display(bWait, iFrames);
}
void VSync(GSDisp* p) {
    if (p) p->vsync();
}
void SetVramAddr(GSDisp* p, unsigned int uAddr) {
    if (p) p->set_vram_addr(uAddr);
}
void FrameSkip(GSDisp* p, int n) {
    if (p) p->frameSkip(n);
}
void UpdateSubtitles(GSDisp* p, CGSWrapper* r) {
    if (p) p->updateSubtitles(r);
}

IPUDecoder* NewDecoder(int iWidth, int iHeight) { return new IPUDecoder(iWidth, iHeight); }
void DeleteDecoder(IPUDecoder* p) { delete p; }
bool Input(IPUDecoder* p, char* pData, int iSize, int iFrames) { return p && p->input(pData, iSize, iFrames); }
int Queued(IPUDecoder* p) { return p ? p->queued_frames : 0; }
bool Decode(IPUDecoder* p, GSDisp* pDisplay, sceIpuRGB32* pMb) { return p && pDisplay && p->decode(pDisplay, pMb); }

// Filled by position, so the order must follow the struct's fields. End, Cls and VSync share one
// signature: swapping them would still compile.
const XAVStrPictures kGame = {
    &NewDisplay, &DeleteDisplay, &MaxHeight, &LoadSubtitles, &Init,   &End,    &Cls,   &Display, &VSync,
    &SetVramAddr, &FrameSkip,    &UpdateSubtitles, &NewDecoder, &DeleteDecoder, &Input, &Queued, &Decode,
};

const XAVStrPictures* g_pPictures = &kGame;

} // namespace

const XAVStrPictures& XAVStrGamePictures() { return kGame; }
const XAVStrPictures& XAVStrGetPictures() { return *g_pPictures; }

const XAVStrPictures* XAVStrSetPictures(const XAVStrPictures* pTable) {
    const XAVStrPictures* pOld = g_pPictures;
    // Only the pointer is kept, so an installed table must outlive its use. Null falls back to
    // kGame, which keeps XAVStrGetPictures' dereference valid.
    g_pPictures = pTable ? pTable : &kGame;
    return pOld;
}
