// The collision models of props placed as static arena toys. A static toy is made of plain static
// bodies, one per collision primitive (primitive 0 of a model of several is the whole toy's outline
// and is not used), each a single-primitive copy of the prop's model. The copies are made once
// per toy, on first demand, and shared by every placed copy of that toy until the arena's edit
// state ends.
#pragma once

#include "system/ClassInfo.h"
#include "system/Maths.h"
#include "system/Types.h"

struct OBobject;
struct PHcollisionModel;
struct PHengine;
struct _tagPROP;

// The single-primitive copies of a toy's collision model, one per primitive (of a model of
// several, all but primitive 0, the whole toy's outline), made in one heap block: the block, with
// the count in *pCount, or null when the model has no primitive or the heap has no room. Copy k of
// a block made so is StaticToyCopy(block, k); the arena's own toy cache makes its copies so too.
PHcollisionModel* StaticToyMakeCopies(PHcollisionModel* pModel, s32* pCount, const char* pszTag);
PHcollisionModel* StaticToyCopy(PHcollisionModel* pBlock, int k);

struct CStaticToyCollisionPrimitive {
    s32 id;
    s32 colModelCount;
    PHcollisionModel* collisionModel; // colModelCount single-primitive models in one heap block
};

class CStaticToysCache {
public:
    enum { MAX_TOYS = 50 };

    bool Initialise();
    void Finalise();
    // The entry of toy i (a mission prop index), or null from 50 on.
    CStaticToyCollisionPrimitive* GetStaticToy(int i);
    // Single-primitive model k of the toy, its copies made first when there are none yet; null
    // for a toy out of range, without a prop or collision model, when the heap has no room for
    // the copies (the entry is then left as it was) or for k not below the number of copies.
    PHcollisionModel* GetCollisionModel(int iToy, int k);
    // Whether the first model of an arena toy group is a static toy.
    bool IsToyStatic(int iGroup);
    // Frees the copies of one toy (also what Finalise does for each).
    void Forget(int iToy);

    CStaticToyCollisionPrimitive staticToys[MAX_TOYS];
};

extern CStaticToysCache g_PropToysCache;

// The bodies of prop iToy of the mission placed as a static toy at a position and orientation:
// one body for a one-primitive model, n - 1 for n primitives (from primitives 1 on), each static,
// line-check mask 1, collision group 2. All go to the owner's list of static bodies (the arena's
// prop actor) in order; the first is returned. Nothing is made, and the cache is left as it was,
// for a toy index out of range, a model whose copies or bodies cannot be made, or several bodies
// with no arena actor to hold them.
OBobject* CreatePropPhysicsObject(PHengine* pEngine, _tagPROP* pProp, MAv3* pPosition, MAq* pOrientation, int iToy,
                                  HOBJECT hOwner);
