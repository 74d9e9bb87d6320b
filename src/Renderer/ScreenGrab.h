// The screen grab: a development aid that saves the displayed picture as a 24-bit BMP file,
// "screens\scrn%04d.bmp" with a running number, through the write path. The display is interlaced,
// so one grab takes two frames: a field of each parity, written interleaved line by line.
#pragma once

#include "system/Types.h"

class CFile;

constexpr unsigned GRAB_FIELD_BYTES = 0xA0000; // 640 x 256 pixels of four bytes
constexpr unsigned GRAB_LINE_BYTES = 1920;
constexpr unsigned GRAB_WIDTH = 638;
constexpr unsigned GRAB_HEIGHT = 510;

BOOL GrabScreen();
BOOL GrabFrame(int step);
BOOL AllocGrabBuffer();
void ReleaseGrabBuffer();
void WriteBMPHeader(CFile& file);

// Module state, visible to the tests.
extern int gs_iGrabFrame;
extern int iGrabCount;
