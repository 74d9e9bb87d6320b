/*
 * Loads a "SET*" level into one heap block, turns its offsets into pointers in place and draws the
 * result. OpenLevel checks the file header and starts the body read, and OnUpdateRead calls
 * LoadLevel once that has finished; LoadLevelImage reaches LoadLevel from a copy in memory
 * instead. LoadLevel relocates physics, textures, models, tree and terrain grid in that order,
 * then builds the shadow volumes if shadows are enabled. A refusal drops the pointers into the
 * block but keeps the block, which DestroyLevel frees.
 */
#include "Level/Level.h"

#include "Level/LevelServices.h"
#include "Mission/Base.h"
#include "Renderer/BasicRenderer.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shadow.h"
#include "Renderer/ShadowPasses.h"
#include "System/ContentFault.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "hw/memory.h"
#include "hw/trace.h"
#include "physics/model/mmModels.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {
constexpr char kIdent[4] = {'S', 'E', 'T', '*'};
// Record offset 64 of a shadow caster holds a shadow-file header; its third word is the distance
// from there to the caster's shadow model.
constexpr int kCasterHeader = 64, kCasterModelWord = 72;
} // namespace

CLevel::CLevel()
    : m_bWorldActive(0), m_pKestravaLevel(0), m_FileHeader{}, m_iCurrentActor(0), m_pCollisionData(nullptr),
      m_pLodTree(nullptr), m_pLodModels(nullptr), m_WaterInfo{-1, -1, -1, -1}, m_pInstances(nullptr),
      m_pModelHeader(nullptr), m_pLevelHeader(nullptr), m_pVisualHeader(nullptr), m_pTextureInfo(nullptr),
      m_dwShadowModels(0), m_pShadows(nullptr), m_ppShadowModels(nullptr)
{
}

CLevel::~CLevel()
{
    // At the end of the program the system around the game world is already being taken apart:
    // the level gives back only what it holds itself.
    m_bDestructing = true;
    DestroyLevel();
}

// Returns 1 when the body read has been started; the level is not usable until OnUpdateRead has
// run LoadLevel and that has accepted it. A return of 0 with m_pszRefusal still null means that
// the open failed for a file the disc does hold, so the caller may try again.
BOOL CLevel::OpenLevel(const char* pName)
{
    DestroyLevel();
    m_pszRefusal = nullptr;
    // snprintf returns the length the whole text needs, so a result as large as the buffer means
    // the name was cut short.
    if (pName == nullptr || std::snprintf(m_szFileName, sizeof m_szFileName, "levels\\%s", pName) >=
                                static_cast<int>(sizeof m_szFileName)) {
        m_szFileName[0] = 0;
        m_pszRefusal = pName == nullptr ? "no level is named" : "the name is too long";
        return 0;
    }
    if (!m_LevelFile.Open(m_szFileName, CFILE_READ | CFILE_ASYNC)) {
        m_LevelFile.Close();
        // A file the archive holds may open once the drive is free; one it lacks never will.
        if (!ContentFileOnDisc(m_szFileName))
            m_pszRefusal = kContentNotOnDisc;
        return 0;
    }
    m_uFileLength = m_LevelFile.GetLength();
    const unsigned uRead = m_LevelFile.Read(&m_FileHeader, sizeof m_FileHeader);
    // The file is opened for asynchronous reads, so the header must have arrived before its ident
    // is compared.
    m_LevelFile.WaitForCompletion();
    if (uRead != sizeof m_FileHeader || std::memcmp(m_FileHeader.Ident, kIdent, 4) != 0) {
        m_LevelFile.Close();
        m_pszRefusal = uRead != sizeof m_FileHeader ? "the file is shorter than its 16-byte header"
                                                     : "the file does not start with \"SET*\"";
        m_FileHeader = {};
        return 0;
    }
    // Fits tests the alignment of offsets, not of addresses. A block aligned to 128 bytes makes
    // the two agree for the 4- and 16-byte alignments asked of it.
    void* pBody = HeapAllocate(m_FileHeader.Length, 128, __LINE__, "Unspecified");
    if (pBody == nullptr) {
        // No block to read into: the level cannot load.
        m_LevelFile.Close();
        m_pszRefusal = "the game heap has no room for the body its header claims";
        return 0;
    }
    m_pKestravaLevel = reinterpret_cast<uintptr_t>(pBody);
    // Never past the file's end; a Length larger than the file is refused by LoadLevel.
    const unsigned uAvailable = m_uFileLength - sizeof m_FileHeader;
    m_LevelFile.Read(pBody, m_FileHeader.Length < uAvailable ? m_FileHeader.Length : uAvailable);
    // From here until the read completes the block belongs to the file: it must be neither parsed
    // nor freed, and DestroyLevel waits on this flag.
    m_bReadPending = true;
    return 1;
}

