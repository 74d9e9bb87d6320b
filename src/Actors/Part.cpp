/*
 * Holds the tree work the part kinds share: a plain walk, a walk that carries frames along, and
 * teardown.
 */
#include "Actors/Part.h"

#include "Renderer/Shadow.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

void Part::Traverse(Callback callback, char* data)
{
    // Pre-order without recursion along the sibling chain.
    for (Part* p = this; p; p = p->sibling) {
        callback(p, data);
        if (p->child)
            p->child->Traverse(callback, data);
    }
}

void Part::DeleteVolumesAndLinks(ModifiableModel* (&volumes)[2], OBobject* body)
{
    for (ModifiableModel*& v : volumes) {
        if (v)
            deleteShadowVolumeModel(v);
        // v refers to the caller's array, so the owner's pointer is cleared too.
        v = nullptr;
    }
    if (sibling)
        sibling->Delete();
    if (child)
        child->Delete();
    if (body)
        phObjectKill(&body->head);
}

void Part::TraverseInFrame(TransformCallback callback, Car* car, MAm4* parentXF, MAm4 local, void* data)
{
    // The callback gets this call's own copy of the frame: a change it makes reaches the child but
    // not the sibling.
    callback(this, car, &local, data);
    if (child)
        child->TraverseAndTransform(callback, car, &local, data);
    if (sibling)
        sibling->TraverseAndTransform(callback, car, parentXF, data);
}
