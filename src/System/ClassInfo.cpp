/*
 * Keeps a linked list of class descriptions, which each CClassInfo joins from its own constructor,
 * and finds them by name; the last functions get a class name or object from a handle's record.
 */
#include "system/ClassInfo.h"

#include <cstring>

#include "Mission/CmdTarget.h"

// Head of the registry. Plain zero-initialised data, so registrations made by static constructors
// of any translation unit find it ready whatever the order of initialisation.
CClassInfo* __gpClassList = nullptr;

CClassInfo::CClassInfo(const char* name, const char* baseName, _tagCLASSPROPERTY* properties, DWORD flags)
{
    dwFlags = flags;
    dwProperties = 0;
    if (properties != nullptr) {
        // The table must end with a PROPTYPE_TERM entry, which is not counted: two properties and
        // the terminator give 2.
        while (properties[dwProperties].Type != PROPTYPE_TERM)
            ++dwProperties;
    }
    pProperties = properties;
    pObject = nullptr;
    pszClassname = name;
    pszBaseClassname = baseName;
    pNextInfo = nullptr;
    RegisterClass(this);
}

// New entries go to the head, so when two share a name FindClassInfo returns the one registered
// later.
CClassInfo* RegisterClass(CClassInfo* pInfo)
{
    CClassInfo* pPrevious = __gpClassList;
    pInfo->pNextInfo = pPrevious;
    __gpClassList = pInfo;
    return pPrevious;
}

CClassInfo* GetClassList()
{
    return __gpClassList;
}

CClassInfo* FindClassInfo(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (CClassInfo* p = __gpClassList; p != nullptr; p = p->pNextInfo) {
        if (p->pszClassname != nullptr && std::strcmp(p->pszClassname, name) == 0)
            return p;
    }
    return nullptr;
}

void DumpClassList()
{
}

void DeleteClassObject(CCmdTarget* pObject)
{
    delete pObject;
}

const char* GetClassName(HOBJECT hObject)
{
    // Neither value reaches HandleRecord.
    if (hObject == nullptr || hObject == HOBJ_BROADCAST)
        return nullptr;
    CClassInfo* pInfo = HandleRecord(hObject)->pClassInfo;
    return pInfo != nullptr ? pInfo->pszClassname : nullptr;
}

CCmdTarget* __GetClassPointer(HOBJECT hObject)
{
    if (hObject == nullptr || hObject == HOBJ_BROADCAST)
        return nullptr;
    return HandleRecord(hObject)->pClass;
}