// The synchronous way in, for a level file already in memory. The image is copied, so the caller
// keeps ownership of it and may release it after the call.
BOOL CLevel::LoadLevelImage(const void* pFile, unsigned uSize)
{
    DestroyLevel();
    // An image has no name, and Refuse leaves out both name and colon when this is empty.
    m_szFileName[0] = 0;
    if (pFile == nullptr || uSize < sizeof m_FileHeader)
        return 0;
    std::memcpy(&m_FileHeader, pFile, sizeof m_FileHeader);
    if (std::memcmp(m_FileHeader.Ident, kIdent, 4) != 0) {
        m_FileHeader = {};
        return 0;
    }
    void* pBody = HeapAllocate(m_FileHeader.Length, 128, __LINE__, "Unspecified");
    if (pBody == nullptr) {
        m_FileHeader = {};
        return 0;
    }
    m_pKestravaLevel = reinterpret_cast<uintptr_t>(pBody);
    m_uFileLength = uSize;
    const unsigned uAvailable = uSize - sizeof m_FileHeader;
    const unsigned uCopy = m_FileHeader.Length < uAvailable ? m_FileHeader.Length : uAvailable;
    // A piece at a time: the C library writes one copy of megabytes around the cache, and the
    // relocation that follows would read the whole body back from memory.
    constexpr unsigned kPiece = 64 * 1024;
    const uint8_t* pFrom = static_cast<const uint8_t*>(pFile) + sizeof m_FileHeader;
    // With 150,000 bytes to copy, the pieces are 65,536, 65,536 and 18,928.
    for (unsigned uDone = 0; uDone < uCopy; uDone += kPiece)
        std::memcpy(static_cast<uint8_t*>(pBody) + uDone, pFrom + uDone, uCopy - uDone < kPiece ? uCopy - uDone : kPiece);
    return LoadLevel();
}

// Called repeatedly until it returns 1, which says that no read is pending, not that the level was
// accepted: a refusal by LoadLevel shows in m_pszRefusal.
BOOL CLevel::OnUpdateRead()
{
    if (!m_bReadPending)
        return 1;
    if (!m_LevelFile.HasCompleted())
        return 0;
    m_LevelFile.Close();
    m_bReadPending = false;
    LoadLevel();
    return 1;
}

// Tells whether size bytes at a body offset lie inside the body and start aligned. Offset 0 fails
// because the level header sits there and optional sections use 0 for "absent". The 64-bit
// arguments keep a count times a record size from wrapping. In a body of 4096 bytes, 16 bytes at
// 4080 fit and 20 do not.
bool CLevel::Fits(int64_t offset, int64_t size, int64_t align) const
{
    return offset > 0 && size >= 0 && offset % align == 0 && offset + size <= static_cast<int64_t>(m_FileHeader.Length);
}

// Undoes a partial load and returns 0, so that a loader can end with it directly. The shadows go
// first, since releasing them needs the tree, caster count and array pointer that ClearPointers
// wipes. The body stays allocated.
BOOL CLevel::Refuse(const char* pWhy)
{
    std::printf("CLevel: level refused: %s%s%s\n", m_szFileName, m_szFileName[0] ? ": " : "", pWhy);
    m_pszRefusal = pWhy;
    ReleaseTreeShadows();
    FreeShadows();
    ClearPointers();
    return 0;
}

