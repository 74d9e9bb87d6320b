// The collision models of the arena's static toy groups, by group type: on first demand for a
// type, the collision model of the type's first model instance is copied into single-primitive
// models (the lone primitive of a one-primitive model, otherwise primitives 1 on: primitive 0 of a
// model of several is the whole toy's outline), kept in one heap block per type until the editor
// that initialised the cache finalises it.
#pragma once

#include "Game/Arena/ArenaToyTables.h"
#include "system/Types.h"

struct PHcollisionModel;

struct TStaticToyCollisionPrimitive {
    SAETGtoyGroupTypeId id;
    int colModelCount;
    PHcollisionModel* collisionModel; // colModelCount single-primitive models in one heap block
};

class CArenaStaticToysCache {
public:
    enum { MAX_TOYS = SA_ETG__Final_Group_Type };

    // Every entry: its own type, no models. Returns true.
    bool Initialise();
    // Frees every entry's block.
    void Finalise();
    // The entry of an ordinary group type, or null from SA_ETG__Final_Group_Type on.
    TStaticToyCollisionPrimitive* GetStaticToy(SAETGtoyGroupTypeId type);
    // Whether the type's first model instance is static.
    bool IsToyStatic(SAETGtoyGroupTypeId type) const;
    // Single-primitive model i of the type, the copies made first when there are none yet. Null for
    // a type out of range or without model instances, a toy with no collision model, no room on
    // the heap (the entry is left as it was) or i not below the number of copies.
    PHcollisionModel* GetCollisionModel(SAETGtoyGroupTypeId type, int i);

    TStaticToyCollisionPrimitive m_aStaticToys[MAX_TOYS] = {};
};

extern CArenaStaticToysCache g_ToysCache;
