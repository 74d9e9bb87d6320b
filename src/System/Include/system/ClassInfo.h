// Run-time class registry, handles and the records that object creation and messages pass around.
// Mission files name classes by text, so every creatable class registers a CClassInfo before main;
// objects are then reached only through handles (HOBJECT), which point into the system's handle table.
#pragma once

#include "system/Types.h"

class CCmdTarget;
class CClassInfo;
struct _tagOBJECT;
struct OBobject;

// An HOBJECT points at a _tagHANDLE of the handle table; the empty base lets the two convert
// without casts that hide mistakes.
struct __tagHOBJECT {};
typedef __tagHOBJECT* HOBJECT;

// Handle value 1 addresses every live object.
inline HOBJECT const HOBJ_BROADCAST = reinterpret_cast<HOBJECT>(static_cast<uintptr_t>(1));

enum : u32 { CF_SINGLETON = 2 };

// Object flags of an actor's object record.
enum : u32 {
    OF_NODRAW = 0x1,
    OF_INACTIVE = 0x2,
    OF_BILLBOARD = 0x4,
    OF_NOTIFYON3DRENDER = 0x8,
    OF_NOTIFYON2DRENDER = 0x10,
    OF_SUPPRESSRENDERING = 0x20,
};

// Handle flags: the handle belongs to a logic node, and that node is switched on.
enum : u32 { HF_LOGICNODE = 1, HF_LOGICNODE_ENABLED = 2 };

enum PROPTYPE : int {
    PROPTYPE_NONE = 0,
    PROPTYPE_INT = 1,
    PROPTYPE_FLOAT = 2,
    PROPTYPE_STRING = 3,
    PROPTYPE_BOOLEAN = 4,
    PROPTYPE_IPOINT2 = 5,
    PROPTYPE_TERM = 1000,
};

struct _tagCLASSPROPERTY {
    PROPTYPE Type;
    const char* pszName;
    u32 id;
    u32 uiFlags;
};

struct _tagCLASSINFO {
    DWORD dwFlags;
    DWORD dwProperties;
    _tagCLASSPROPERTY* pProperties;
    HOBJECT pObject;
    const char* pszClassname;
    const char* pszBaseClassname;
    CClassInfo* pNextInfo;
};

class CClassInfo : public _tagCLASSINFO {
public:
    virtual CCmdTarget* Create() = 0;
    virtual void Destroy(void* object) = 0;

protected:
    CClassInfo(const char* name, const char* baseName, _tagCLASSPROPERTY* properties, DWORD flags);
    ~CClassInfo() = default;
};

// Puts the class at the head of the registry and returns the previous head.
CClassInfo* RegisterClass(CClassInfo* pInfo);
CClassInfo* GetClassList();
// The first registered class of that exact (case-sensitive) name, or 0.
CClassInfo* FindClassInfo(const char* name);
// Prints nothing: the list is dumped when a mission names an unknown class.
void DumpClassList();

struct CRuntimeClass {
    const char* m_pszClassname;
};

// Deletes an object made by a class's Create, through its virtual destructor (and so through the
// game heap's class-level delete).
void DeleteClassObject(CCmdTarget* pObject);

template <class T>
class TClassInfo final : public CClassInfo {
public:
    TClassInfo(const char* name, const char* baseName, _tagCLASSPROPERTY* properties, DWORD flags = 0)
        : CClassInfo(name, baseName, properties, flags) {}
    CCmdTarget* Create() override { return new T; }
    void Destroy(void* object) override { DeleteClassObject(static_cast<CCmdTarget*>(object)); }
};

// Creation record of an actor, filled by the mission loader. uSize is a version tag (40) rather
// than a sizeof: the record is larger on the host than on the console.
enum : u32 { CREATESTRUCT_SIZE_TAG = 40 };
struct _tagCREATESTRUCT {
    u32 uSize;
    u32 uCount;
    u32 uFlags;
    u32 uContext;
    HOBJECT hObject;
    int iGeometry;
    int iContext;
    void* pContext;
    OBobject* pCollision; // the physics library's PHobject (the same record)
    const char* pszClassname;
};

struct _tagCREATE_ARGS {
    int iObjectIndex;
    int iFrameMod;
};
struct _tagDELETE_ARGS {
    int iObjectIndex;
    int iFrameMod;
};

struct _tagMESSAGE {
    HOBJECT hTarget;
    void* pParam;
    DWORD dwMessageID;
    DWORD dwParam;
};

// The messages the object model itself sends.
enum : DWORD {
    MSG_CREATE = 1,
    MSG_DESTROY = 2,
    MSG_INITIALUPDATE = 3,
    MSG_READPROPERTIES = 4,
    MSG_WRITEPROPERTIES = 5,
    MSG_UPDATE = 6,
    MSG_SETHANDLE = 8,
    MSG_CAMERALOSE = 18,
    MSG_CAMERAGAIN = 19,
    MSG_CAMERAPREPARE = 26,
    MSG_TRAILERBEGIN = 28,
    MSG_QUERYPOSITION = 48,
    MSG_PATHCOMPLETE = 51,
    MSG_ENABLE = 64,
    MSG_DISABLE = 65,
    MSG_STUNTOVER = 66,
    MSG_CONTACT = 130,
    MSG_GETTRANSFORM = 190,
    MSG_WATERHIT = 224,
    MSG_SWITCHTARGETS = 256,
    MSG_SERIALISE = 336,
};

// A record of the handle table. pClass 0 means the slot is free.
struct _tagHANDLE : __tagHOBJECT {
    CCmdTarget* pClass;
    u32 uIdent;
    u32 uFlags;
    u32 uRefCount;
    _tagOBJECT* pObject;
    CCmdTarget* pMsgTarget;
    CClassInfo* pClassInfo;
    _tagHANDLE* pLastReleased;
};

inline _tagHANDLE* HandleRecord(HOBJECT h) { return static_cast<_tagHANDLE*>(h); }

// Message delivery. A null or released handle answers 0 without a call; HOBJ_BROADCAST goes to
// every live object of the handle table.
DWORD SendMessage(HOBJECT hObject, _tagMESSAGE* pMessage);
DWORD SendMessage(HOBJECT hObject, DWORD dwMessageID, void* pParam = nullptr, DWORD dwParam = 0);

const char* GetClassName(HOBJECT hObject);
CCmdTarget* __GetClassPointer(HOBJECT hObject);

