/*
 * Keeps a fixed table of named memory streams that CFile::Open consults before the archive.
 * AddCachedFile loads a file through a temporary CFile, and OpenCachedFile hands out the table's
 * own stream. An empty name marks a free entry.
 */
#include "System/FileCache.h"

#include "System/File.h"

#include <cctype>
#include <cstring>

namespace {

struct CacheEntry {
    char szName[FILE_CACHE_NAME_SIZE];
    CMemoryStream stream;
};

CacheEntry s_aCache[FILE_CACHE_ENTRIES];

bool SameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
        if (!*a) return true;
    }
}

CacheEntry* Find(const char* pName) {
    if (!pName) return nullptr;
    for (CacheEntry& e : s_aCache)
        if (e.szName[0] && SameName(e.szName, pName)) return &e;
    return nullptr;
}

void Clear(CacheEntry& e) {
    e.stream.Close();
    e.szName[0] = 0;
}

} // namespace

void FlushFileCache() {
    for (CacheEntry& e : s_aCache) Clear(e);
}

void FlushFileFromCache(const char* pName) {
    if (CacheEntry* e = Find(pName)) Clear(*e);
}

CMemoryStream* OpenCachedFile(const char* pName) {
    CacheEntry* e = Find(pName);
    if (!e) return nullptr;
    // Callers share one stream and one position, so opening the name again also rewinds any
    // earlier user.
    e->stream.MoveTo(0);
    return &e->stream;
}

BOOL AddCachedFile(const char* pName) {
    if (!pName || std::strlen(pName) >= FILE_CACHE_NAME_SIZE) return 0;
    if (Find(pName)) return 1;
    CacheEntry* pFree = nullptr;
    for (CacheEntry& e : s_aCache) {
        if (!e.szName[0]) {
            pFree = &e;
            break;
        }
    }
    if (!pFree) return 0;

    CFile file;
    // CFILE_CACHED is left out: the name is not in the table yet, so Open goes to the archive
    // instead of calling back here.
    if (!file.Open(pName, CFILE_READ)) return 0;
    unsigned uLength = file.GetLength();
    if (!pFree->stream.Open(MEMSTREAM_DATA, uLength)) return 0;
    if (uLength && file.Read(pFree->stream.GetRawBuffer(), uLength) != uLength) {
        pFree->stream.Close();
        return 0;
    }
    // The name is written last, so a failed load leaves the entry free.
    std::strcpy(pFree->szName, pName);
    return 1;
}