// Frees nothing: the shadow volumes and their array must be released beforehand, or their last
// reference is lost here.
void CLevel::ClearPointers()
{
    m_pCollisionData = nullptr;
    m_pTerrainGrid = nullptr;
    m_pPhysicsModels = nullptr;
    m_pPhysicsHeader = nullptr;
    m_pLodTree = nullptr;
    m_pLodModels = nullptr;
    m_pInstances = nullptr;
    m_pModelHeader = nullptr;
    m_pLevelHeader = nullptr;
    m_pVisualHeader = nullptr;
    m_pTextureInfo = nullptr;
    m_dwShadowModels = 0;
    m_pShadows = nullptr;
    m_ppShadowModels = nullptr;
    m_uTreeCasters = 0;
}

void CLevel::ReleaseTreeShadows()
{
    // A tree that places no shadow instance has no volume to give back: the walk is skipped.
    if (m_pLodTree != nullptr && m_uTreeCasters != 0)
        m_pLodTree->releaseStaticShadows();
}

// Relocation overwrites offsets with addresses, so a body may go through this once; a second run
// would read addresses as offsets.
BOOL CLevel::LoadLevel()
{
    m_pszRefusal = nullptr;
    // A level without a water block keeps these values, and SetModels below then receives -1
    // rather than numbers from an earlier level.
    m_WaterInfo = {-1, -1, -1, -1};
    uint8_t* pBody = Body();
    if (pBody == nullptr)
        return Refuse("no body");
    if (std::memcmp(m_FileHeader.Ident, kIdent, 4) != 0 || m_FileHeader.iVersion != LEVEL_VERSION)
        return Refuse("not a version 9 \"SET*\" file");
    // The file length is compared with the header size first so that the subtraction cannot wrap.
    // A file of 1,016 bytes can hold a body of at most 1,000; a longer claim would leave the end
    // of the block unread.
    if (m_FileHeader.Length < sizeof(_tagLEVELHEADER) || m_uFileLength < sizeof m_FileHeader ||
        m_FileHeader.Length > m_uFileLength - sizeof m_FileHeader)
        return Refuse("the body's length does not match the file");

    m_pLevelHeader = reinterpret_cast<_tagLEVELHEADER*>(pBody);
    const _tagLEVELHEADER& h = *m_pLevelHeader;
    // The visual header is mandatory, while physics, collision and textures may be absent, with
    // offset 0.
    if (!Fits(h.iOffsetVisuals, sizeof(_tagVISUALHEADER), 4))
        return Refuse("visual header outside the body");
    m_pVisualHeader = reinterpret_cast<_tagVISUALHEADER*>(pBody + h.iOffsetVisuals);
    // PreparePhysics and PrepareLevelData call Refuse themselves, so a failure is just passed on
    // here.
    if (h.iOffsetPhysics != 0 && !PreparePhysics())
        return 0;
    if ((h.iOffsetCollision != 0 && !Fits(h.iOffsetCollision, sizeof(TCworldGrid), 4)) ||
        (h.iOffsetTextures != 0 && !Fits(h.iOffsetTextures, 16, 16)))
        return Refuse("collision or texture section outside the body");
    m_pCollisionData = h.iOffsetCollision != 0 ? pBody + h.iOffsetCollision : nullptr;
    m_pTextureInfo = h.iOffsetTextures != 0 ? pBody + h.iOffsetTextures : nullptr;
    if (!PrepareLevelData())
        return 0;
    // Told last, so the water effect does not receive the models of a level that is then refused.
    if (gSfxWater != nullptr)
        gSfxWater->SetModels(m_WaterInfo.iTopWaterA, m_WaterInfo.iBottomWaterA, m_WaterInfo.iTopWaterB,
                             m_WaterInfo.iBottomWaterB);
    return 1;
}

