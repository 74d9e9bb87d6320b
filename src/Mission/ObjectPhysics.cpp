/*
 * Holds the one shared table of physics calls, with its entries null until they are filled in.
 */
#include "Mission/ObjectPhysics.h"

ObjectPhysics& GetObjectPhysics()
{
    static ObjectPhysics s_Physics{};
    return s_Physics;
}
