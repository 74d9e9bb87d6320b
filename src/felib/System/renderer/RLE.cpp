#include "felib/System/renderer/RLE.h"

#include <cstring>

#include "felib/Source/feServices.h"

unsigned char* compressionBuffer = nullptr;
unsigned char* pCompressionBuffer = nullptr;

namespace {

// Decodes the packets that start in [p, end) into out with the given stride; written counts output
// slots. A packet that starts before end is completed from the bytes after it (the next plane's),
// up to the end of the coded image, limit: reading on past that would leave the image's block.
ERLEResult DecodePlane(const unsigned char* p, const unsigned char* end, const unsigned char* limit, unsigned char* out,
                       unsigned stride, unsigned slots, unsigned& written) {
    while (p < end) {
        unsigned c = *p++;
        if (c < 128) {
            unsigned n = c + 1;
            if (static_cast<unsigned>(limit - p) < n) return RLE_INPUT_SHORT;
            if (slots - written < n) return RLE_OUTPUT_FULL;
            for (unsigned i = 0; i < n; ++i) out[(written + i) * stride] = p[i];
            p += n;
            written += n;
        } else {
            unsigned n = c - 127;
            if (p >= limit) return RLE_INPUT_SHORT;
            if (slots - written < n) return RLE_OUTPUT_FULL;
            unsigned char b = *p++;
            if (stride == 1) {
                std::memset(out + written, b, n);
            } else {
                for (unsigned i = 0; i < n; ++i) out[(written + i) * stride] = b;
            }
            written += n;
        }
    }
    return RLE_OK;
}

u32 ReadU32(const unsigned char* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

unsigned RLEDecompressRGBA(const unsigned char* coded, unsigned char* out, unsigned codedSize, unsigned outLimit,
                           ERLEResult* pResult) {
    ERLEResult result = RLE_OK;
    unsigned total = 0;
    if (codedSize < 16) {
        result = RLE_BAD_PLANES;
    } else {
        u32 offsets[5] = {ReadU32(coded), ReadU32(coded + 4), ReadU32(coded + 8), ReadU32(coded + 12), codedSize};
        for (int k = 0; k < 4 && result == RLE_OK; ++k)
            if (offsets[k] < 16 || offsets[k] > codedSize) result = RLE_BAD_PLANES;
        for (unsigned k = 0; k < 4 && result == RLE_OK; ++k) {
            unsigned written = 0;
            unsigned slots = outLimit > k ? (outLimit - k + 3) / 4 : 0;
            // A plane whose start is not below its end writes nothing.
            if (offsets[k] < offsets[k + 1])
                result = DecodePlane(coded + offsets[k], coded + offsets[k + 1], coded + codedSize, out + k, 4, slots,
                                     written);
            total += written;
        }
    }
    if (pResult) *pResult = result;
    return total;
}

unsigned DecompressImage(const unsigned char* coded, unsigned char* out, unsigned codedSize, unsigned outLimit,
                         ERLEResult* pResult) {
    return RLEDecompressRGBA(coded, out, codedSize, outLimit, pResult);
}

ERLEResult DecodeTextureImage(const unsigned char* coded, unsigned char* out, unsigned codedSize, unsigned imageBytes,
                              unsigned* pWritten) {
    // Decoding stops at the image size, so an image that would decode to more reports a full
    // output instead of a larger total.
    ERLEResult result = RLE_OK;
    const unsigned n = DecompressImage(coded, out, codedSize, imageBytes, &result);
    if (pWritten) *pWritten = n;
    if (result == RLE_OK && n != imageBytes) result = RLE_WRONG_TOTAL;
    return result;
}

unsigned RLEDecompress(const unsigned char* coded, unsigned char* out, unsigned codedSize, unsigned outLimit,
                       ERLEResult* pResult) {
    unsigned written = 0;
    ERLEResult result = RLE_OK;
    if (codedSize) result = DecodePlane(coded, coded + codedSize, coded + codedSize, out, 1, outLimit, written);
    if (pResult) *pResult = result;
    return written;
}

unsigned rle_decode(const unsigned char* coded, int codedSize, unsigned char* out, unsigned outLimit) {
    return codedSize > 0 ? RLEDecompress(coded, out, static_cast<unsigned>(codedSize), outLimit) : 0;
}

bool AllocateDecompressionBuffer() {
    if (!compressionBuffer) compressionBuffer = static_cast<unsigned char*>(feAlloc(FE_DECOMPRESSION_BUFFER_SIZE, 16));
    pCompressionBuffer = compressionBuffer;
    return compressionBuffer != nullptr;
}

void DeallocateDecompressionBuffer() {
    feFree(compressionBuffer);
    compressionBuffer = nullptr;
    pCompressionBuffer = nullptr;
}