// The collision models follow the physics header directly, while the placements are found through
// pTransforms, an offset from the start of the body and not of the physics block.
bool CLevel::PreparePhysics()
{
    uint8_t* pBody = Body();
    const int iOffset = m_pLevelHeader->iOffsetPhysics;
    if (!Fits(iOffset, sizeof(_tagPHYSICS_HEADER), 16))
        return Refuse("physics block outside the body");
    _tagPHYSICS_HEADER* pHeader = reinterpret_cast<_tagPHYSICS_HEADER*>(pBody + iOffset);
    if (pHeader->nObjects < 0)
        return Refuse("negative static object count");
    m_pPhysicsHeader = pHeader;
    m_pPhysicsModels = nullptr;
    if (pHeader->nObjects == 0)
        return true;
    // Physics takes model i for object i: every object needs its placement and its model.
    if (!Fits(pHeader->pTransforms, 32ll * pHeader->nObjects, 16))
        return Refuse("static object placements outside the body");
    char* pBlock = reinterpret_cast<char*>(pBody + iOffset + sizeof(_tagPHYSICS_HEADER));
    // Fits has shown that the header ends within the body, so this cannot wrap below zero.
    const unsigned uAvailable = m_FileHeader.Length - static_cast<unsigned>(iOffset) - sizeof(_tagPHYSICS_HEADER);
    MMmodelList* pList = nullptr;
    const unsigned uResult = mmResolveModelsSized(pBlock, uAvailable, &pList);
    if (pList == nullptr) {
        std::printf("CLevel: collision models refused: %u %s\n", uResult, mmErrorString(uResult));
        return Refuse("static object collision models");
    }
    if (mmModelsCount(pList) != pHeader->nObjects)
        return Refuse("static object count differs from the collision-model count");
    // Becomes an address after the last check, so the refusals above leave the offset untouched.
    pHeader->pTransforms += hw::ToGuest(pBody);
    m_pPhysicsModels = pList;
    return true;
}

// Works in two stages: first the scene, water, shadow and model tables are bounded, then the
// sections are relocated in order of dependence. Keep new checks on raw offsets in the first
// stage, as later steps may overwrite the words they read.
bool CLevel::PrepareLevelData()
{
    uint8_t* pBody = Body();
    const uint32_t uBase = hw::ToGuest(pBody);
    const uint32_t uLength = m_FileHeader.Length;
    // Taken by value, so the offsets checked here are the same ones used below, whatever
    // relocation writes into the body.
    const _tagVISUALHEADER v = *m_pVisualHeader;
    if (!Fits(v.iOffsetScene, 8, 4) || (v.iOffsetWater != 0 && !Fits(v.iOffsetWater, sizeof(_tagWATER_INFO), 4)) ||
        (v.iOffsetShadows != 0 && !Fits(v.iOffsetShadows, 4, 4)))
        return Refuse("scene, water or shadows block outside the body");
    // The first word is the offset of the model tree, which lodResolveTree checks against the body
    // length; the second is the offset of the model header.
    int32_t scene[2];
    std::memcpy(scene, pBody + v.iOffsetScene, sizeof scene);
    if (!Fits(scene[1], sizeof(_tagMODELHEADER), 4))
        return Refuse("model header outside the body");
    _tagMODELHEADER* pModels = reinterpret_cast<_tagMODELHEADER*>(pBody + scene[1]);
    if (pModels->nModels < 0 || (pModels->nModels > 0 && !Fits(pModels->iLodModels, 16ll * pModels->nModels, 4)))
        return Refuse("model records outside the body");
    if (v.iOffsetShadows != 0 && !CheckShadows(v.iOffsetShadows))
        return Refuse("shadow casters outside the body");

    // Relocation proper: nothing above wrote to the block (the physics block excepted).
    if (m_pTextureInfo != nullptr) {
        SCompiledTsdHeader* pSet = resolvePointers(static_cast<SCompiledTsdHeader*>(m_pTextureInfo),
                                                   uLength - static_cast<uint32_t>(m_pLevelHeader->iOffsetTextures));
        if (pSet == nullptr) {
            std::printf("CLevel: texture set refused: %s\n", tscLastError());
            return Refuse("the texture set is damaged");
        }
        m_pTextureInfo = pSet;
    }
    LodModel* pLodModels = reinterpret_cast<LodModel*>(pBody + pModels->iLodModels);
    // Models are resolved after the texture set because they are handed its relocated header.
    if (!lodResolveModels(uBase, uLength, pLodModels, static_cast<unsigned>(pModels->nModels),
                          static_cast<const SCompiledTsdHeader*>(m_pTextureInfo)))
        return Refuse("model geometry or bounding sphere outside the body");
    // The terrain grid is relocated after the tree, within the size its header states: no tree
    // record may lie there. A size the body cannot hold is the grid's own refusal, below.
    uint32_t uGridBegin = 0, uGridEnd = 0;
    // A grid at offset 4096 that states a size of 1000 reserves 4096 to 5096. Without a grid, or
    // with a size too large for the body, the range stays empty at 0 to 0.
    if (m_pCollisionData != nullptr) {
        uint32_t uGridSize = 0;
        std::memcpy(&uGridSize, static_cast<const uint8_t*>(m_pCollisionData) + offsetof(TCworldGrid, size), 4);
        uGridBegin = static_cast<uint32_t>(m_pLevelHeader->iOffsetCollision);
        if (uGridSize <= uLength - uGridBegin)
            uGridEnd = uGridBegin + uGridSize;
    }
    LodTree* pTree = nullptr;
    if (!lodResolveTree(uBase, uLength, static_cast<uint32_t>(scene[0]), static_cast<uint32_t>(pModels->iLodModels),
                        static_cast<unsigned>(pModels->nModels), &pTree, &m_uTreeCasters, uGridBegin, uGridEnd))
        return Refuse("the model tree is damaged (outside the body, shared or cyclic)");
    // The tree is published once it has been resolved. A refusal before this point finds
    // m_pLodTree null, so ReleaseTreeShadows does not walk a half-relocated tree.
    m_pModelHeader = pModels;
    m_pLodTree = pTree;
    if (v.iOffsetWater != 0)
        std::memcpy(&m_WaterInfo, pBody + v.iOffsetWater, sizeof m_WaterInfo);
    if (m_pCollisionData != nullptr) {
        // Success is judged by the grid pointer; the result code goes into the log line.
        const int iResult = tcGridResolveSized(static_cast<char*>(m_pCollisionData),
                                               uLength - static_cast<uint32_t>(m_pLevelHeader->iOffsetCollision),
                                               &m_pTerrainGrid);
        if (m_pTerrainGrid == nullptr) {
            // Without its grid the level has no ground: every car would fall through it.
            std::printf("CLevel: terrain grid refused (%d)\n", iResult);
            return Refuse("the terrain grid is damaged");
        }
    }
    // Comes last because it builds from the relocated tree. With shadows disabled the caster array
    // stays null, and AddStaticShadowVolumes returns at once.
    if (InGameShadowsEnabled() && !InitializeShadowModels())
        return false;
    return true;
}

