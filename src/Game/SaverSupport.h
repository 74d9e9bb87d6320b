// What the savers share: a game-heap buffer for one card transfer, a save that makes its folder
// whole or not at all, and a name for the log.
#pragma once

#include <cstdio>

#include "Game/MemCardSaver.h"
#include "System/Heap/Heap.h"
#include "System/MemorySettings.h"

// A game-heap buffer for one card transfer, freed on every path.
class CardBuffer {
public:
    explicit CardBuffer(unsigned size) : m_p(static_cast<u8*>(HeapAllocate(size ? size : 16, 16, __LINE__, "save buffer"))) {}
    ~CardBuffer() { HeapFree(m_p); }
    CardBuffer(const CardBuffer&) = delete;
    CardBuffer& operator=(const CardBuffer&) = delete;
    u8* get() const { return m_p; }
    char* chars() const { return reinterpret_cast<char*>(m_p); }
    explicit operator bool() const { return m_p != nullptr; }

private:
    u8* m_p;
};

inline const char* NameOf(const char* pszName) { return pszName ? pszName : ""; }

// A save that may make its folder: when the folder was not on the card before and the save fails,
// the folder goes again, so a save folder is made whole or not at all.
template <class Save> eMCStatus SaveMakingFolder(CMemCardSaver& saver, Save save) {
    const bool bNewFolder = !saver.FolderExists();
    const eMCStatus e = save();
    if (e != mcOK && bNewFolder && !saver.RemoveFolder()) {
        const char* pszCode = g_IMemorySettings->GetProductCode();
        std::printf("memory card: what the failed save made of %s%s could not be removed and is left on the card\n",
                    pszCode ? pszCode : "", CMemCardSaver::lastDirName);
    }
    return e;
}
