/*
 * Backs the map with one heap array, filled with -1 at the start; add checks a whole entry before
 * writing it, and a later entry overwrites what an earlier one gave the same input.
 */
#include "SoundObj/Elision.h"

#include "System/Heap/Heap.h"

Elision::Elision(int iMaxIn, int iMaxOut) : max_in(iMaxIn > 0 ? iMaxIn : 0), max_out(iMaxOut), store(nullptr) {
    if (max_in > 0) store = static_cast<int*>(HeapAllocate(static_cast<unsigned>(max_in) * sizeof(int), 16, __LINE__, "Unspecified"));
    // With max_in at 0, clear and add never touch the null store.
    if (!store) max_in = 0;
    clear();
}

Elision::~Elision() {
    if (store) HeapFree(store);
}

void Elision::clear() {
    for (int i = 0; i < max_in; ++i) store[i] = -1;
}

bool Elision::add(const Entry& e) {
    if (e.out_val < -1 || e.out_val >= max_out || e.in_val_cnt < 0) return false;
    for (int i = 0; i < e.in_val_cnt; ++i)
        if (e.in_val[i] < 0 || e.in_val[i] >= max_in) return false;
    for (int i = 0; i < e.in_val_cnt; ++i) store[e.in_val[i]] = e.out_val;
    return true;
}
