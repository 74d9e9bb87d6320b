// CBase: the root of every object of the game (actors, logic nodes, the renderer): run-time class
// name, the shared frame counters and the current renderer. Objects are allocated from the game
// heap; run-time type checks compare class names only, never walk ancestors.
#pragma once

#include "System/Heap/HeapNew.h"
#include "system/ClassInfo.h"
#include "system/Types.h"

class CBasicRenderer;
class ISerialise;

// Declares a class's run-time class record (and, for creatable classes, its registry entry).
#define DECLARE_RUNTIMECLASS(T)                                                                     \
public:                                                                                            \
    static const CRuntimeClass class##T;                                                           \
    const CRuntimeClass* GetRuntimeClass() const override { return &class##T; }

#define DECLARE_CREATECLASS(T)                                                                      \
    DECLARE_RUNTIMECLASS(T)                                                                        \
    static TClassInfo<T> s_ClassInfo##T;                                                           \
    CClassInfo* GetClassInfo() const override { return &s_ClassInfo##T; }

#define IMPLEMENT_RUNTIMECLASS(T) const CRuntimeClass T::class##T = {#T};

// Registers T under its own name before main; baseName may be 0.
#define IMPLEMENT_CREATECLASS(T, baseName, flags)                                                   \
    IMPLEMENT_RUNTIMECLASS(T)                                                                      \
    TClassInfo<T> T::s_ClassInfo##T(#T, baseName, g_NoClassProperties, flags);

#define RUNTIME_CLASS(T) (T::class##T)

// The property table every class registers: properties are read by name at run time instead.
extern _tagCLASSPROPERTY g_NoClassProperties[];

class CBase {
    KV_HEAP_NEW


    virtual ~CBase() = default;
    virtual void OnDeletePhysics(_tagDELETE_ARGS* pArgs) {}
    virtual void OnCreatePhysics(_tagCREATE_ARGS* pArgs) {}
    virtual void Dump() {}
    virtual BOOL AssertValid() const { return 1; }
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCBase; }
    virtual CClassInfo* GetClassInfo() const { return nullptr; }

    BOOL IsKindOf(const CRuntimeClass& rClass) const;

    static void SerialiseBase(ISerialise& s);

    static CBasicRenderer* SetRenderer(CBasicRenderer* pRenderer);
    static CBasicRenderer* GetRenderer() { return m_pRenderer; }
    static void ResetGameFrame() { m_uGameFrame = 0; }
    static u32 IncreaseGameFrame() { return ++m_uGameFrame; }
    static u32 GetGameFrame() { return m_uGameFrame; }
    static u32 IncreaseFrameCounter() { return ++m_uCurrentFrame; }
    static u32 GetFrameCounter() { return m_uCurrentFrame; }

    static const CRuntimeClass classCBase;

    static u32 m_uCurrentFrame;
    static u32 m_uGameFrame;
    static CBasicRenderer* m_pRenderer;
};
