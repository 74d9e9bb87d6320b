// TEMPORARY: see Part.h.
#include "Mission/Part.h"

#include "Mission/MemPool.h"
#include "Mission/ObjectPhysics.h"

void CPart::Release() {
    if (g_pMemPool) {
        g_pMemPool->DeleteShadow(shadowVolumes[0]);
        g_pMemPool->DeleteShadow(shadowVolumes[1]);
        g_pMemPool->DeletePart(m_pChild);
        g_pMemPool->DeletePart(m_pSibling);
    }
    // Cleared so that a second Release, such as the destructor's after a pool slot was released by
    // hand, does not give the same part or shadow back twice.
    shadowVolumes[0] = shadowVolumes[1] = nullptr;
    m_pChild = m_pSibling = nullptr;
    if (m_pPhysicsObject && GetObjectPhysics().Kill) GetObjectPhysics().Kill(m_pPhysicsObject);
    m_pPhysicsObject = nullptr;
}
