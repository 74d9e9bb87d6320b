/*
 * Feeds compressed chunks to the IPU and draws the pictures out again, one macroblock at a time.
 * input starts the DMA and returns while it may still run, so the chunk must stay in place until
 * decode has been called for its pictures. Both share queued_frames, which input raises and a
 * completed decode lowers.
 */
#include "xavstr/ee/IPUDecoder.h"

#include "xavstr/ee/GSDisp.h"

#include "hw/ipu.h"
#include "hw/memory.h"
#include "hw/registers.h"
#include "sce/kernel.h"

#include <cstdio>

namespace {

unsigned int Physical(const void* p) { return hw::ToGuest(p) & 0x0FFFFFFF; }

} // namespace

IPUDecoder::IPUDecoder(int width, int height) : mbx(width / 16), mby(height / 16), queued_frames(0) {
    sceIpuInit();
    hw::Write32(hw::IPU_CTRL, 0x40000000);
    sceIpuSync(0);
}

bool IPUDecoder::input(char* data, int size, int frames) {
    if (size < 0 || size > MAX_TAGS * MAX_PIECE) {
        printf("IPUDecoder: chunk of %d bytes refused\n", size);
        return false;
    }
    // This drops whatever an earlier chunk left unread, so its pictures have to be decoded before
    // the next input.
    hw::Write32(hw::IPU_CMD, 0); // clear the bit stream
    sceIpuSync(0);
    tag_setup(ipu_tags, data, size);
    dma_to_ipu(ipu_tags);
    queued_frames += frames;
    return true;
}

// Example: 0x100000 bytes become a REF tag of 65535 quadwords and a REFE tag of one. The count
// rounds up, so up to 15 bytes past the chunk are read.
void IPUDecoder::tag_setup(unsigned int* tags, char* data, int size) {
    do {
        const int piece = size > MAX_PIECE ? MAX_PIECE : size;
        size -= piece;
        tags[0] = (unsigned int)((piece + 15) / 16) | (size > 0 ? 0x30000000u : 0u); // REF, then REFE
        tags[1] = Physical(data);
        tags[2] = 0;
        tags[3] = 0;
        tags += 4;
        data += piece;
    } while (size > 0);
}

// The cache is written back first, as DMA reads the tags and the data from memory.
void IPUDecoder::dma_to_ipu(unsigned int* tags) {
    FlushCache(0);
    hw::Write32(hw::D4_TADR, Physical(tags));
    hw::Write32(hw::D4_QWC, 0);
    hw::Write32(hw::D4_CHCR, 0x105);
}

void IPUDecoder::dma_from_ipu(sceIpuRGB32* mb, int n) {
    hw::Write32(hw::D3_MADR, Physical(mb));
    hw::Write32(hw::D3_QWC, (unsigned int)n * 64);
    hw::Write32(hw::D3_CHCR, 0x100);
}

bool IPUDecoder::decode(GSDisp* display, sceIpuRGB32* mb) {
    if (queued_frames < 1) return false;
    hw::Write32(hw::IPU_CMD, 0x40000000); // peek at the flag byte
    sceIpuSync(0);
    const unsigned int header = hw::Read32(hw::IPU_CMD);
    sceIpuSync(0);
    hw::Write32(hw::IPU_CMD, 0x40000008);
    sceIpuSync(0);
    // Bit 2 of the flag byte goes into the decode command, the rest into the control register:
    // 0x84 gives control 0x00800000 and command 0x11010000.
    hw::Write32(hw::IPU_CTRL, ((header >> 24) & 0xFB) << 16);
    hw::Write32(hw::IPU_CMD, (header & (1u << 26)) ? 0x11010000 : 0x10010000);

    // The output channel completes as it is started, or never when the unit stalls on bad data,
    // so the poll reads the channel without letting virtual time run.
    unsigned int polls = 0;
    for (int y = 0; y < mby; ++y)
        for (int x = 0; x < mbx; ++x) {
            // One buffer serves the whole picture, so send_mb must be done with it before the next
            // transfer.
            dma_from_ipu(mb, 1);
            while (hw::Read32(hw::D3_CHCR) & 0x100) {
                if (++polls >= POLL_LIMIT) {
                    printf("IPUDecoder: picture abandoned, the unit stalled at macroblock (%d, %d)\n", x, y);
                    return false;
                }
            }
            display->send_mb(mb, x, y, x == mbx - 1 && y == mby - 1);
        }
    sceIpuSync(0);
    hw::Write32(hw::IPU_CMD, 0x40000020); // past the closing word
    sceIpuSync(0);
    --queued_frames;
    return true;
}
