// The movie picture decoder: feeds a received chunk of compressed pictures to the image
// processing unit (DMA channel 4) and decodes them one picture per call, each 16x16 macroblock
// coming back through DMA channel 3 and going straight to the movie display.
#pragma once

#include "System/Heap/Heap.h"
#include "sce/libipu.h"

#include <cstddef>

class GSDisp;

class IPUDecoder {
public:
    // The tag array lives inside the object, which DMA reads: keep it on the game heap, aligned.
    static void* operator new(std::size_t uSize) noexcept {
        return HeapAllocateZeroed(static_cast<unsigned>(uSize), 64, __LINE__, "IPUDecoder");
    }
    static void operator delete(void* p) noexcept {
        if (p) HeapFree(p);
    }

    // Largest piece one tag can carry, and the tags the array holds.
    static constexpr int MAX_PIECE = 0xFFFF0;
    static constexpr int MAX_TAGS = 129;
    // Polls of the output channel after which a picture is abandoned.
    static constexpr unsigned int POLL_LIMIT = 0xFFFFFF;

    IPUDecoder(int width, int height);
    ~IPUDecoder() {}

    // Queues a chunk of `frames` pictures. False (nothing queued) for a chunk the tag array
    // cannot describe.
    bool input(char* data, int size, int frames);
    // Decodes the next queued picture into the display; false with nothing queued or when the
    // unit stalls on it.
    bool decode(GSDisp* display, sceIpuRGB32* mb);

    static void tag_setup(unsigned int* tags, char* data, int size);
    static void dma_to_ipu(unsigned int* tags);
    static void dma_from_ipu(sceIpuRGB32* mb, int n);

    int mbx;
    int mby;
    int queued_frames;
    alignas(64) unsigned int ipu_tags[MAX_TAGS * 4];
};
