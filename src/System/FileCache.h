// The file cache: up to 32 whole files held in memory streams, for files read again and again.
// Entries are found by the name as the game passes it, without regard to case; names of 64
// characters or more are never cached.
#pragma once

#include "System/MemoryStream.h"
#include "system/Types.h"

constexpr int FILE_CACHE_ENTRIES = 32;
constexpr unsigned FILE_CACHE_NAME_SIZE = 64;

void FlushFileCache();
void FlushFileFromCache(const char* pName);
// The cached stream rewound to 0, or 0 when the name is not cached.
CMemoryStream* OpenCachedFile(const char* pName);
// 1 when the file is cached (now or already); 0 when the cache is full, the name too long, or
// the file or its block cannot be had.
BOOL AddCachedFile(const char* pName);
