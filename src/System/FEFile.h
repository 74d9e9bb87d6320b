// The front-end screen library's file calls: four plain functions over one shared file object.
// The handle they pass around is a token; there is one file, so a second open fails.
#pragma once

#include "system/Types.h"

constexpr int FE_FILE_HANDLE = 0x10000000;
constexpr int FE_MODE_READ = 0x0001;
constexpr int FE_MODE_NOWAIT = 0x8000;

// FE_FILE_HANDLE, or -1 when the file is open already or cannot be opened.
int FEOpen(char* pName, int iMode);
// whence 0 from the start, 1 from the position, 2 back from the end; the new position or -1.
int FESeek(int iHandle, int iOffset, int iWhence);
int FERead(int iHandle, void* pBuffer, int iSize);
void FEClose(int iHandle);
BOOL FEIsLoading(int iHandle);
