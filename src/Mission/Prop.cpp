// TEMPORARY: see Prop.h.
#include "Mission/Prop.h"

#include "Mission/MemPool.h"
#include "Mission/ObjectPhysics.h"

void CProp::Destroy() {
    if (g_pMemPool) {
        g_pMemPool->DeletePart(m_pRoot);
        g_pMemPool->DeleteShadow(shadowVolumes[0]);
        g_pMemPool->DeleteShadow(shadowVolumes[1]);
    }
    m_pRoot = nullptr;
    shadowVolumes[0] = shadowVolumes[1] = nullptr;
    if (m_pPhysicsObject && GetObjectPhysics().Kill) GetObjectPhysics().Kill(m_pPhysicsObject);
    m_pPhysicsObject = nullptr;
    m_pPropData = nullptr;
}
