// IPropStreamIn: what a node's OnReadProperties reads its settings through. Every reader answers
// 1 when a property of that name and type was found and stored, else 0 with the output unchanged.
#pragma once

#include "system/ClassInfo.h"
#include "system/Maths.h"

// Separates what an object asks for, a value by name and type, from where it is stored. Callers
// see the abstract readers, and CPropStreamIn answers them out of the CPropStream it points to.
// The item structs are filled by copying a record's data straight over them, so their field order
// and sizes are part of the stored format.
class CPropStream;
class IInputStream;

struct _tagIMAGEITEM {
    s32 group; // a MATERIAL_GROUP
    u32 uIdent;
};
// The reader demands sizeof bytes of data, so a larger struct would make it refuse records of the
// present size.
static_assert(sizeof(_tagIMAGEITEM) == 8);

// The halves differ in sign: stored 0xFFFF reads as 65535 in StringID and as -1 in iIndex.
struct _tagTEXTITEM {
    u16 StringID;
    s16 iIndex;
};
static_assert(sizeof(_tagTEXTITEM) == 4);

struct _tagAUDIOCLIP {
    s32 blockIndex;
    s32 bankIndex;
    s32 sampleIndex;
};
static_assert(sizeof(_tagAUDIOCLIP) == 12);

class IPropStreamIn {
public:
    // Takes PROP_INT and PROP_INT2 records alike; an enum record does not match and needs
    // ReadPropEnum.
    virtual BOOL ReadPropInt(const char* pszName, int& iValue) = 0;
    virtual BOOL ReadPropEnum(const char* pszName, int& iValue) = 0;
    virtual BOOL ReadPropBool(const char* pszName, unsigned& bValue) = 0;
    // Gives the string's id, not its text.
    virtual BOOL ReadPropString(const char* pszName, int& iStringID) = 0;
    virtual BOOL ReadPropFloat(const char* pszName, float& fValue) = 0;
    virtual BOOL ReadPropVector(const char* pszName, MAv3& vectValue) = 0;
    virtual BOOL ReadPropVector(const char* pszName, MAv4& vectValue) = 0;
    virtual BOOL ReadPropActorRef(const char* pszName, HOBJECT& hObject) = 0;
    virtual BOOL ReadPropImageItem(const char* pszName, _tagIMAGEITEM& item) = 0;
    virtual BOOL ReadPropTextItem(const char* pszName, _tagTEXTITEM& item) = 0;
    virtual BOOL ReadPropInputStreamRef(const char* pszName, int& iValue) = 0;
    virtual BOOL ReadPropAudioClip(const char* pszName, _tagAUDIOCLIP& clip) = 0;
    virtual BOOL ReadPropInputStream(const char* pszName, IInputStream** ppStream) = 0;

protected:
    // Protected and not virtual: a reader cannot be deleted through this interface, so whoever
    // created it must destroy it.
    ~IPropStreamIn() = default;
};

// Being final keeps the non-virtual destructor sound, as no derived object can be deleted through
// this type.
class CPropStreamIn final : public IPropStreamIn {
public:
    // Keeps the pointer without owning it, so the stream must outlive the reader. With a null
    // stream the reads find nothing and answer 0.
    explicit CPropStreamIn(CPropStream* pStream) : m_pStream(pStream) {}

    BOOL ReadPropInt(const char* pszName, int& iValue) override;
    BOOL ReadPropEnum(const char* pszName, int& iValue) override;
    BOOL ReadPropBool(const char* pszName, unsigned& bValue) override;
    BOOL ReadPropString(const char* pszName, int& iStringID) override;
    BOOL ReadPropFloat(const char* pszName, float& fValue) override;
    BOOL ReadPropVector(const char* pszName, MAv3& vectValue) override;
    BOOL ReadPropVector(const char* pszName, MAv4& vectValue) override;
    BOOL ReadPropActorRef(const char* pszName, HOBJECT& hObject) override;
    BOOL ReadPropImageItem(const char* pszName, _tagIMAGEITEM& item) override;
    BOOL ReadPropTextItem(const char* pszName, _tagTEXTITEM& item) override;
    BOOL ReadPropInputStreamRef(const char* pszName, int& iValue) override;
    BOOL ReadPropAudioClip(const char* pszName, _tagAUDIOCLIP& clip) override;
    BOOL ReadPropInputStream(const char* pszName, IInputStream** ppStream) override;

    CPropStream* GetStream() const { return m_pStream; }

private:
    // The data of the named record when it has one of the two types and at least uSize bytes.
    const u8* Find(const char* pszName, int iType, int iOtherType, unsigned uSize);

    CPropStream* m_pStream;
};
