// Reads a bank's user data: a 16-byte name, then records of a float count n (byte), a type (byte)
// and n little-endian floats. A record whose count byte is 0 or negative carries no floats; one
// that claims more than 16 floats or more bytes than are left ends the reading.
#pragma once

#include "System/Heap/HeapNew.h"

struct CVFParam {
    char hdr[16]; // the block's name, NUL at index 15
    char type;
    char args;
    float arg[16];
};

class CVFDecoder {
    KV_HEAP_NEW
public:
    CVFDecoder(int size, const char* data);
    CVFDecoder(const CVFDecoder& other);
    CVFDecoder& operator=(const CVFDecoder&) = delete;
    ~CVFDecoder();
    // The next record into p (cleared first, with the name); false when there is none.
    bool operator()(CVFParam* p);

    char* data;
    int cnt;
    int size;
};
