// kvsnap: trailer streams and snapshots (`kvcheck snap FILE` prints a snapshot; a trailer stream
// goes into a film's trailer file with `kvsave`'s writer library).
//   kvsnap snap FILE               the sample snapshot: two actors and a node, a pad recording and
//                                  a parked car's record
//   kvsnap trailer FILE [DAMAGE]   a "TRAL" stream holding the sample snapshot, or broken as named
//                                  (the usage lists the names)
//   kvsnap cartrailer FILE DRIVEN WHEELS COSMETICS
//                                  the sample with its first car's record a car's fixed part of
//                                  those counts (a count past its table makes a damaged record)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "snap/SnapWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kvsnap snap FILE | kvsnap trailer FILE [DAMAGE] | kvsnap cartrailer FILE DRIVEN WHEELS "
                         "COSMETICS\nDAMAGE:");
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
    } else if (what == "cartrailer" && argc == 6) {
        kvsnap::CarCounts counts;
        counts.drivenWheels = static_cast<int32_t>(std::strtol(argv[3], nullptr, 0));
        counts.wheels = static_cast<int32_t>(std::strtol(argv[4], nullptr, 0));
        counts.cosmetics = static_cast<int32_t>(std::strtoll(argv[5], nullptr, 0));
        const kvsnap::SnapDesc d = kvsnap::SampleWithCar(counts);
        bytes = kvsnap::Trailer({kvsnap::Snapshot(d.clipId, kvsnap::Body(d))});
    } else {
        return Usage();
    }
    return Save(file, bytes) ? 0 : 1;
}
