// kvcheck xav: a stream file as the game plays it: the stream player reads its header and every
// packet up to the end, and the streamer refuses pictures its display cannot show (the game's
// display, made for PAL at start-up, with the streamer's own reason). Pictures are counted, not
// decoded: the streamer's picture side takes each block as it comes.
#include "Check.h"

#include "iop/xavstrm/XavFormat.h"
#include "xavstr/ee/GSDisp.h"

namespace kvcheck {
namespace {

bool CheckXav(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    hw::xav::Stream s;
    if (!hw::xav::ReadStream(bytes.data(), bytes.size(), s)) return report.Fail("%s", s.error.c_str());
    const hw::xav::Header& h = s.header;
    if (h.SoundOnly()) {
        report.Record("sound only, %d sound stream(s)", h.soundStreams);
    } else {
        report.Record("%d x %d pictures, largest chunk %u bytes, %d sound stream(s)", h.width, h.height, h.largestChunk,
                      h.soundStreams);
        const int maxHeight = GSDisp::displayHeight(GSDisp::MODE_PAL);
        if (const char* why = GSDisp::pictureFault(maxHeight, h.width, h.height))
            return report.Fail("%d x %d pictures, which the display cannot show: %s", h.width, h.height, why);
    }
    report.Record("%zu of %u packets read: %u pictures, %.2f s", s.packets.size(), h.packetCount, s.pictures,
                  s.length / static_cast<double>(hw::xav::kSampleRate));
    if (!s.complete) return report.Fail("%s", s.error.c_str());
    return true;
}

const Register kXav({"xav", "stream file (movie or music), as the game plays it", &CheckXav});

} // namespace
} // namespace kvcheck
