// CPropStream: a block of named, typed property records of one object, as a mission file stores
// it: a count, then records each starting on a 4-byte boundary of memory (the block itself may
// start anywhere, its count read byte by byte). Names are indices into the
// mission's string table and are looked up at read time. The walk is bounded by the block's
// length, so a corrupt count or record length ends the walk instead of reading past the block.
#pragma once

#include "system/ClassInfo.h"

class IStream;

struct _tagPROPERTY {
    u8 byType;
    u8 byPad;
    u16 NameID;
    s32 iLength;
    // iLength bytes of data follow
};
static_assert(sizeof(_tagPROPERTY) == 8);

enum : u8 {
    PROP_INT = 1,
    PROP_FLOAT = 2,
    PROP_STRING = 3,
    PROP_BOOL = 4,
    PROP_ENUM = 6,
    PROP_ACTORREF = 7,
    PROP_TEXTITEM = 8,
    PROP_INT2 = 9,
    PROP_VECTOR = 10,
    PROP_AUDIOCLIP = 11,
    PROP_INPUTSTREAM = 12,
    PROP_INPUTSTREAMREF = 13,
    PROP_IMAGEITEM = 14,
};

class CPropStream {
public:
    CPropStream() = default;
    virtual ~CPropStream() = default;

    // pBlock: the stored count followed by the records; uLength: the block's bytes.
    BOOL OpenReadable(HOBJECT hObject, void* pBlock, unsigned uLength);
    // uLength: the bytes from pFirst to the end of the block.
    BOOL OpenReadable(HOBJECT hObject, int nProperties, _tagPROPERTY* pFirst, unsigned uLength);
    BOOL OpenWritable(HOBJECT hObject, IStream* pFile);
    void Close();

    // The first record of that exact name, or 0 (also when writing or empty).
    _tagPROPERTY* FindProperty(const char* pszName) const;
    // The walk FindProperty makes, one record at a time: record k of the block at *puCursor (0 for
    // the first), or 0 when it does not lie whole inside the block (said on stderr); the cursor
    // then moves past it. kvcheck lists a block's records with this.
    _tagPROPERTY* NextProperty(int k, u64* puCursor) const;
    int GetPropertyCount() const { return m_nProperties; }
    // Hands the records to the object (message 4 with a CPropStreamIn).
    void ProcessPropertyStream();

    HOBJECT GetObject() const { return m_hObject; }
    IStream* GetFile() const { return m_pFile; }

private:
    int m_nProperties = 0;
    _tagPROPERTY* m_pProperties = nullptr;
    HOBJECT m_hObject = nullptr;
    IStream* m_pFile = nullptr;
    BOOL m_bWriting = 0;
    unsigned m_uLength = 0;
    unsigned m_uStart = 0; // writer: where the count goes
};
