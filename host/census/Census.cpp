/*
 * Collects distinct "kind name" strings in one shared set, which Entries copies out in sorted
 * order and Clear empties.
 */
#include "hw/census.h"

#include <set>
#include <string>

namespace hw::census {

bool g_bOn = false;

namespace {
std::set<std::string>& Kept() {
    // Built on first use, so even a static initializer elsewhere can call Keep.
    static std::set<std::string> kept;
    return kept;
}
} // namespace

void Enable(bool on) { g_bOn = on; }

void Keep(const char* pszKind, const char* pszName) {
    std::string entry = pszKind;
    entry += ' ';
    entry += pszName;
    Kept().insert(std::move(entry));
}

void Keep(const char* pszKind, int iId) { Keep(pszKind, std::to_string(iId).c_str()); }

std::vector<std::string> Entries() { return {Kept().begin(), Kept().end()}; }

void Clear() { Kept().clear(); }

} // namespace hw::census
