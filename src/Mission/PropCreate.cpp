// The mission's side of props: its prop table (relocated with the mission; a table refused then is
// refused again here, and a table relocated already is recognised), and
// props made for its actors in pool slots.
#include <cstdio>

#include "Mission/Mission.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/PropTable.h"
#include "Renderer/Shadow.h"

_tagPROP* CMission::GetPropRecord(int i) {
    if (!m_bPropTable || !m_pMission) return nullptr;
    auto* pTable = reinterpret_cast<_tagPROPTABLE*>(m_pMission + m_Header.uiProps);
    if (pTable->iVersion == PROPTABLE_REFUSED) return nullptr;
    if (!PropTableResolve(pTable, m_Layout.uPropBytes, enableShadows)) {
        std::printf("Mission props: the prop table is refused (%s); no props\n", PropTableLastError());
        return nullptr;
    }
    return PropTableGetProp(pTable, i);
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
