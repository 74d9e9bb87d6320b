// A many-to-one map of small integers: surfaces to skid samples, physics materials to sound
// materials. Inputs nothing names map to -1.
#pragma once

#include "System/Heap/HeapNew.h"

// A record's float as the integer the tables use (truncated); a value no int holds (NaN, infinite,
// huge) reads as INT_MIN, which every table refuses, instead of the undefined conversion.
inline int RecordInt(float f) {
    return (f > -2147483520.0f && f < 2147483520.0f) ? static_cast<int>(f) : (-2147483647 - 1);
}

class Elision {
    KV_HEAP_NEW
public:
    struct Entry {
        int out_val;
        int in_val_cnt;
        const int* in_val;
    };

    // max_in inputs, all -1; the store comes from the game heap (none when max_in is not positive
    // or the heap is full: every query answers -1 then).
    Elision(int max_in, int max_out);
    ~Elision();
    Elision(const Elision&) = delete;
    Elision& operator=(const Elision&) = delete;

    // Sets store[in] = out_val for each input. The data files give these: an input outside
    // 0..max_in-1 or an output outside -1..max_out-1 is refused (false) and nothing of the entry
    // is stored.
    bool add(const Entry& e);
    // The output for in; -1 for an input outside the map.
    int query(int in) const { return (store && in >= 0 && in < max_in) ? store[in] : -1; }
    void clear();

    int max_in;
    int max_out;
    int* store;
};
