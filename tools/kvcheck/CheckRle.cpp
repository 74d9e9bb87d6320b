// kvcheck rle: a run-length coded RGBA image, judged as the texture upload judges one: decoded
// within the decompression ring, its total must be the image size of a texture the library can
// make, and the upload's own decoding (DecodeTextureImage) must accept it at that size.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "System/Heap/Heap.h"
#include "felib/System/renderer/RLE.h"
#include "felib/System/renderer/Texture.h"

namespace kvcheck {

namespace {

const char* RleReason(ERLEResult r) {
    switch (r) {
    case RLE_OK: return "";
    case RLE_BAD_PLANES: return "a plane offset lies outside the image";
    case RLE_INPUT_SHORT: return "a packet runs past the end of the image";
    case RLE_OUTPUT_FULL: return "the image is larger than the decompression ring";
    case RLE_WRONG_TOTAL: return "the image does not decode to its texture's size";
    }
    return "?";
}

// The first texture, by depth (32, 8, 4 bits), then height, then width, whose image is bytes long.
bool TextureOfSize(unsigned bytes, RleImage& image) {
    for (int bpp : {32, 8, 4}) {
        const int step = bpp == 32 ? 64 : 128;
        for (int h = 1; h <= 2048; h *= 2)
            for (int w = step; w <= 2048; w += step) {
                CTexture t;
                if (t.CreateTexture(w, h, bpp) && t.PlainBytes() == bytes) {
                    image.width = w;
                    image.height = h;
                    image.bpp = bpp;
                    return true;
                }
            }
    }
    return false;
}

} // namespace

bool LoadRle(const uint8_t* data, size_t size, RleImage& image, std::string& error) {
    // The process's one game heap: starting it over would pull it from under what other checks
    // keep alive between files; the blocks of this file are freed on the way out.
    GameReady();
    image = {};
    if (size > FE_DECOMPRESSION_BUFFER_SIZE) {
        error = "the file is larger than the decompression ring";
        return false;
    }
    auto* coded = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(size + 16), 16));
    auto* out = static_cast<u8*>(HeapAllocate(FE_DECOMPRESSION_BUFFER_SIZE, 16));
    const HeapBlocks owned{coded, out};
    if (!coded || !out) {
        error = "the file does not fit the game heap";
        return false;
    }
    if (size) std::memcpy(coded, data, size);
    const unsigned codedSize = static_cast<unsigned>(size);
    ERLEResult r;
    image.total = DecompressImage(coded, out, codedSize, FE_DECOMPRESSION_BUFFER_SIZE, &r);
    if (r != RLE_OK) {
        error = RleReason(r);
        return false;
    }
    if (!TextureOfSize(image.total, image)) {
        error = "it decodes to " + std::to_string(image.total) +
                " bytes, which is no texture's image size; the upload takes only its texture's size";
        return false;
    }
    r = DecodeTextureImage(coded, out, codedSize, image.total);
    if (r != RLE_OK) {
        error = RleReason(r);
        return false;
    }
    return true;
}

namespace {

bool CheckRle(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    if (bytes.size() >= 16) {
        u32 o[4];
        std::memcpy(o, bytes.data(), 16);
        report.Record("planes at %u, %u, %u, %u of %zu bytes", o[0], o[1], o[2], o[3], bytes.size());
    }
    RleImage image;
    std::string error;
    const bool ok = LoadRle(bytes.data(), bytes.size(), image, error);
    report.Record("decoded %u bytes (%u pixels)", image.total, image.total / 4);
    if (!ok) return report.Fail("%s", error.c_str());
    report.Record("the image of a %d x %d texture of %d bits", image.width, image.height, image.bpp);
    return true;
}

const Register kRle({"rle", "run-length coded RGBA image, as a texture's upload decodes it", &CheckRle});

} // namespace
} // namespace kvcheck
