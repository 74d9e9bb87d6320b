// kvsnap: trailer streams and snapshots (`kvcheck snap FILE` prints a snapshot; a trailer stream
// goes into a film's trailer file with `kvsave`'s writer library).
//   kvsnap snap FILE               the sample snapshot: two actors and a node, a pad recording and
//                                  a parked car's record
//   kvsnap trailer FILE [DAMAGE]   a "TRAL" stream holding the sample snapshot, or broken as named
//                                  (the usage lists the names)
#include <cstdio>
#include <fstream>
#include <string>

#include "snap/SnapWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kvsnap snap FILE | kvsnap trailer FILE [DAMAGE]\nDAMAGE:");
    for (const std::string& n : kvsnap::CorruptionNames()) std::fprintf(stderr, " %s", n.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

bool Save(const std::string& file, const kvsnap::Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "kvsnap: cannot write %s\n", file.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string what = argv[1], file = argv[2];
    const kvsnap::SnapDesc sample = kvsnap::Sample();
    kvsnap::Bytes bytes;
    if (what == "snap" && argc == 3) {
        bytes = kvsnap::Snapshot(sample.clipId, kvsnap::Body(sample));
    } else if (what == "trailer" && argc == 3) {
        bytes = kvsnap::Trailer({kvsnap::Snapshot(sample.clipId, kvsnap::Body(sample))});
    } else if (what == "trailer" && argc == 4) {
        if (!kvsnap::Corrupt(argv[3], bytes)) return Usage();
    } else {
        return Usage();
    }
    return Save(file, bytes) ? 0 : 1;
}
