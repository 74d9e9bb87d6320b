// The loaded level: one "SET*" file holding a city's scenery (a tree of placed models), its
// terrain collision grid, its compiled textures, its static shadow casters, its water model
// numbers and the collision models of its static objects. The body is read with one
// asynchronous read into one heap block and every stored offset is turned into a pointer in place.
//
// Design choice: every offset, count and length is checked against the body before it is used;
// a level that fails any check (its terrain grid included) stays loaded but inert (no scenery, no
// ground, no static objects) until the next DestroyLevel, and says why in GetRefusal.
#pragma once

#include "Level/LodTree.h"
#include "Level/TerrainGrid.h"
#include "System/File.h"
#include "system/Types.h"

#include <cstdint>

class CBasicRenderer;
struct MMmodelList;

struct _tagSCCHUNKHEADER {
    char Ident[4]; // "SET*"
    int iVersion;  // 9
    unsigned Length;
    unsigned pad;
};
static_assert(sizeof(_tagSCCHUNKHEADER) == 16);

struct _tagLEVELHEADER {
    int iOffsetVisuals;
    int iOffsetCollision;
    int iOffsetTextures;
    int iOffsetPhysics;
};

struct _tagVISUALHEADER {
    int iOffsetScene;
    int iOffsetShadows;
    int iOffsetWater;
    int iPad;
};

struct _tagMODELHEADER {
    int nModels;
    int iLodModels;
    int iPad[2];
};

struct _tagWATER_INFO {
    int iTopWaterA;
    int iTopWaterB;
    int iBottomWaterA;
    int iBottomWaterB;
};

// The level's static collision objects: object i is model i of the level's model list, placed by
// transform i. pTransforms is a guest address once the level is resolved.
struct _tagPHYSICS_TRANSFORM {
    MAv3 position;
    MAq orientation;
};
static_assert(sizeof(_tagPHYSICS_TRANSFORM) == 32);

struct _tagPHYSICS_HEADER {
    int nObjects;
    int iLength;
    uint32_t pTransforms;
    int iPad;
};
static_assert(sizeof(_tagPHYSICS_HEADER) == 16);

struct ShadowModel;
class ModifiableModel;

// One static shadow caster: the volume built for the sun once, with what draws it.
struct _tagSHADOW {
    MAv4 scale;             // dequantisation of the volume (makeShadow)
    MAv4 translate;
    MAm4 instance;          // the caster's placement
    MAv4 instanceScale;     // (1, 1, 1)
    BoundingSphere boundingSphere;
    ModifiableModel* pVolume;
    void* pSilhouette;      // not used here
};

enum { LEVEL_VERSION = 9 };

class CLevel {
public:
    CLevel();
    ~CLevel();

    BOOL OpenLevel(const char* pName);
    BOOL OnUpdateRead();
    int GetBytesRemaining() const { return 0; }
    BOOL LoadLevel();
    // A whole level file already in memory (tools and checks): the header tests of OpenLevel,
    // one block for the body, then LoadLevel. False when no block is had or LoadLevel refuses.
    BOOL LoadLevelImage(const void* pFile, unsigned uSize);
    BOOL Activate(BOOL bActive);
    BOOL IsActive() const { return m_bWorldActive; }
    void DestroyLevel();
    // The static shadow volumes, then Draw3DObjects.
    void OnRender3D(CBasicRenderer* pRenderer);
    // Switches the renderer's lighting on and the object-to-world transform to the identity, then
    // walks the model tree (its shadow instances adding their volumes).
    void Draw3DObjects(CBasicRenderer* pRenderer);
    void SetVisibleZones(unsigned uMask);
    unsigned GetVisibleZones() const;

    TCworldGrid* GetTerrain() const { return m_pTerrainGrid; }
    LodModel* GetModel(int i) const;
    _tagPHYSICS_HEADER* GetPhysicsHeader() const { return m_pPhysicsHeader; }
    MMmodelList* GetPhysicsModels() const { return m_pPhysicsModels; }
    // Why the last OpenLevel or LoadLevel refused the level (null when it did not). An OpenLevel
    // that failed without a reason found the file but could not open it yet: the drive is busy.
    const char* GetRefusal() const { return m_pszRefusal; }
    // The file of the last OpenLevel ("levels\\London.lvl"); "" for an image in memory.
    const char* GetFileName() const { return m_szFileName; }
    void Dump() const {}
    bool AssertValid() const { return m_pModelHeader != nullptr; }

    BOOL m_bWorldActive;
    uint64_t m_pKestravaLevel; // the body block (a host pointer)
    _tagSCCHUNKHEADER m_FileHeader;
    int m_iCurrentActor;
    void* m_pCollisionData;
    MMmodelList* m_pPhysicsModels = nullptr;
    _tagPHYSICS_HEADER* m_pPhysicsHeader = nullptr;
    LodTree* m_pLodTree;
    LodModel* m_pLodModels;
    _tagWATER_INFO m_WaterInfo;
    void* m_pInstances;
    _tagMODELHEADER* m_pModelHeader;
    _tagLEVELHEADER* m_pLevelHeader;
    _tagVISUALHEADER* m_pVisualHeader;
    void* m_pTextureInfo; // the compiled texture set inside the block, resolved in place
    CFile m_LevelFile;
    uint64_t m_dwShadowModels;
    _tagSHADOW* m_pShadows;
    // The shadows block's offset table; its words become the guest addresses of the casters'
    // shadow models.
    uint32_t* m_ppShadowModels;
    TCworldGrid* m_pTerrainGrid = nullptr;

private:
    uint8_t* Body() const { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(m_pKestravaLevel)); }
    bool Fits(int64_t offset, int64_t size, int64_t align) const;
    bool PreparePhysics();
    bool PrepareLevelData();
    bool CheckShadows(int iOffsetShadows) const;
    bool InitializeShadowModels();
    void AddStaticShadowVolumes(CBasicRenderer* pRenderer);
    void FreeShadows();
    void ReleaseTreeShadows();
    BOOL Refuse(const char* pWhy);
    void ClearPointers();

    bool m_bReadPending = false;
    bool m_bDestructing = false;
    const char* m_pszRefusal = nullptr;
    char m_szFileName[96] = "";
    unsigned m_uFileLength = 0; // length of the open file, for the header's Length
    unsigned m_uTreeCasters = 0; // the shadow instances the resolved tree places
};
