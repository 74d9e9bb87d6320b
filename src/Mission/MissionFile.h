// The mission file (".mps", version 21): one file read whole into one heap block and relocated in
// place. Its records are declared here with their stored widths, and one function checks a block
// and relocates it.
//
// Design choice: every count, offset, index and record of the whole block is checked first, and
// only a block that passes every check is written to. A refused block is left exactly as it was
// read; the reason is kept for the caller (the game prints it, kvcheck reports it).
#pragma once

#include "Mission/ScoreEntry.h"
#include "system/Types.h"

struct a_ASSkinBank;

enum { MISSION_VERSION = 21 };

enum EMS_MissionType {
    EMS_MT_None = 0,
    EMS_MT_Career = 1,
    EMS_MT_ArenaGame = 2,
    EMS_MT_ArenaEditor = 3,
    EMS_MT_Debug = 4,
    EMS_MT_FlyThrough = 5,
    EMS_MT_Trailer = 6,
    EMS_MT_PadRecording = 7,
    EMS_MT_Drive = 8,
};

enum EMS_MissionSubType {
    EMS_MST_None = 0,
    EMS_MST_ArenaGame_BarrelChase = 1,
    EMS_MST_ArenaGame_AutoTest = 2,
    EMS_MST_ArenaGame_RaceTrack = 3,
    EMS_MST_ChaseMission = 4,
};

enum EMS_Level {
    EMS_LEV_None = 0,
    EMS_LEV_London = 1,
    EMS_LEV_Egypt = 2,
    EMS_LEV_Switzerland = 3,
    EMS_LEV_Bangkok = 4,
    EMS_LEV_Monaco = 5,
    EMS_LEV_Louisiana = 6,
    EMS_LEV_Arena = 7,
};

enum EMS_MissionID { EMS_MID_None = 0, EMS_MID_NotAGameMission = 1 };

struct _tagMISSION_HEADER {
    u32 ident;
    u32 iVersion;
    u32 uiTSD;
    u32 uiSkins;
    u32 uiProps;
    u32 uiStringTable;
    u32 uiPadding;
};
static_assert(sizeof(_tagMISSION_HEADER) == 28);

// 36 bytes are read; iSize holds the bytes after itself in the file, iSize + 4 once loaded.
struct _tagMISSION_SETTINGS {
    s32 iSize;
    s32 type;
    s32 subType;
    s32 level;
    u32 iTimeLimit;
    float fRendererDrawDistance;
    s32 missionID;
    float fLodDistance;
    s16 i16ShadowDistance;
    s16 i16PedestrianDistance;
};
static_assert(sizeof(_tagMISSION_SETTINGS) == 36);

struct _tagMISSION_INFO {
    s32 iSize;
    s32 nPhysicsVolumes;
    s32 pad[2];
};
static_assert(sizeof(_tagMISSION_INFO) == 16);

struct MissionSoundBankRequest {
    s32 block;
    s32 bank;
};
static_assert(sizeof(MissionSoundBankRequest) == 8);


// pStream holds the created stream's guest address (0: none yet).
struct _tagINPUT_STREAM {
    s32 iActorID;
    s32 eStreamType;
    u32 pStream;
    s32 iTypeSpecific;
    u32 uObjectKey[2];
    u32 pad[2];
};
static_assert(sizeof(_tagINPUT_STREAM) == 32);

struct _tagACTOR_OBJECT {
    s32 type;
    s32 pad[3];
};
static_assert(sizeof(_tagACTOR_OBJECT) == 16);

// Follows a type-1 actor object. collision is an offset from this record's start; the others from
// 16 bytes past it. 0 means none; guest addresses once relocated.
struct _tagACTOR_OBJECT_DATA {
    s32 flags;
    u32 clean;
    u32 collision;
    u32 shadow_model;
    u32 damaged;
    s32 nFragments;
    s32 pad[2];
};
static_assert(sizeof(_tagACTOR_OBJECT_DATA) == 32);

struct _tagFRAGMENT {
    float matTransform[16];
    u32 geometry;
    u32 collision;
    u32 shadow_model;
    u32 pad;
};
static_assert(sizeof(_tagFRAGMENT) == 80);

