// The base of every effect: a replay snapshot of the effect's state, which most effects do not
// keep (a replay re-creates their particles from the cars and props that own them).
#pragma once

#include "System/Heap/HeapNew.h"

class IStream;

class CSfxSnapshot {
    KV_HEAP_NEW
    CSfxSnapshot() = default;
    CSfxSnapshot(const CSfxSnapshot&) = delete;
    CSfxSnapshot& operator=(const CSfxSnapshot&) = delete;

    virtual bool onReadSnapshot(IStream*) { return false; }
    virtual bool onWriteSnapshot(IStream*) { return false; }
    virtual ~CSfxSnapshot() = default;
};
