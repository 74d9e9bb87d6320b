/*
 * Runs a grab as a small state machine that the caller advances by calling GrabScreen repeatedly
 * until it returns TRUE. The first call allocates the buffers and copies one field, later calls
 * wait for a frame of the other parity, and the last one writes the file and frees the buffers.
 * gs_iGrabFrame holds the step between calls, and s_uFirstParity remembers which field is already
 * there.
 */
#include "Renderer/ScreenGrab.h"

#include <cstdio>
#include <cstring>

#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "System/File.h"
#include "System/Heap/Heap.h"

int gs_iGrabFrame = 0;
int iGrabCount = 0;

namespace {

char* s_pFieldA = nullptr; // the odd-parity field
char* s_pFieldB = nullptr; // the even-parity field
u8* s_pLine = nullptr;
u32 s_uFirstParity = 0;

constexpr unsigned kRowBytes = GRAB_WIDTH * 3 + 2; // 1,916: 638 pixels and two bytes of padding
constexpr unsigned kImageBytes = kRowBytes * GRAB_HEIGHT;
constexpr unsigned kHeaderBytes = 54;

void Put16(u8* p, u16 v) { std::memcpy(p, &v, 2); }
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

char* FieldFor(u32 parity) { return (parity & 1) ? s_pFieldA : s_pFieldB; }

void WriteRow(CFile& file, const char* field, int row) {
    // A field line is 640 pixels wide in memory although only 638 are written, so the stride
    // differs from GRAB_WIDTH.
    const u8* src = reinterpret_cast<const u8*>(field) + row * 640 * 4;
    for (unsigned x = 0; x < GRAB_WIDTH; ++x) {
        // BMP stores blue, green, red, so the first and third bytes of each pixel change places.
        s_pLine[3 * x + 0] = src[4 * x + 2];
        s_pLine[3 * x + 1] = src[4 * x + 1];
        s_pLine[3 * x + 2] = src[4 * x + 0];
    }
    s_pLine[3 * GRAB_WIDTH] = s_pLine[3 * GRAB_WIDTH + 1] = 0;
    file.Write(s_pLine, kRowBytes);
}

} // namespace

BOOL AllocGrabBuffer() {
    ReleaseGrabBuffer();
    s_pFieldA = static_cast<char*>(HeapAllocate(GRAB_FIELD_BYTES, 16));
    s_pFieldB = static_cast<char*>(HeapAllocate(GRAB_FIELD_BYTES, 16));
    s_pLine = static_cast<u8*>(HeapAllocate(GRAB_LINE_BYTES, 16));
    if (s_pFieldA && s_pFieldB && s_pLine) return TRUE;
    // A partial success is undone, so the buffers exist all together or not at all.
    ReleaseGrabBuffer();
    return FALSE;
}

void ReleaseGrabBuffer() {
    HeapFree(s_pFieldA);
    HeapFree(s_pFieldB);
    HeapFree(s_pLine);
    s_pFieldA = s_pFieldB = nullptr;
    s_pLine = nullptr;
}

void WriteBMPHeader(CFile& file) {
    u8 h[kHeaderBytes] = {'B', 'M'};
    Put32(h + 2, kHeaderBytes + kImageBytes);
    Put32(h + 10, kHeaderBytes);
    Put32(h + 14, 40);
    Put32(h + 18, GRAB_WIDTH);
    // A positive height means the rows run from bottom to top, which is why GrabScreen counts its
    // rows downwards.
    Put32(h + 22, GRAB_HEIGHT);
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, kImageBytes);
    file.Write(h, kHeaderBytes);
}

BOOL GrabFrame(int step) {
    u32 parity = frameCount_renderer_g & 1;
    if (step == 0) {
        if (char* dest = FieldFor(parity)) grabFrameBuffer(dest);
        s_uFirstParity = parity;
        return FALSE;
    }
    // Steps 1 to 4 may wait for the other parity; step 5 copies whatever field is current, so the
    // grab cannot wait forever.
    if (step <= 4 && parity == s_uFirstParity) {
        skipField_renderer();
        return FALSE;
    }
    if (char* dest = FieldFor(s_uFirstParity ^ 1)) grabFrameBuffer(dest);
    return TRUE;
}

BOOL GrabScreen() {
    if (gs_iGrabFrame == 0) {
        // Without its buffers the grab stays idle and copies nothing; the caller may try again.
        if (!AllocGrabBuffer()) return FALSE;
        GrabFrame(0);
        gs_iGrabFrame = 1;
        return FALSE;
    }
    if (!GrabFrame(gs_iGrabFrame)) {
        ++gs_iGrabFrame;
        return FALSE;
    }
    gs_iGrabFrame = 0;
    char szName[32];
    std::snprintf(szName, sizeof szName, "screens\\scrn%04d.bmp", iGrabCount++);
    CFile file;
    if (s_pFieldA && file.Open(szName, CFILE_WRITE)) {
        std::memset(s_pLine, 0, GRAB_LINE_BYTES);
        unsigned uStart = file.GetPosition();
        WriteBMPHeader(file);
        // 255 rows from each of two fields give the 510 lines of GRAB_HEIGHT; row 0 of both is
        // left out. The odd field goes first because its line lies below the even one.
        for (int row = 255; row >= 1; --row) {
            WriteRow(file, s_pFieldA, row);
            WriteRow(file, s_pFieldB, row);
        }
        file.MoveTo(uStart);
        WriteBMPHeader(file);
        file.Close();
    }
    ReleaseGrabBuffer();
    // TRUE means the grab has ended, also when the file could not be opened.
    return TRUE;
}
