// TEMPORARY stand-in for the level package: no level is ever loaded. Replaced by the level's
// own CLevel (package, terrain grid, LOD tree).
#pragma once

#include "system/Types.h"

class CBasicRenderer;

class CLevel {
public:
    CLevel();
    ~CLevel();

    void OnRender3D(CBasicRenderer* pRenderer);
    void DestroyLevel();

    BOOL m_bWorldActive;
};
