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
    CardBuffer() = default;
    explicit CardBuffer(unsigned size) { Reset(size); }
    ~CardBuffer() { HeapFree(m_p); }
    CardBuffer(const CardBuffer&) = delete;
    CardBuffer& operator=(const CardBuffer&) = delete;
    // A new buffer of that size in place of the one held; false when the heap has none.
    bool Reset(unsigned size) {
        HeapFree(m_p);
        m_p = static_cast<u8*>(HeapAllocate(size ? size : 16, 16, __LINE__, "save buffer"));
        return m_p != nullptr;
    }
    u8* get() const { return m_p; }
    char* chars() const { return reinterpret_cast<char*>(m_p); }
    explicit operator bool() const { return m_p != nullptr; }

private:
    u8* m_p = nullptr;
};

// Reads a file of the folder applied last whole into `buffer` and gives it to `parse`, its
// loader's own check, which fills `view`: mcOK; mcCardRemoved when the folder does not hold the
// file; mcCorruptData when it is longer than maxSize (refused before it is read into memory) or
// the check refuses it; mcOutOfMemory; or the card's failure.
template <class View>
eMCStatus ReadSavedFile(CMemCardSaver& saver, const char* pszFile, unsigned maxSize, CardBuffer& buffer, View& view,
                        eMCStatus (*parse)(const u8*, size_t, View&, const char**)) {
    CMemCardSaver::RefreshListing();
    MUEntry entry;
    if (!g_IMemory->FileExists(pszFile, &entry)) return mcCardRemoved;
    if (entry.size > maxSize) return mcCorruptData;
    if (!buffer.Reset(entry.size)) return mcOutOfMemory;
    const eMCStatus e = saver.LoadFile(pszFile, buffer.chars(), entry.size);
    return e != mcOK ? e : parse(buffer.get(), entry.size, view, nullptr);
}

// Whether a saved file is damaged as a list shows it: the card holds it and answered, but its
// loader would refuse it. A file the card could not read says nothing of it (false).
template <class View>
bool IsSavedFileDamaged(CMemCardSaver& saver, const char* pszFile, unsigned maxSize,
                        eMCStatus (*parse)(const u8*, size_t, View&, const char**)) {
    CardBuffer buffer;
    View view{};
    return ReadSavedFile(saver, pszFile, maxSize, buffer, view, parse) == mcCorruptData;
}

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
