// The types the front-end library and the game exchange: primitives handed to drawing routines,
// the texture description that goes with them, the routines a game may install, the callback
// message codes and reply tags, and the process-wide pad and display state.
#pragma once

#include <cstdint>

typedef uint8_t u8;
typedef int8_t s8;
typedef uint16_t u16;
typedef int16_t s16;
typedef uint32_t u32;
typedef int32_t s32;
typedef uint64_t u64;

struct FE_RGBA {
    u8 r, g, b, a;
};

struct FE_SPRITE {
    float x0, y, x1, yy; // left, top, right, bottom
    float z;
    u32 texID;
    s32 palID;
    FE_RGBA colour;      // 128 = full intensity
    float u0, v0, u1, v1;
};

struct POLY {
    float x0, y, x1, yy, x2, y2, x3, y3;
    u32 texID;
    s32 palID;
    FE_RGBA colour;
    float u0, v0, u1, v1, u2, v2, u3, v3;
};

struct sceVif1Packet;

struct externalTextureInfo {
    u16 tbp;
    u32 tbw;
    u32 tpsm;
    u32 tw, th; // log2 sizes; tw 0: no texture
    u16 cbp[2];
    u32 cpsm;
    u32 csm;
    sceVif1Packet* gifPacket;
    u16 textID;
    void* clut_raw;
};

typedef void (*FE_SPRITE_ROUTINE)(FE_SPRITE*, externalTextureInfo*);
typedef void (*FE_POLY_ROUTINE)(POLY*, externalTextureInfo*);
typedef unsigned short (*FE_TEXTMEM_ROUTINE)();

struct FE_OVERLOAD_ROUTINES {
    FE_SPRITE_ROUTINE drawSprite;
    FE_POLY_ROUTINE drawPoly;
    FE_TEXTMEM_ROUTINE textMemRequest;
};

struct DISPLAY_SETTINGS {
    s32 width;
    s32 height;
    s32 reset;
    s32 videoMode; // 0 PAL, else NTSC
};

typedef void (*FE_MESSAGE_HANDLER)(unsigned short message, unsigned short item, unsigned short* data);

enum {
    FECM_REQUEST_VALUE = 128,
    FECM_REQUEST_POSITION = 129,
    FECM_REQUEST_STATE = 130,
    FECM_SEND_MESSAGE = 131,
    FECM_FALL_BACK = 132,
    FECM_MOVIE_PLAYING = 133,
};

enum {
    FE_RETURN_STRING = 0xFFFE,
    FE_RETURN_POSITION = 0xFFFD,
    FE_RETURN_STATE = 0xFFFC,
};

// Reply buffers are cleared and read at fixed offsets; the game may write up to this size.
constexpr int FE_REPLY_BUFFER_BYTES = 64;

// The pad bit that asks to drop back to the root screen; not one of the settable values.
constexpr unsigned FE_PAD_DROPBACK = 0x100;

extern unsigned int FE_PAD_SELECT, FE_PAD_CANCEL, FE_PAD_LEFT, FE_PAD_RIGHT, FE_PAD_UP, FE_PAD_DOWN, FE_PAD_NOPAD;

// Display state shared by screens, icons, fonts and the renderer.
extern u16 alphaShift; // fade value of the screen being drawn, or the load progress
extern u8 fadeShift;   // 1, or 4 while the controller is removed
extern bool bPadRemoved;
