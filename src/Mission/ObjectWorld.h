// What the object model needs from the system and the mission at run time, as one table of
// functions. The system object fills it when it is made; tests fill it with their own worlds. An
// entry left null gives the quiet answer (no world, no streamer, no actors, no mission).
#pragma once

#include "system/ClassInfo.h"

class CHandleManager;
class CStringTable;
class IInputStream;

struct ObjectWorld {
    CHandleManager* pHandles;                             // the system's handle table
    BOOL (*IsWorldActive)();                              // the level is active
    void (*ServiceStreamer)();                            // keeps a playing movie fed in long loops
    _tagOBJECT* (*AllocateActor)();                       // the mission's next actor record, or 0
    void (*ReleaseActor)(_tagOBJECT* pObject);
    BOOL (*GetInstanceHandle)(int iIndex, HOBJECT* phObject); // the mission's instance handles; 0 out of range
    IInputStream* (*ResolveInputStream)(int iIndex, HOBJECT hObject);
    void (*NotifyNodeSuccess)(HOBJECT hObject, unsigned uParam);
    void (*NotifyNodeFailure)(HOBJECT hObject, unsigned uParam);
    void (*NotifyNodeSpecific)(HOBJECT hObject, unsigned n);
    CStringTable* (*GetStringTable)();                    // the loaded mission's string table
};

ObjectWorld& GetObjectWorld();

// Convenience wrappers that give the quiet answer for a null entry.
BOOL ObjectWorld_IsWorldActive();
void ObjectWorld_ServiceStreamer();
CStringTable* ObjectWorld_GetStringTable();
