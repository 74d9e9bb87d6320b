/*
 * Every message goes to the base class first and its result is returned unchanged; a property
 * message carrying a stream also reads the type.
 */
#include "Mission/SpecialVolume.h"

#include "Mission/PropStreamIn.h"

IMPLEMENT_CREATECLASS(CSpecialVolume, "CBaseObject", 0)

DWORD CSpecialVolume::MessageHandler(_tagMESSAGE* pMessage) {
    const DWORD dwResult = CTestVolume::MessageHandler(pMessage);
    if (pMessage->dwMessageID == MSG_READPROPERTIES && pMessage->pParam)
        static_cast<IPropStreamIn*>(pMessage->pParam)->ReadPropEnum("pType", m_iSpecialType);
    return dwResult;
}
