// The drawable object record of an actor: its pose, draw flags and physics object. The mission
// keeps a fixed table of them; the renderer draws them and the flat object API reads them.
#pragma once

#include "physics/interface/phTypes.h"
#include "system/ClassInfo.h"
#include "system/Maths.h"
#include "system/Types.h"

struct _tagOBJECT {
    MAm4 matOrientation;
    MAv4 vectPosition;
    u32 uFlags;          // bit 0 hidden, bit 2 faces the camera, bit 3 receives the render message
    u32 uFrameReference; // frame number of the last draw
    int iModelIndex;     // -1: none
    PHobject* pPhysicsObject;
    HOBJECT hObject;
    _tagOBJECT* pLastReleased;
    u32 pad;
};
