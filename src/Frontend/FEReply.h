// What every game-side answer to the front-end library uses: a text reply (the text widened to
// UTF-16 in one shared buffer in main memory, whose guest address goes into the reply) and the
// hook that draws a library sprite with the game's renderer. Every text reply overwrites the
// previous one's buffer.
#pragma once

struct FE_SPRITE;
struct externalTextureInfo;
struct Material;

// Units of the shared reply buffer; a longer text is cut so that a terminator always remains.
constexpr int FE_REPLY_TEXT_UNITS = 64;

// For a non-null text: data[0] = 0xFFFE and the buffer's 32-bit guest address at byte offset 4. A
// null text writes nothing, so the library keeps its own text.
void ConstructFEReturnData(const char* pszText, unsigned short* pData);
// One 16-bit unit per byte, each widened as a signed char; no terminator.
void ConvertCharToUTF16(const char* pszText, unsigned short& out);
// The shared reply buffer (for tests and the check of what a reply points at).
const unsigned short* FEReplyText();

// Fills pauseSprite from a library sprite (uv at texel centres in sixteenths, xy in sixteenths
// 32 lines up, z = 0xFFFFFF - (int(z x 10) & 0xFFFF)) and queues it on the renderer's sprite
// list; a test's recorder (sysutilseam) takes it instead when one is set.
void FEDrawSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo, Material* pMaterial);
extern struct Sprite pauseSprite;
