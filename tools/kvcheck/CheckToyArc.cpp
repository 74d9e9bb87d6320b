// toyarc: the won-toy gallery's toy archive ("Media\\Props.arc"): every entry loaded and built as
// the gallery loads a toy; one line per toy, or the first entry the gallery would refuse.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Game/WinToy/ToyArchive.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "System/Heap/Heap.h"

namespace kvcheck {

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
};

BOOL ReadBytes(void* pUser, u32 uOffset, void* pData, u32 uBytes) {
    const Bytes* b = static_cast<const Bytes*>(pUser);
    if (uOffset > b->size || uBytes > b->size - uOffset) return 0;
    std::memcpy(pData, b->data + uOffset, uBytes);
    return 1;
}

int CountParts(const CPart* p) {
    int n = 0;
    for (; p; p = p->m_pSibling) n += 1 + CountParts(p->m_pChild);
    return n;
}

} // namespace

bool LoadToyArchiveEntry(const uint8_t* data, size_t size, int index, std::string& line, std::string& error) {
    GameReady();
    if (size > 0xFFFFFFFFu) {
        error = "the file is larger than any archive";
        return false;
    }
    Bytes bytes{data, size};
    const ToyArchiveReader reader{&bytes, static_cast<u32>(size), &ReadBytes};
    void* pBlock = nullptr;
    u32 uBytes = 0;
    const BOOL bRead = ToyArchiveReadBlock(reader, index, &pBlock, &uBytes);
    HeapBlocks free(pBlock);
    _tagPROP* pRecord = bRead ? ToyBlockResolve(pBlock, uBytes) : nullptr;
    if (!pRecord) {
        error = ToyArchiveLastError();
        return false;
    }
    // The gallery's model is the record's part tree (CProp::CreateGeometryOnly); its burning
    // props' fire effects read the effects' files from the disc, which a check has not, so the
    // tree is built here without them.
    CPart* pRoot = pRecord->pParts.get() ? PropPoolNewPart() : nullptr;
    const bool bBuilt = pRoot && pRoot->Create(pRecord->pParts.get());
    const int parts = CountParts(pRoot);
    PropPoolDeletePart(pRoot);
    if (!bBuilt) {
        error = "the toy's model could not be built";
        return false;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%u-byte block, radius %g, %d part(s)", uBytes, double(pRecord->fBoundingSphere[3]), parts);
    line = text;
    return true;
}

namespace {

bool CheckToyArc(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    if (bytes.size() < TOYARCHIVE_HEADER) return report.Fail("the archive is shorter than its %u-byte header", TOYARCHIVE_HEADER);
    u32 count = 0;
    std::memcpy(&count, bytes.data() + 12, 4);
    // An empty archive is refused as the gallery refuses its first toy.
    for (u32 i = 0; i == 0 || i < count; ++i) {
        std::string line, error;
        if (!LoadToyArchiveEntry(bytes.data(), bytes.size(), static_cast<int>(i), line, error))
            return report.Fail("toy %u (group %u): %s", i, i + FIRST_GALLERY_TOY, error.c_str());
        report.Record("toy %u (group %u): %s", i, i + FIRST_GALLERY_TOY, line.c_str());
    }
    return true;
}

const Register kToyArc({"toyarc", "the won-toy gallery's toy archive: one line per toy", &CheckToyArc});

} // namespace
} // namespace kvcheck
