#include "Actors/Part.h"

void Part::Traverse(Callback callback, char* data)
{
    // Pre-order without recursion along the sibling chain.
    for (Part* p = this; p; p = p->sibling) {
        callback(p, data);
        if (p->child)
            p->child->Traverse(callback, data);
    }
}
