// TEMPORARY: see Level.h.
#include "Level/Level.h"

#include "hw/trace.h"

CLevel::CLevel() : m_bWorldActive(0) {}
CLevel::~CLevel() = default;

void CLevel::OnRender3D(CBasicRenderer*) { hw::trace::Record("CLevel::OnRender3D"); }

void CLevel::DestroyLevel() {
    hw::trace::Record("CLevel::DestroyLevel");
    m_bWorldActive = 0;
}
