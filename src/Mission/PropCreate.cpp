// The mission's side of props: its prop table (relocated with the mission, which is refused
// whole when its table is), and props made for its actors in pool slots.

#include "Mission/Mission.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/PropTable.h"
#include "Renderer/Shadow.h"

_tagPROP* CMission::GetPropRecord(int i) {
    if (!m_bPropTable || !m_pMission) return nullptr;
    return PropTableGetProp(reinterpret_cast<_tagPROPTABLE*>(m_pMission + m_Header.uiProps), i);
}

CProp* CMission::CreateProp(HOBJECT hOwner, int iProp, const MAv3& position, const MAq& rotation, unsigned uFlags,
                            BOOL bStaticToy) {
    CProp* pProp = PropPoolNewProp();
    if (!pProp) return nullptr;
    if (!pProp->Create(hOwner, iProp, position, rotation, 1, uFlags, bStaticToy)) {
        PropPoolDeleteProp(pProp);
        return nullptr;
    }
    return pProp;
}
