// strings: a mission's string table, relocated as the mission loader relocates it; one line per
// entry with its texts.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "System/Heap/Heap.h"
#include "System/StringTable.h"

namespace kvcheck {

namespace {
// The relocated copy the table points into, kept until the next load.
KeptBlock g_strings;
} // namespace

bool LoadStrings(const uint8_t* data, size_t size, CStringTable& table, std::string& error, _tagSTRINGTABLE** where) {
    GameReady();
    table.Shutdown();
    g_strings.Release();
    if (size < sizeof(_tagSTRINGTABLE)) {
        error = "the table is shorter than its count (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (size > 0x7FFFFFFFu || !g_strings.Keep(HeapAllocate(static_cast<unsigned>(size)))) {
        error = "the table does not fit in the game heap (" + std::to_string(size) + " bytes)";
        return false;
    }
    std::memcpy(g_strings.p, data, size);
    if (where) *where = static_cast<_tagSTRINGTABLE*>(g_strings.p);
    if (table.Initialize(static_cast<_tagSTRINGTABLE*>(g_strings.p), static_cast<unsigned>(size))) return true;
    error = CStringTable::GetLastRefusal();
    return false;
}

namespace {

bool CheckStrings(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    CStringTable table;
    std::string error;
    if (!LoadStrings(bytes.data(), bytes.size(), table, error)) return report.Fail("%s", error.c_str());
    for (int i = 0; i < table.GetStringCount(); ++i) {
        std::string line = "entry " + std::to_string(i) + ":";
        // An entry holds at most 255 texts (its count is one byte).
        for (int j = 0; j < 256; ++j) {
            const char* text = table.GetSubString(i, j);
            if (!text) break;
            line += " \"" + Printable(text) + "\"";
        }
        report.Record("%s", line.c_str());
    }
    return true;
}

const Register kStrings({"strings", "a mission's string table: one line per entry and its texts", &CheckStrings});

} // namespace
} // namespace kvcheck