// Followed by iSize bytes of creation data, then the property block.
struct _tagACTOR_INSTANCE {
    float matOrientation[16]; // rows; the position in row 3
    u8 type;
    u8 pad;
    s16 StringID;
    u32 flags;
    u32 ObjectKey[2];
    u32 padding[3];
    s32 iSize;
};
static_assert(sizeof(_tagACTOR_INSTANCE) == 96);

struct _tagWIRE {
    u8 type;
    u8 pad[3];
    u32 node;
};
static_assert(sizeof(_tagWIRE) == 8);

// Followed by uWires wires, a u32 creation-data size, the creation data and the property block.
struct _tagLOGIC_NODE {
    u8 type;
    u8 pad;
    s16 nameID;
    u32 uFlags;
    u32 ObjectKey[2];
    u32 uWires;
};
static_assert(sizeof(_tagLOGIC_NODE) == 20);

struct _tagACTOR_SET {
    s32 nActors;
    // nActors instance indices follow
};

struct _tagTRAILER_CLIP {
    s32 iClipID;
    s32 nActors;
    s32 nLogic;
    // nActors instance indices, then nLogic node indices
};

struct _tagTRAILER_SLOT {
    s32 nClips;
    s32 iBaseIndex;
};

struct _tagTRAILER_INFO {
    s32 nSlots;
    s32 nClips;
    const _tagTRAILER_SLOT* pSlots;
    const s32* pClipIDs;
};

// Where each section of a checked block lies: byte offsets from the block's start, so the layout
// means the same before and after relocation.
struct MissionLayout {
    u32 uSize;
    u32 uChain;     // sound bank requests
    u32 uScore;     // count word of the score blocks
    s32 nScore;
    u32 uStreams;   // first stream record
    s32 nStreams;
    u32 uNPC;       // count word of the non-player cars
    s32 nNPC;
    u32 uObjects;   // first offset of the actor objects
    s32 nObjects;
    u32 uInstances; // first offset of the actor instances; the handle slots follow the offsets
    s32 nInstances;
    u32 uNodes;     // first offset of the logic nodes; the handle slots follow the offsets
    s32 nNodes;
    u32 uSets;
    s32 nSets;
    u32 uClips;
    s32 nClips;
    u32 uTrailerWord;  // the trailer-slot offset word
    u32 uVehicleWords; // the two vehicle table offset words
    // The extent of each block the header names: from its start to the next block's start (one
    // of these or an embedded car's image) or the file's end; 0 when the file has no such block.
    // Each block is checked and relocated within its own extent only. The string table's runs to
    // the file's end: it rewrites only its own offset words, which no other record may hold.
    u32 uStringBytes;
    u32 uTsdBytes;
    u32 uSkinBytes;
    u32 uPropBytes;
    // The prop table: 0 none (or not a version-3 "PROP" table, which is not used), 1 a version-3
    // "PROP" table (relocated once loaded; a mission whose table its own checks refuse is refused).
    s32 iPropTable;
};

// Checks the whole block (it may lie anywhere in memory and is not changed). On refusal returns 0
// and *ppszWhy (when given) names the first fault.
BOOL MissionCheckImage(const u8* pBlock, unsigned uSize, MissionLayout* pLayout, const char** ppszWhy);

// Checks, then relocates the block in place (it must lie in main memory): the string table, the
// texture set, the skin bank (into *pSkins when given), the prop table (when it is a version-3
// "PROP" table; one its own checks refuse refuses the mission), the embedded non-player
// cars (through the vehicle loader), the actor objects' collision blocks (each field then holds its
// model list) and geometry (against the mission's texture set: a file with geometry and no texture
// set is refused), every section's offsets to guest addresses, handle slots and stream slots
// cleared, the settings' size made whole. Nothing is written when a check of the
// mission's own fails; a block the string table, texture set, skin bank or vehicle loader refuses
// is fit only to be freed.
BOOL MissionLoadImage(u8* pBlock, unsigned uSize, MissionLayout* pLayout, const char** ppszWhy,
                      a_ASSkinBank* pSkins = nullptr);

// The name of variant iVariant of a disc recording's data {count, name}: "Recorded\\name" for
// count 0, else the name formatted with the variant. Returns 0 when the name is not a format with
// exactly one integer conversion or the result does not fit in uBuffer bytes.
BOOL MissionRecordingName(const char* pszName, int nCount, int iVariant, char* pBuffer, unsigned uBuffer);
