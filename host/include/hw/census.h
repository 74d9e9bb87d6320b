// The census: which kinds of thing a run reached (classes made and updated, node types enabled and
// decided, actor types, effect kinds, states, sounds, save kinds), kept as "KIND NAME" entries and
// written sorted, one a line, so that the censuses of several runs merge with `sort -u`.
// Off unless the program turns it on: a note then costs one test of a flag, and nothing is kept.
#pragma once

#include <string>
#include <vector>

namespace hw::census {

extern bool g_bOn;

void Enable(bool on);

// Keeps "KIND NAME" (or "KIND ID") once; the slow half of Note, called only while on.
void Keep(const char* pszKind, const char* pszName);
void Keep(const char* pszKind, int iId);

inline void Note(const char* pszKind, const char* pszName) {
    if (g_bOn) [[unlikely]]
        Keep(pszKind, pszName ? pszName : "(none)");
}
inline void Note(const char* pszKind, int iId) {
    if (g_bOn) [[unlikely]]
        Keep(pszKind, iId);
}

// Every entry kept, sorted.
std::vector<std::string> Entries();
void Clear();

} // namespace hw::census
