// kvcheck snap FILE: one trailer snapshot ("SNAP" record) through the game's own reader, then the
// walk playback makes over it: a line per segment and per object or input record.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Mission/TrailerSnapshot.h"
#include "System/Heap/Heap.h"

namespace {

// Reads one snapshot record from a heap copy of the file, then lets CTrailerSnapshot::Walk drive
// the report. Walk is given the Report as an untyped context along with three callbacks, for
// segments, objects and inputs, and each casts the context back to write its line. Lines are
// written during the walk, so a walk that fails partway keeps those already recorded.
std::string Tag(u32 uIdent) {
    char text[5];
    // Takes the ident's bytes in memory order: on a little-endian machine 0x50414E53 becomes
    // "SNAP".
    std::memcpy(text, &uIdent, 4);
    text[4] = 0;
    // The explicit length of 4 keeps a zero byte inside the ident from cutting the text short.
    return kvcheck::Printable(std::string_view(text, 4));
}

void OnSegment(void* p, const _tagSNAPSHOT_SEGMENT& s, unsigned uAt) {
    auto& report = *static_cast<kvcheck::Report*>(p);
    if (s.uIdent == SNAPSHOT_MISC_IDENT)
        report.Record("MISC at %u: %u bytes of mission state", uAt, s.uLength);
    else
        report.Record("%s at %u: %d records, %u bytes", Tag(s.uIdent).c_str(), uAt, s.nCount, s.uLength);
}

void OnObject(void* p, const _tagSNAPSHOT_OBJECT& r, unsigned uAt) {
    static_cast<kvcheck::Report*>(p)->Record("  %s at %u: key %u,%u, %u bytes (flags and state)", Tag(r.uIdent).c_str(),
                                             uAt, r.uObjectKey[0], r.uObjectKey[1], r.uDataLength);
}

void OnInput(void* p, const _tagSNAPSHOT_INPUT& r, unsigned uAt) {
    static_cast<kvcheck::Report*>(p)->Record("  %s at %u: key %u,%u, %u bytes",
                                             CTrailerSnapshot::TrailerInputTypeToString(r.uType), uAt, r.uObjectKey[0],
                                             r.uObjectKey[1], r.uLength);
}

bool CheckSnap(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    kvcheck::GameReady();
    if (bytes.size() > 0x7FFFFFFFu) return report.Fail("the file is larger than the game can read");
    // The 4 spare bytes mean that an empty file still asks for a block of non-zero size.
    void* copy = HeapAllocate(static_cast<unsigned>(bytes.size() + 4));
    if (!copy) return report.Fail("the snapshot does not fit in the game heap (%zu bytes)", bytes.size());
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    CMemoryStream stream;
    stream.Open(copy, static_cast<unsigned>(bytes.size()));
    CTrailerSnapshot* pSnapshot = new CTrailerSnapshot;
    bool ok = pSnapshot && pSnapshot->Read(&stream);
    if (!ok) {
        report.Fail("not a whole \"SNAP\" version 5 record");
    } else {
        report.Record("SNAP: clip %d, %u bytes", pSnapshot->GetTrailerClipID(), pSnapshot->GetSnapshotData().GetLength());
        // The first member is the context handed back as p, so it must be a Report for the casts
        // in the callbacks to hold.
        const _tagSNAPSHOT_WALK walk{&report, &OnSegment, &OnObject, &OnInput};
        if (!pSnapshot->Walk(walk)) {
            ok = false;
            report.Fail("a segment or record is missing or runs past its parent");
        }
    }
    // The snapshot goes before the bytes it was read from, an order that holds whether or not it
    // keeps pointers into them. Both the refused and the accepted path come through here.
    delete pSnapshot;
    HeapFree(copy);
    return ok;
}

const kvcheck::Register s_snap({"snap", "trailer snapshot (one \"SNAP\" record)", &CheckSnap});

} // namespace