// Builds two sets of volumes for the sun direction at load time: those of the model tree's
// instances, then one for each record of the caster table. Both use d, the sun vector reversed. A
// level without a caster table still succeeds.
bool CLevel::InitializeShadowModels()
{
    MAv4 sun(0.0f, 0.0f, 0.0f, 0.0f);
    GetSunDirection(&sun);
    const MAv4 d(-sun[0], -sun[1], -sun[2], 0.0f);
    if (m_pLodTree != nullptr && m_uTreeCasters != 0)
        m_pLodTree->buildStaticShadows(d);
    if (m_pVisualHeader == nullptr || m_pVisualHeader->iOffsetShadows == 0)
        return true;
    uint8_t* pBody = Body();
    const int iOffset = m_pVisualHeader->iOffsetShadows;
    // The caster table may share bytes with the texture set or grid relocated since it was
    // first checked, so its words are checked again where they are used.
    if (!CheckShadows(iOffset))
        return Refuse("shadow casters overlap a relocated table");
    int32_t n = 0;
    std::memcpy(&n, pBody + iOffset, 4);
    if (n <= 0)
        return true;
    m_pShadows = static_cast<_tagSHADOW*>(HeapAllocate(static_cast<unsigned>(n) * sizeof(_tagSHADOW), 16, __LINE__, "Unspecified"));
    if (m_pShadows == nullptr)
        return Refuse("no memory for the shadow casters");
    // A refusal may come halfway through the loop below, and FreeShadows then passes each pVolume
    // to deleteShadowVolumeModel. Zeroing makes the entries not yet built null instead of leftover
    // heap bytes.
    std::memset(static_cast<void*>(m_pShadows), 0, static_cast<size_t>(n) * sizeof(_tagSHADOW));
    m_dwShadowModels = static_cast<uint64_t>(n);
    m_ppShadowModels = reinterpret_cast<uint32_t*>(pBody + iOffset + 4);
    for (int32_t i = 0; i < n; ++i) {
        // CheckShadows, just above, has bounded the record, its header word and the model's start.
        const uint32_t record = m_ppShadowModels[i];
        int32_t distance = 0;
        std::memcpy(&distance, pBody + record + kCasterModelWord, 4);
        // A record at 512 with distance 32 has its header at 576 and its model at 608. A distance
        // of -32 wraps in unsigned arithmetic and still gives the right offset, 544.
        const uint32_t model = record + kCasterHeader + static_cast<uint32_t>(distance);
        ShadowModel* pModel = reinterpret_cast<ShadowModel*>(pBody + model);
        if (!resolvePointers(pModel, m_FileHeader.Length - model)) {
            std::printf("CLevel: shadow caster %d refused: %s\n", i, shadowLastError());
            return Refuse("a shadow caster's model is damaged");
        }
        // The table word changes here from a record offset to the model's guest address, so
        // CheckShadows can no longer be used on this table. The record's offset lives on in the
        // local for the copy below.
        m_ppShadowModels[i] = hw::ToGuest(pModel);
        _tagSHADOW& s = m_pShadows[i];
        std::memcpy(&s.instance, pBody + record, sizeof(MAm4));
        s.instanceScale = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
        ShadowInstanceData instance{s.instance, s.instanceScale};
        // The first three components are the centre and the fourth is the radius.
        const MAv4 sphere = getShadowBoundingSphere(pModel, &instance, d);
        s.boundingSphere.initialise(sphere, sphere[3]);
        // The volume is sized by batchesRequired and then filled by makeShadow, so both must get
        // the same model, instance and direction. A null volume does not refuse the level: the
        // caster goes without a shadow.
        s.pVolume = createShadowVolumeModel(static_cast<unsigned>(batchesRequired(pModel, &instance, d)));
        if (s.pVolume != nullptr)
            makeShadow(s.pVolume, pModel, &instance, d, &s.scale, &s.translate);
    }
    return true;
}

