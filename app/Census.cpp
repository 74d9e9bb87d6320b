/*
 * Holds one path and one open file that the option's setter, the start and the finish share,
 * called in that order; with no path set, the start and the finish succeed and do nothing.
 */
#include "Census.h"

#include <cstdio>
#include <string>

#include "hw/census.h"

namespace app {
namespace {

struct CensusFile {
    std::string path;
    std::FILE* file = nullptr;
};

CensusFile& C() {
    static CensusFile c;
    return c;
}

} // namespace

const char* SetCensus(kestrava::Options&, const char* value) {
    if (!*value) return "a file name";
    C().path = value;
    return "";
}

bool StartCensus() {
    CensusFile& c = C();
    if (c.path.empty()) return true;
    c.file = std::fopen(c.path.c_str(), "w");
    if (!c.file) {
        std::fprintf(stderr, "kestrava: cannot create the census file %s\n", c.path.c_str());
        return false;
    }
    hw::census::Enable(true);
    return true;
}

bool FinishCensus() {
    CensusFile& c = C();
    if (!c.file) return true;
    hw::census::Enable(false);
    bool ok = true;
    for (const std::string& entry : hw::census::Entries())
        ok = ok && std::fprintf(c.file, "%s\n", entry.c_str()) >= 0;
    // fclose stands first in the test so the file is closed even after a failed line. It also
    // writes out buffered text, so a full disk may show only here.
    ok = std::fclose(c.file) == 0 && ok;
    c.file = nullptr;
    if (!ok) std::fprintf(stderr, "kestrava: the census file %s could not be written whole\n", c.path.c_str());
    return ok;
}

} // namespace app
