// The game's basic types. BOOL is 4 bytes and DWORD is 64-bit, as the game's structures
// expect; stored formats never use these and spell out their widths instead.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef unsigned long DWORD;
static_assert(sizeof(DWORD) == 8, "DWORD is 64-bit in the game's structures");
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t u32;
typedef int32_t s32;
typedef uint16_t u16;
typedef int16_t s16;
typedef uint8_t u8;
typedef int8_t s8;
typedef uint64_t u64;
typedef int64_t s64;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