// Submits the volumes of the caster table; those of the tree's instances are not in m_pShadows.
void CLevel::AddStaticShadowVolumes(CBasicRenderer* pRenderer)
{
    if (pRenderer == nullptr || !pRenderer->ShadowsEnabled() || m_pShadows == nullptr)
        return;
    // The spheres were computed from each caster's placement, so they are tested without a further
    // transform or scale.
    const MAm4 identity = MAm4::CreateIdentity();
    const MAv4 unit(1.0f, 1.0f, 1.0f, 1.0f);
    for (uint64_t i = 0; i < m_dwShadowModels; ++i) {
        _tagSHADOW& s = m_pShadows[i];
        if (s.pVolume == nullptr)
            continue;
        float fDistance = 0.0f;
        // Called for the distance it writes; its result is ignored, and isCulled_renderer decides
        // on visibility.
        isClipped_renderer(identity, unit, s.boundingSphere, &fDistance);
        if (fDistance < shadowDrawDistance_g && !isCulled_renderer(identity, unit, s.boundingSphere)) {
            ShadowVolumeInstanceData data{&s.scale, &s.translate, 1};
            addShadowVolumeInstance_renderer(s.pVolume, &data);
        }
    }
}

// Deletes the volumes before the array that holds their pointers. m_ppShadowModels is dropped
// without a free because it points into the level body. Refuse and DestroyLevel may both come here
// for one level; the second call finds a null array.
void CLevel::FreeShadows()
{
    if (m_pShadows != nullptr) {
        for (uint64_t i = 0; i < m_dwShadowModels; ++i)
            deleteShadowVolumeModel(m_pShadows[i].pVolume);
        HeapFree(m_pShadows, __LINE__, "Unspecified");
    }
    m_pShadows = nullptr;
    m_dwShadowModels = 0;
    m_ppShadowModels = nullptr;
}

