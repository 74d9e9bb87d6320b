// The graphics synthesizer of the virtual console: drawing registers, the 4 MiB local memory in
// the console's swizzled layouts, host <-> local transfers, the primitives with texturing and the
// per-pixel pipeline, and the display circuit. Everything is synchronous as the game sees it: a
// primitive is drawn when its last vertex arrives (or queued for the drawing threads, which
// whatever touches local memory waits for), so FINISH is reported at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hw::gs {

// Drawing register addresses (as written by A+D or REGLIST).
enum Reg : uint32_t {
    PRIM = 0x00, RGBAQ = 0x01, ST = 0x02, UV = 0x03, XYZF2 = 0x04, XYZ2 = 0x05,
    TEX0_1 = 0x06, TEX0_2 = 0x07, CLAMP_1 = 0x08, CLAMP_2 = 0x09, FOG = 0x0A,
    XYZF3 = 0x0C, XYZ3 = 0x0D,
    TEX1_1 = 0x14, TEX1_2 = 0x15, TEX2_1 = 0x16, TEX2_2 = 0x17,
    XYOFFSET_1 = 0x18, XYOFFSET_2 = 0x19, PRMODECONT = 0x1A, PRMODE = 0x1B, TEXCLUT = 0x1C,
    SCANMSK = 0x22, MIPTBP1_1 = 0x34, MIPTBP1_2 = 0x35, MIPTBP2_1 = 0x36, MIPTBP2_2 = 0x37,
    TEXA = 0x3B, FOGCOL = 0x3D, TEXFLUSH = 0x3F,
    SCISSOR_1 = 0x40, SCISSOR_2 = 0x41, ALPHA_1 = 0x42, ALPHA_2 = 0x43, DIMX = 0x44,
    DTHE = 0x45, COLCLAMP = 0x46, TEST_1 = 0x47, TEST_2 = 0x48, PABE = 0x49,
    FBA_1 = 0x4A, FBA_2 = 0x4B, FRAME_1 = 0x4C, FRAME_2 = 0x4D, ZBUF_1 = 0x4E, ZBUF_2 = 0x4F,
    BITBLTBUF = 0x50, TRXPOS = 0x51, TRXREG = 0x52, TRXDIR = 0x53, HWREG = 0x54,
    SIGNAL = 0x60, FINISH = 0x61, LABEL = 0x62,
};

// Writes one drawing register. Unknown addresses are ignored.
void WriteRegister(uint32_t addr, uint64_t value);
uint64_t RegisterValue(uint32_t addr); // the last value written (tests)

// Privileged registers by their console address (hw/registers.h routes them here too).
void WritePrivileged(uint32_t address, uint64_t value);
uint64_t ReadPrivileged(uint32_t address);

// Image data of the active host-to-local transfer (GIF IMAGE mode or HWREG), in the transfer's
// pixel format. Data beyond the transfer rectangle is dropped.
void WriteImageData(const uint8_t* data, size_t bytes);
// Local-to-host transfer: the bytes waiting in the read-back FIFO, and taking them.
size_t ReadBackAvailable();
size_t ReadBack(uint8_t* out, size_t bytes);

// Local memory, and one pixel of it in a given storage format (x, y in pixels; bp in 256-byte
// blocks; bw in 64-pixel units). Values are the stored bits: 32, 24, 16, 8 or 4 wide.
uint8_t* LocalMemory();
uint32_t ReadPixel(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y);
void WritePixel(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t value);

// The displayed picture, composed from PMODE, DISPFB and DISPLAY: 640 x 512 pixels, each
// 0xAABBGGRR (alpha 0xFF). Black when no circuit is on. A PC screen shows the whole frame where a
// television shows fields: in field mode the even rows are the last even field as it was scanned
// and the odd rows the last odd one, each a buffer line to two picture rows' height apart; until
// both fields have been scanned in field mode, the buffer on show is line-doubled. Frame mode
// shows the buffer's every line.
// A field is scanned with the registers as they stand at its vertical blank once the blank's
// interrupt handlers have run: what the game writes after the blank shows from the next field.
void FieldScanned(bool odd); // the clock's call at each vertical blank
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 512;
struct Picture {
    int width = kPictureWidth;
    int height = kPictureHeight;
    std::vector<uint32_t> rgba;
};
Picture DisplayedPicture();
// The same picture written straight into rows of `pitch` pixels (a window's surface), with its
// bytes in the order R, G, B, A (0xAABBGGRR) or in the order B, G, R, A (0xAARRGGBB) that most
// PC displays keep.
enum class PixelOrder { Rgba, Bgra };
void ComposeDisplayedPicture(uint32_t* out, int pitch, PixelOrder order = PixelOrder::Rgba);
// Where the player put the picture on the screen (the options' screen position): the displayed
// picture moves x pixels right and y rows down, black where it uncovers the screen. It lasts
// until set again, whatever the display circuits do: a television keeps its picture where the
// player put it.
void SetPictureOffset(int x, int y);
void PictureOffset(int* x, int* y);
// Changes whenever what the displayed picture is made of may have changed (pixels drawn or sent,
// the display registers): a picture composed at one version needs no composing again while the
// version stays. It does not wait for the drawing threads, so drawing they have not reported yet
// shows in a later version.
uint64_t DisplaySourceVersion();

// FINISH event (CSR bit 1) and the counters a test or benchmark may read.
bool FinishPending();
uint64_t PixelsWritten();

// Primitives are drawn on n threads (at most 8): by bands of rows (a sprite that reads its own
// target below the rows it writes by slices of columns), each part's pixels in the order the
// primitives came, so that every run leaves the same memory as drawing them one by one.
// Whatever reads or writes local memory from outside (transfers, the picture, LocalMemory and
// ReadPixel) first waits for the drawing queued before it. 1 (the default) draws each primitive
// on the caller's thread when its last vertex arrives.
void SetDrawingThreads(int n);
int DrawingThreads();
// With more than one thread, whether the drawing adapts to the machine's load. Timed (the
// program's): every 10 seconds the game's thread draws a few fields itself and compares the wall
// time it spent on drawing with the workers' fields between them; the faster way draws until the
// next comparison, so that a busy machine, whose cores the workers lose, draws no slower than on
// one thread. Alternate (tests): the two ways take turns field by field. Off (the default): the
// workers always draw. Whichever way draws, the memory is the same, byte for byte.
enum class DrawingAdaptation { Off, Timed, Alternate };
void SetDrawingAdaptation(DrawingAdaptation a);
// The program's default: one fewer than the cores this process may run on (its CPU affinity,
// which taskset and containers narrow), at least 1 and at most 8.
int DefaultDrawingThreads();

// Back to the power-on state: registers zero, memory cleared, FIFO empty.
void Reset();
// sceGsResetGraph-style reset: drawing state and queues cleared, memory kept.
void ResetDrawing();

} // namespace hw::gs

namespace hw::gif {
// Feeds quadwords (16 bytes each) into a GIF path (1 VU1, 2 VIF1 DIRECT, 3 DMA channel 2). A
// path keeps its place inside a packet between calls.
void Send(int path, const void* quadwords, size_t count);
// GIF_CTRL reset: every path forgets its packet.
void ResetPaths();
} // namespace hw::gif
