// Prop tables: the breakable props' records as they lie in a loaded package (the mission image or
// the won-toy archive), and the one pass that turns their stored offsets into pointers. The design
// choice: the whole table (every offset, record and part tree) is checked against its block before
// anything is written, each record is relocated once, and a relocated table is listed (its own
// words stay as stored) so a second pass leaves it alone; a table that fails offers no props.
#pragma once

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Geometry.h"
#include "Renderer/Shadow.h"
#include "physics/model/mmModels.h"
#include "hw/memory.h"
#include "system/Maths.h"
#include "system/Types.h"

constexpr u32 PROPTABLE_IDENT = 0x504F5250; // "PROP"
constexpr s32 PROPTABLE_VERSION = 3;

enum Part_Type { Part_Panel = 1, Part_Fragment = 5 };
enum SubPart_Type {
    PROP_PST_NONE = 0,
    PROP_PST_COLLIDE = 22,
    PROP_PST_FIRE_EFFECT1 = 23,
    PROP_PST_FIRE_EFFECT2 = 24,
    PROP_PST_SMOKE_EFFECT = 25,
    PROP_PST_LARGE_PANEL = 26,
};
enum {
    PANEL_DAMAGEABLE = 1,
    PANEL_BREAKABLE = 2,
    PANEL_BREAKABLE2 = 8,
    PANEL_BREAKS_PROP = 16,
    PANEL_STATIC_BODY = 32,
};

struct _tagPART_PANEL;

struct _tagPART {
    s32 type;
    hw::GPtr<_tagPART> pChild;
    hw::GPtr<_tagPART> pSibling;
    hw::GPtr<_tagPART> pParent;
    hw::GPtr<_tagPART_PANEL> pData;
    s32 iShadowSizeGuess;
    float fMin, fMax, fTension, fDamping, fRebound;
    s32 subtype;
};
static_assert(sizeof(_tagPART) == 48);

struct _tagPART_PANEL {
    s32 iPanelFlags;
    hw::GPtr<ConvertedGeometry> pRendererModel;
    hw::GPtr<PHcollisionModel> pCollision;
    float fMass;
    MAm4 matTransform;
    MAm4 matGfxToPhysics;
    float MomentsOfInertia[4];
    float BoundingSphere[4];
    hw::GPtr<ShadowModel> pShadowModel;
    u32 pad[3];
};
static_assert(sizeof(_tagPART_PANEL) == 192);

struct _tagPROP {
    s32 nPanels;
    s32 nCosmetics;
    float fMass;
    float fPower;
    float fBoundingSphere[4];
    float MomentsOfInertia[4];
    hw::GPtr<SCompiledTsdHeader> pTextures;
    hw::GPtr<PHcollisionModel> pCollision;
    hw::GPtr<_tagPART> pParts;
    hw::GPtr<ShadowModel> pShadowModel;
    s32 iSoundbank;
    s32 objectId;
    float fragility;
    float toughness;
    MAm4 gfxToPhysicsTransform;
    hw::GPtr<u32> pRenderModTable;
    u32 pad[3];
};
static_assert(sizeof(_tagPROP) == 160);

struct _tagPROPTABLE {
    u32 ident;
    s32 iVersion;
    hw::GPtr<SCompiledTsdHeader> pTsc;
    s32 nProps;
    hw::GPtr<_tagPROP> pProps[1];
};
constexpr u32 PROPTABLE_HEADER = 16;

// Checks and relocates the table at pTable, which has uBytes bytes up to the end of its block;
// with bGuessShadows every part gets its shadow-size guess. 1 when the table is usable (also for
// a table already relocated); 0 when it is refused, the reason in PropTableLastError.
BOOL PropTableResolve(_tagPROPTABLE* pTable, u32 uBytes, BOOL bGuessShadows);
const char* PropTableLastError();
// Prop i of a relocated table; null for an empty slot, an index outside it or a table that is not
// relocated.
_tagPROP* PropTableGetProp(const _tagPROPTABLE* pTable, int i);
// To be called before a relocated table's bytes are changed or its buffer is reused (freeing a
// heap block forgets it by itself): neither the table nor a texture set relocated inside its
// uBytes counts as relocated any more, whatever their bytes say.
void PropTableForget(const _tagPROPTABLE* pTable, u32 uBytes);
int PropTableCount(const _tagPROPTABLE* pTable);

MAm4* GetPartTransform(_tagPART* pPart);
void GuessPropShadowSizes(_tagPROP* pProp);
void GuessPartShadowSizes(_tagPART* pPart);
// The largest number of shadow batches over ten light directions, plus 2.
int GuessShadowSize(const ShadowModel* pModel, const ShadowInstanceData* pInstance);