// Reads a count and then that many record offsets, so 3 casters take 16 bytes. The count is read
// before it is bounded, so the caller must have checked that the first word lies in the body.
// Nothing is written, which lets it run both before and after relocation of the other sections.
bool CLevel::CheckShadows(int iOffsetShadows) const
{
    const uint8_t* pBody = Body();
    int32_t n = 0;
    std::memcpy(&n, pBody + iOffsetShadows, 4);
    if (n < 0 || !Fits(iOffsetShadows, 4ll + 4ll * n, 4))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        int32_t record = 0, distance = 0;
        std::memcpy(&record, pBody + iOffsetShadows + 4 + 4 * i, 4);
        // Covers the record up to and including the distance word at 72, which is read next.
        if (!Fits(record, kCasterModelWord + 4, 16))
            return false;
        std::memcpy(&distance, pBody + record + kCasterModelWord, 4);
        // Bounds just the first 16 bytes of the model; resolvePointers later gets the rest of the
        // body's length to check the remainder.
        if (!Fits(static_cast<int64_t>(record) + kCasterHeader + distance, 16, 4))
            return false;
    }
    return true;
}

// Returns the former state so that a caller can restore it afterwards.
BOOL CLevel::Activate(BOOL bActive)
{
    const BOOL bWas = m_bWorldActive;
    m_bWorldActive = bActive;
    return bWas;
}

// Takes the level apart from its users inwards: water effect, physics engine, pending read,
// shadows, and the block last. OpenLevel and LoadLevelImage begin with it, so it must also cope
// with a level that holds nothing. m_pszRefusal is left alone, so the reason for a refusal
// outlives the level.
void CLevel::DestroyLevel()
{
    if (gSfxWater != nullptr)
        gSfxWater->Release(); // the water model gets its own header back while it still exists
    if (!m_bDestructing) {
        hw::trace::Record("CLevel::DestroyLevel");
        // Another CLevel object must not stop the engine of the system's own game world. The
        // engine goes before the block, which contains the collision models.
        if (g_pSystem != nullptr && this == &g_pSystem->m_GameWorld)
            g_pSystem->DestroyPhysicsEngine();
    }
    if (m_bReadPending) {
        // The body read must finish before its block goes back to the heap.
        m_LevelFile.WaitForCompletion();
        m_LevelFile.Close();
        m_bReadPending = false;
    }
    if (!m_bDestructing)
        freeShadowCache();
    // The tree's shadow volumes are the level's own, like the casters'.
    ReleaseTreeShadows();
    FreeShadows();
    // The tree and the caster table lie in this block, so their shadow volumes had to be released
    // first.
    HeapFree(Body(), __LINE__, "Unspecified");
    m_pKestravaLevel = 0;
    m_FileHeader = {};
    m_bWorldActive = 0;
    m_uFileLength = 0;
    ClearPointers();
}

void CLevel::OnRender3D(CBasicRenderer* pRenderer)
{
    hw::trace::Record("CLevel::OnRender3D");
    AddStaticShadowVolumes(pRenderer);
    Draw3DObjects(pRenderer);
}

void CLevel::Draw3DObjects(CBasicRenderer* pRenderer)
{
    // Lighting stays on for what the mission draws after the level: its models take the sun.
    if (pRenderer != nullptr) {
        pRenderer->EnableLighting(1);
        pRenderer->LoadIdentity(CBasicRenderer::TRANSFORM_OBJECTTOWORLD);
    }
    // Set ahead of the early return, so the global flag follows the renderer even when there is no
    // tree to draw. A null renderer turns it off.
    drawStaticShadows_g = pRenderer != nullptr && pRenderer->ShadowsEnabled();
    if (m_pLodTree == nullptr)
        return;
    m_pLodTree->render();
    // The argument runs through 0 to 3 with the game frame: frame 10 passes 2.
    if (pRenderer != nullptr && pRenderer->EnvMapEnabled())
        m_pLodTree->renderToEnvMap(static_cast<int>(CBase::GetGameFrame() % 4));
}

// The mask is kept behind free functions and not in a member, so it is not separate for each
// CLevel object.
void CLevel::SetVisibleZones(unsigned uMask) { setVisibleZones(uMask); }
unsigned CLevel::GetVisibleZones() const { return getVisibleZones(); }

// The result points into the level body and is valid until DestroyLevel. Before a load, or after a
// refusal, the model header is null and so is the result. PrepareLevelData has checked that
// nModels records fit, so the index test is enough here.
LodModel* CLevel::GetModel(int i) const
{
    if (m_pModelHeader == nullptr || i < 0 || i >= m_pModelHeader->nModels)
        return nullptr;
    return reinterpret_cast<LodModel*>(Body() + m_pModelHeader->iLodModels) + i;
}
