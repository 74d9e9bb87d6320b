// The picture chunks the stream player pushed and the streamer has not shown yet: a list of at
// most four nodes, each a block of the queue's own pool holding a 16-byte head and the chunk.
// The command handler appends at the tail and the per-frame update takes the head; both run on
// the game's thread here (the handler from the idle hook), so no masking is needed around them.
#pragma once

#include "System/Heap/HeapNew.h"
#include "hw/memory.h"
#include "xavstr/ee/MemPool.h"

struct FrameQNode {
    int size;   // bytes of data
    int frames; // pictures in the data
    hw::GPtr<FrameQNode> next;
    hw::GPtr<char> data; // just behind this head, in the same block
};
static_assert(sizeof(FrameQNode) == 16);

class FrameQueue {
    KV_HEAP_NEW
public:
    static constexpr int kNodes = 4;
    // size: the largest chunk plus the 16-byte node head.
    explicit FrameQueue(int size);
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Appends a copy of the chunk; returns the new count. A chunk that no block can hold, or one
    // pushed with every block in use, is not taken (the count is unchanged).
    int push(char* data, int size, int frames);
    bool head(char** data, int* size, int* frames);
    // Drops the head; returns the count left.
    int pop();
    int count() const { return cnt; }
    // Whether the heap gave the queue its blocks.
    bool holdsChunks() const { return mp && mp->blocks() > 0; }

private:
    FrameQNode* fqn;
    MemPool* mp;
    int cnt;
    int limit; // bytes of data a node may hold: the size given less the head
};
