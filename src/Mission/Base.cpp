/*
 * Holds the frame counters and renderer pointer shared by all objects, compares class names for
 * type checks, and passes both counters through one routine for saving and loading.
 */
#include "Mission/Base.h"

#include <cstring>

#include "System/Serialise.h"

_tagCLASSPROPERTY g_NoClassProperties[] = {{PROPTYPE_TERM, nullptr, 0, 0}};

const CRuntimeClass CBase::classCBase = {"CBase"};
u32 CBase::m_uCurrentFrame = 0;
u32 CBase::m_uGameFrame = 0;
CBasicRenderer* CBase::m_pRenderer = nullptr;

BOOL CBase::IsKindOf(const CRuntimeClass& rClass) const
{
    // A missing record or name matches nothing, which also keeps null pointers away from strcmp.
    const CRuntimeClass* pMine = GetRuntimeClass();
    if (pMine == nullptr || pMine->m_pszClassname == nullptr || rClass.m_pszClassname == nullptr)
        return 0;
    return std::strcmp(pMine->m_pszClassname, rClass.m_pszClassname) == 0;
}

void CBase::SerialiseBase(ISerialise& s)
{
    s.Serialise(&m_uGameFrame, sizeof(m_uGameFrame));
    s.Serialise(&m_uCurrentFrame, sizeof(m_uCurrentFrame));
}

CBasicRenderer* CBase::SetRenderer(CBasicRenderer* pRenderer)
{
    CBasicRenderer* pPrevious = m_pRenderer;
    m_pRenderer = pRenderer;
    return pPrevious;
}
