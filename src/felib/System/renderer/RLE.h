// Run-length image codec: each byte of a 32-bit pixel is coded as its own plane of packets
// (c < 128: c + 1 literal bytes; c >= 128: one byte repeated c - 127 times). Every decoder here
// is bounded on both sides: it never reads past the coded size nor writes past the output limit.
#pragma once

#include "felib/Source/feTypes.h"

enum ERLEResult {
    RLE_OK = 0,
    RLE_BAD_PLANES = 1,   // a plane offset lies outside the coded image or inside the plane table
    RLE_INPUT_SHORT = 2,  // a packet runs past the end of the coded image
    RLE_OUTPUT_FULL = 3,  // the output limit would be exceeded
    RLE_WRONG_TOTAL = 4,  // decoded cleanly, but not to the texture's image size
};

// Decodes an RGBA image into out[k], out[k + 4], ... for plane k. A packet that starts inside its
// plane is completed even when it runs on into the next plane's bytes. Returns the bytes written
// over the four planes; *pResult (optional) says whether decoding stopped on an error.
unsigned RLEDecompressRGBA(const unsigned char* coded, unsigned char* out, unsigned codedSize, unsigned outLimit,
                           ERLEResult* pResult = nullptr);
// The texture decoder's entry: RLEDecompressRGBA.
unsigned DecompressImage(const unsigned char* coded, unsigned char* out, unsigned codedSize, unsigned outLimit,
                         ERLEResult* pResult = nullptr);
// A texture's coded image as the upload decodes it: the decoder must finish without error and
// write exactly imageBytes (the texture's image size, its 16-byte units x 16), never more; any
// other outcome is a decoding error and the texture is not uploaded. *pWritten (optional)
// receives the bytes written.
ERLEResult DecodeTextureImage(const unsigned char* coded, unsigned char* out, unsigned codedSize, unsigned imageBytes,
                              unsigned* pWritten = nullptr);
// Single-plane form: consecutive output bytes. Nothing for a size of 0.
unsigned RLEDecompress(const unsigned char* coded, unsigned char* out, unsigned codedSize, unsigned outLimit,
                       ERLEResult* pResult = nullptr);
unsigned rle_decode(const unsigned char* coded, int codedSize, unsigned char* out, unsigned outLimit);

// The shared 4 MB decoding ring (game heap, 16-byte aligned).
constexpr unsigned FE_DECOMPRESSION_BUFFER_SIZE = 0x400000;
extern unsigned char* compressionBuffer;
extern unsigned char* pCompressionBuffer;
bool AllocateDecompressionBuffer();
void DeallocateDecompressionBuffer();
