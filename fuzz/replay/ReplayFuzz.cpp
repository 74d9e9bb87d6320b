// Arbitrary replay streams through the mission's LoadReplay and ReadReplayInfo and the recording
// reader, as kvcheck reads them. The first byte picks how the rest is used: as the file itself, or
// as pad frames that the writers make into a valid replay whose bytes the next ones then patch, so
// the recording reader behind a good header is reached.
#include <cstdint>
#include <string>
#include <vector>

#include "Loaders.h"
#include "crdp/CrdpWriter.h"
#include "replay/ReplayWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 60000) return 0;
    std::vector<uint8_t> file;
    if (data[0] & 1) {
        kvcrdp::Recording rec;
        const size_t nFrames = (size - 1) / 2 / 7;
        for (size_t i = 0; i < nFrames; ++i) {
            kvcrdp::Frame f;
            for (int k = 0; k < 7; ++k) f[k] = data[1 + 7 * i + k];
            rec.frames.push_back(f);
        }
        kvreplay::Replay r;
        r.recordings.push_back(kvcrdp::Write(rec));
        if (data[0] & 2) r.recordings.push_back(kvcrdp::Write(rec));
        file = kvreplay::Write(r);
        for (size_t i = 1 + 7 * nFrames; i + 3 <= size; i += 3)
            file[(static_cast<size_t>(data[i]) << 8 | data[i + 1]) % file.size()] = data[i + 2];
    } else {
        file.assign(data + 1, data + size);
    }
    kvcheck::ReplayInfo info;
    std::string error;
    kvcheck::LoadReplay(file.data(), file.size(), info, error);
    return 0;
}
