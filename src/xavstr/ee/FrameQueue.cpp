/*
 * Keeps pushed chunks in arrival order in a linked list whose nodes live in blocks of one pool.
 * push copies the caller's data in, head lends a pointer into the first node, and pop gives that
 * block back, so the pointer must not be used after pop.
 */
#include "xavstr/ee/FrameQueue.h"

#include <cstring>

FrameQueue::FrameQueue(int size)
    : fqn(nullptr), mp(new MemPool(kNodes, size, 128)), cnt(0), limit(size - static_cast<int>(sizeof(FrameQNode))) {}

FrameQueue::~FrameQueue() { delete mp; }

int FrameQueue::push(char* data, int size, int frames) {
    // The stream player writes at most the buffer size it announced; anything longer would run
    // past the block.
    if (!mp || size < 0 || size > limit) return cnt;
    auto* node = static_cast<FrameQNode*>(mp->obtain());
    if (!node) return cnt;
    node->size = size;
    node->frames = frames;
    node->next = nullptr;
    node->data = reinterpret_cast<char*>(node) + sizeof(FrameQNode);
    if (size) std::memcpy(node->data.get(), data, static_cast<size_t>(size));
    if (!fqn) {
        fqn = node;
    } else {
        FrameQNode* last = fqn;
        while (last->next) last = last->next.get();
        last->next = node;
    }
    return ++cnt;
}

bool FrameQueue::head(char** data, int* size, int* frames) {
    if (!fqn) return false;
    if (data) *data = fqn->data.get();
    if (size) *size = fqn->size;
    if (frames) *frames = fqn->frames;
    return true;
}

int FrameQueue::pop() {
    if (!fqn) return cnt;
    FrameQNode* node = fqn;
    // The next link is read before the release, which takes back the block holding it.
    fqn = node->next.get();
    mp->release(node);
    return --cnt;
}
