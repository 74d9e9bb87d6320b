/*
 * Keeps a private copy of a bank's user data and hands out one record per call. cnt is the read
 * position: it starts after the name and moves on until it reaches size.
 */
#include "Sound/ee/CVFDecoder.h"

#include <cstring>

#include "System/Heap/Heap.h"

namespace {
constexpr int kNameBytes = 16;
constexpr int kMostFloats = 16;

char* Copy(int size, const char* from) {
    if (size <= 0 || !from) return nullptr;
    char* p = static_cast<char*>(HeapAllocate(static_cast<unsigned>(size), 16, __LINE__, "sound user data"));
    if (p) std::memcpy(p, from, static_cast<size_t>(size));
    return p;
}
} // namespace

CVFDecoder::CVFDecoder(int iSize, const char* pData) : data(Copy(iSize, pData)), cnt(kNameBytes), size(data ? iSize : 0) {}

// The copy starts again at the first record, wherever the other decoder had got to.
CVFDecoder::CVFDecoder(const CVFDecoder& other) : data(Copy(other.size, other.data)), cnt(kNameBytes), size(data ? other.size : 0) {}

CVFDecoder::~CVFDecoder() { HeapFree(data); }

bool CVFDecoder::operator()(CVFParam* p) {
    if (!p) return false;
    std::memset(p, 0, sizeof *p);
    if (data) std::memcpy(p->hdr, data, static_cast<size_t>(size < kNameBytes ? size : kNameBytes));
    p->hdr[kNameBytes - 1] = 0;
    if (cnt >= size) return false;
    const signed char n = static_cast<signed char>(data[cnt]);
    const int floats = n > 0 ? n : 0;
    // A record cut short or claiming more than a record holds: the rest cannot be trusted.
    if (size - cnt < 2 || floats > kMostFloats || 4 * floats > size - cnt - 2) {
        // Moving to the end makes later calls return false too.
        cnt = size;
        return false;
    }
    // args keeps the stored count, even a negative one, while floats is what was copied.
    p->args = static_cast<char>(n);
    p->type = data[cnt + 1];
    std::memcpy(p->arg, data + cnt + 2, 4u * static_cast<unsigned>(floats));
    // Two floats at position 16 take 2 + 8 bytes, so the next record starts at 26.
    cnt += 2 + 4 * floats;
    return true;
}
