/*
 * Hands out one function table, zeroed when first asked for, and calls three of its entries behind
 * null checks, looking each entry up afresh so that a table filled later still takes effect.
 */
#include "Mission/ObjectWorld.h"

ObjectWorld& GetObjectWorld()
{
    static ObjectWorld s_World{};
    return s_World;
}

BOOL ObjectWorld_IsWorldActive()
{
    ObjectWorld& w = GetObjectWorld();
    return w.IsWorldActive != nullptr ? w.IsWorldActive() : 0;
}

void ObjectWorld_ServiceStreamer()
{
    ObjectWorld& w = GetObjectWorld();
    if (w.ServiceStreamer != nullptr)
        w.ServiceStreamer();
}

CStringTable* ObjectWorld_GetStringTable()
{
    ObjectWorld& w = GetObjectWorld();
    return w.GetStringTable != nullptr ? w.GetStringTable() : nullptr;
}
