// Loading and unloading of the mission file, and the accessors of its sections.
#include "Mission/Mission.h"
#include "Mission/Trailer.h"
#include "Mission/PropTable.h"
#include "Animation/Skin.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Actors/NPCRand.h"
#include "Actors/VehicleManager.h"
#include "Sound/ee/BankLoader.h"
#include "Sound/ee/CarSoundManager.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Geometry.h"
#include "Renderer/Shadow.h"
#include "physics/model/mmModels.h"
#include "System/ContentFault.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "System/Director/GameState.h"
#include "hw/memory.h"
#include "hw/trace.h"

namespace {

// Reading through memcpy lets the accessors take a word from any byte address in the block, with
// no alignment or aliasing rule to meet.
s32 Load32(const u8* p) {
    s32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

BOOL CMission::LoadMission(const char* pszName) { return StartLoad("stunts", pszName, 1); }
BOOL CMission::LoadFlyby(const char* pszName) { return StartLoad("flybys", pszName, 2); }

// A return of 1 means the load is under way, not that it succeeded: the whole file is read
// asynchronously, and OnASyncEvent finishes or unloads it. A null name just unloads the current
// mission and also returns 1. The header is read first and waited for, so a wrong version is
// refused before a block is allocated.
BOOL CMission::StartLoad(const char* pszFolder, const char* pszName, int iKind) {
    Unload();
    // The characters' random source starts each mission from the frame it was loaded on.
    npcGetNPCRand().setSeed(CBase::GetGameFrame());
    m_pszRefusal = "";
    m_szLoadFile[0] = 0;
    if (pszName == nullptr) return 1;
    // snprintf returns the length the full name would need, so a result at or above the buffer's
    // size means it was cut short.
    if (std::snprintf(m_szLoadFile, sizeof m_szLoadFile, "%s\\%s", pszFolder, pszName) >=
        static_cast<int>(sizeof m_szLoadFile))
        return Refuse("the name is too long");
    if (!m_ASyncFile.Open(m_szLoadFile, CFILE_READ | CFILE_ASYNC)) {
        m_ASyncFile.Close();
        // Which missions a city has is the disc's business (a city may have no fly-by): the
        // caller decides whether an absent file matters, so it is not reported here.
        if (!ContentFileOnDisc(m_szLoadFile)) {
            m_pszRefusal = kContentNotOnDisc;
            return 0;
        }
        return Refuse("the file does not open");
    }
    const unsigned uLength = m_ASyncFile.GetLength();
    _tagMISSION_HEADER header{};
    const unsigned uRead = m_ASyncFile.Read(&header, sizeof header);
    m_ASyncFile.WaitForCompletion();
    if (uRead != sizeof header || header.iVersion != MISSION_VERSION) {
        m_ASyncFile.Close();
        return Refuse("the version is not 21");
    }
    _tagMISSION_SETTINGS settings{};
    m_ASyncFile.Read(&settings, sizeof settings);
    m_ASyncFile.WaitForCompletion();
    _tagMISSION_INFO info{};
    if (settings.iSize >= 32 && static_cast<u64>(settings.iSize) + 32 + sizeof info <= uLength) {
        m_ASyncFile.MoveTo(32 + static_cast<unsigned>(settings.iSize));
        m_ASyncFile.Read(&info, sizeof info);
        m_ASyncFile.WaitForCompletion();
    }
    void* pBlock = uLength ? HeapAllocate(uLength, 16, __LINE__, "Unspecified") : nullptr;
    if (pBlock == nullptr) {
        m_ASyncFile.Close();
        return Refuse("no room for the mission block");
    }
    // The block belongs to the mission from here on, so Unload frees it even if the read is
    // cancelled or falls short. m_bLoaded is still 0, which keeps the section accessors that test
    // it from looking at unrelocated data.
    m_pMission = static_cast<u8*>(pBlock);
    m_uMissionSize = uLength;
    m_ASyncFile.MoveTo(0);
    m_uBytesRequested = m_ASyncFile.Read(pBlock, uLength);
    // A nonzero kind marks a load as pending: OnASyncEvent ignores completions without it, and
    // Unload cancels the operation because of it.
    m_LoadInfo.iKind = iKind;
    // The system releases the stream when the read completes; the file object is our own.
    m_ASyncFile.AddRef();
    // When the system can't take the operation, the extra reference is dropped, the read is waited
    // for here and the completion is delivered by a direct call. A refusal in that call still
    // leaves this function returning 1.
    if (g_pSystem == nullptr || !g_pSystem->RegisterASyncOperation(&m_ASyncFile, this, nullptr)) {
        m_ASyncFile.Release();
        m_ASyncFile.WaitForCompletion();
        OnASyncEvent(ASYNC_COMPLETED, nullptr);
    }
    return 1;
}

void CMission::OnASyncEvent(ASYNC_EVENT status, void*) {
    if (status != ASYNC_COMPLETED || (m_LoadInfo.iKind != 1 && m_LoadInfo.iKind != 2)) return;
    // Cleared before anything can fail, so the Unload calls below do not cancel an operation that
    // has already completed, and a repeated completion is ignored.
    m_LoadInfo.iKind = 0;
    const unsigned uRead = m_uBytesRequested;
    m_ASyncFile.Close();
    // A short read leaves part of the block as it was: never relocate it.
    if (uRead != m_uMissionSize) {
        Refuse("the read ended before the end of the file");
        Unload();
        return;
    }
    if (!FinishLoad()) Unload();
}

// The same finish as a load from disc, but done before returning, so the result is final. The
// image is copied because relocation writes into the block and Unload frees it; the caller keeps
// pFile. As Unload runs first, pFile must not point into the current mission's block.
BOOL CMission::LoadImage(const void* pFile, unsigned uSize, int iKind) {
    Unload();
    m_szLoadFile[0] = 0;
    void* pBlock = uSize ? HeapAllocate(uSize, 16, __LINE__, "Unspecified") : nullptr;
    if (pBlock == nullptr) return Refuse("no room for the mission block");
    std::memcpy(pBlock, pFile, uSize);
    m_pMission = static_cast<u8*>(pBlock);
    m_uMissionSize = uSize;
    m_LoadInfo.iKind = iKind;
    m_uBytesRequested = uSize;
    m_LoadInfo.iKind = 0;
    if (FinishLoad()) return 1;
    Unload();
    return 0;
}

// Returns 0 so a failing step can report and return in one statement. It frees nothing: the block
// stays until Unload runs.
BOOL CMission::Refuse(const char* pszWhy) {
    m_pszRefusal = pszWhy;
    std::printf("CMission: mission refused: %s%s%s\n", m_szLoadFile, m_szLoadFile[0] ? ": " : "", pszWhy);
    return 0;
}

// Turns the raw block into a usable mission: relocates it, copies out the fixed records, then
// points the members at its sections. A failure can leave some members already set, so the caller
// must follow a 0 with Unload, as both callers do.
BOOL CMission::FinishLoad() {
    const char* pszWhy = "";
    if (!MissionLoadImage(m_pMission, m_uMissionSize, &m_Layout, &pszWhy, GetSkinData())) return Refuse(pszWhy);
    u8* p = m_pMission;
    std::memcpy(&m_Header, p, sizeof m_Header);
    std::memcpy(&m_Settings, p + sizeof m_Header, sizeof m_Settings);
    // iSize now counts its own word too, so 4 comes off again. A file value of 32 is 36 here, and
    // the info record lies at 32 + 32 = 64, right after the 28-byte header and 36 bytes of
    // settings.
    std::memcpy(&m_Info, p + 32 + (m_Settings.iSize - 4), sizeof m_Info);
    m_nTestVolumes = m_Info.nPhysicsVolumes ? m_Info.nPhysicsVolumes + 10 : 0;
    m_pTextures = m_Header.uiTSD ? reinterpret_cast<SCompiledTsdHeader*>(p + m_Header.uiTSD) : nullptr;
    if (m_Header.uiStringTable &&
        !m_StringTable.Initialize(reinterpret_cast<_tagSTRINGTABLE*>(p + m_Header.uiStringTable),
                                  m_Layout.uStringBytes))
        return Refuse("the string table is refused");
    // A prop table with another magic or version, or refused by its own checks, is not used.
    m_bPropTable = m_Layout.iPropTable == 1;
    const MissionLayout& L = m_Layout;
    m_pMissionSounds = new MissionSound(reinterpret_cast<const MissionSoundBankRequest*>(p + L.uChain));
    m_iScoreBlocks = L.nScore;
    // uScore is the offset of the count word; the entries start 16 bytes past it.
    m_pScoreEntries = L.nScore ? reinterpret_cast<_tagSCORE_ENTRY*>(p + L.uScore + 16) : nullptr;
    m_nInputStreams = L.nStreams;
    m_pInputStreams = L.nStreams ? reinterpret_cast<_tagINPUT_STREAM*>(p + L.uStreams) : nullptr;
    // Every disc recording a stream names is cached now, so the stunt's cars start without a wait.
    for (int i = 0; i < m_nInputStreams; ++i) {
        const _tagINPUT_STREAM& r = m_pInputStreams[i];
        if (r.eStreamType != 3) continue;
        // iTypeSpecific is still an offset from the block's start after loading, unlike the
        // section tables, which now hold guest addresses.
        const u8* d = p + r.iTypeSpecific;
        const s32 nCount = Load32(d);
        char szName[96];
        // A count of 0 still has one name to cache, so the loop runs once; a count of 3 caches
        // variants 0, 1 and 2. The cache's capacity caps the loop for each stream.
        for (int v = 0; v < (nCount > 0 ? nCount : 1) && v < FILE_CACHE_ENTRIES; ++v)
            if (MissionRecordingName(reinterpret_cast<const char*>(d + 4), nCount, v, szName, sizeof szName))
                AddCachedFile(szName);
    }
    m_nObjects = L.nObjects;
    m_nInstances = m_nInstanceHandles = L.nInstances;
    // One handle slot per instance follows the offset words: with 5 instances the slots start 20
    // bytes after uInstances. The logic nodes below are laid out the same way.
    m_pInstanceHandles = reinterpret_cast<u32*>(p + L.uInstances + 4u * L.nInstances);
    m_nLogicNodes = L.nNodes;
    m_pNodeHandles = reinterpret_cast<u32*>(p + L.uNodes + 4u * L.nNodes);
    m_nActorSets = L.nSets;
    m_nTrailerClips = L.nClips;
    m_TrailerInfo = {};
    // The word is already a guest address, or 0 when there is no trailer table, in which case the
    // emptied info stands.
    if (const u32 uTrailer = static_cast<u32>(Load32(p + L.uTrailerWord))) {
        const u8* t = hw::ToHost<u8>(uTrailer);
        m_TrailerInfo.nSlots = Load32(t);
        m_TrailerInfo.nClips = Load32(t + 4);
        m_TrailerInfo.pSlots = reinterpret_cast<const _tagTRAILER_SLOT*>(t + 8);
        // The clip IDs follow two count words and 8 bytes per slot: with 2 slots they start at t +
        // 24.
        m_TrailerInfo.pClipIDs = reinterpret_cast<const s32*>(t + 8 + 8 * m_TrailerInfo.nSlots);
    }
    // The memory pool: the default one in the arena game or for the first two mission ids.
    const DWORD dwState = g_pCurrentState ? g_pCurrentState->GetStateID() : 0;
    if (dwState == STATE_ARENA_GAME || m_Settings.missionID < 2)
        m_pMemPool = new CMemPool();
    else
        m_pMemPool = new CMemPool(m_Settings.missionID, m_Settings.type);
    g_pMemPool = m_pMemPool;
    // The stunt's own cars are loaded now, so no car waits for its file when the actors are made.
    if (!IsPlayerSelectable()) {
        const u32 uTable = static_cast<u32>(Load32(p + L.uVehicleWords));
        const s32 nIds = uTable ? Load32(hw::ToHost<u8>(uTable)) : 0;
        for (s32 i = 0; i < nIds; ++i) {
            const VEHICLE_ID id = static_cast<VEHICLE_ID>(Load32(hw::ToHost<u8>(uTable) + 4 + 4 * i));
            // Only cars the garage actually returned are remembered, so Unload releases exactly
            // the ones obtained here.
            if (garage.Get(id, nullptr)) m_HeldVehicles.push_back(id);
            CacheCarFiles(id);
        }
    }
    // Set last, since the accessors take it as proof that the layout and the relocated words can
    // be used.
    m_bLoaded = 1;
    m_pszRefusal = "";
    hw::trace::Record("CMission::Loaded");
    return 1;
}

// Also clears up a load that stopped halfway, and runs before every new one. Whatever points into
// the block (string table, prop table, textures) is let go before the block is freed, and the
// layout and header are cleared only after their last use.
void CMission::Unload() {
    hw::trace::Record("CMission::Unload");
    const BOOL bWasLoaded = m_bLoaded;
    m_bLoaded = 0;
    // A pending read is still writing into the block, so it is cancelled before the file is closed
    // and the block freed.
    if (m_LoadInfo.iKind != 0 && g_pSystem) g_pSystem->CancelASyncOperation();
    m_LoadInfo.iKind = 0;
    m_ASyncFile.Close();
    Reset();
    GetCountdown()->ReleaseParticle();
    // The store's clips name this mission's records: they go with it.
    GetTrailerStore().Flush();
    m_iPendingTrailerClip = -1;
    m_bBeginTrailerClip = m_bEndTrailerClip = 0;
    m_hTrailerStartNode = m_hRecordingStartNode = nullptr;
    for (VEHICLE_ID id : m_HeldVehicles) garage.Release(id);
    m_HeldVehicles.clear();
    if (bWasLoaded && !IsPlayerSelectable()) garage.DeleteAll();
    m_TrailerInfo = {};
    for (_tagARENA_TOY& t : m_ArenaToys) t = {-1, -1, -1};
    ClearActors();
    // The global is cleared only if it still names this mission's pool; a pool set by someone else
    // is left in place.
    if (g_pMemPool == m_pMemPool) g_pMemPool = nullptr;
    delete m_pMemPool;
    m_pMemPool = nullptr;
    delete m_pMissionSounds;
    m_pMissionSounds = nullptr;
    m_StringTable.Shutdown();
    FlushFileCache();
    if (CSoundLoader::me) CSoundLoader::me->flush_cache();
    // Needs the block, the header's offset and the layout's extent, so it must come before all
    // three are cleared below.
    if (m_pMission && m_bPropTable) PropTableForget(reinterpret_cast<_tagPROPTABLE*>(m_pMission + m_Header.uiProps), m_Layout.uPropBytes);
    // The bank is emptied but not deleted; GetSkinData hands the same object to the next load.
    if (m_pSkins) *m_pSkins = a_ASSkinBank{};
    freeShadowCache();
    if (m_pTextures) releaseTsc(m_pTextures);
    m_pTextures = nullptr;
    if (m_pMission) HeapFree(m_pMission, __LINE__, "Unspecified");
    m_pMission = nullptr;
    m_uMissionSize = 0;
    m_Layout = {};
    m_Header = {};
    m_Settings = {};
    m_Info = {};
    m_iScoreBlocks = 0;
    m_pScoreEntries = nullptr;
    m_nInputStreams = 0;
    m_pInputStreams = nullptr;
    m_nObjects = m_nInstances = m_nInstanceHandles = m_nLogicNodes = 0;
    m_pInstanceHandles = nullptr;
    m_pNodeHandles = nullptr;
    m_nActorSets = m_nTrailerClips = 0;
    m_bPropTable = 0;
    m_nTestVolumes = 0;
    m_iStartNode = -1;
    m_hPlayer = nullptr;
    m_bReplayOutOfMemory = 0;
}

a_ASSkinBank* CMission::GetSkinData() {
    if (!m_pSkins) m_pSkins = new a_ASSkinBank{};
    return m_pSkins;
}

// Only type-1 objects carry a collision field, in the data record 16 bytes past the object's
// start. The result is the first model of its list, or null.
PHcollisionModel* CMission::GetCollisionModel(int i) const {
    if (!m_bLoaded || i < 0 || i >= m_nObjects) return nullptr;
    const u8* pObject = hw::ToHost<u8>(static_cast<u32>(Load32(m_pMission + m_Layout.uObjects + 4 * i)));
    if (Load32(pObject) != 1) return nullptr;
    // The relocated field holds the block's model list.
    const u32 uList = static_cast<u32>(Load32(pObject + 16 + offsetof(_tagACTOR_OBJECT_DATA, collision)));
    return uList ? mmGetModel(hw::ToHost<MMmodelList>(uList), 0) : nullptr;
}

// A type-1 object reaches its geometry through the address in its clean field, while a type-2
// object holds it inline, 32 bytes from its start. Other types, and geometry without models, give
// null.
RendererModel* CMission::GetObjectModel(int i) const {
    if (!m_bLoaded || i < 0 || i >= m_nObjects) return nullptr;
    const u8* pObject = hw::ToHost<u8>(static_cast<u32>(Load32(m_pMission + m_Layout.uObjects + 4 * i)));
    const ConvertedGeometry* g = nullptr;
    if (Load32(pObject) == 1) {
        const u32 uClean = static_cast<u32>(Load32(pObject + 16 + offsetof(_tagACTOR_OBJECT_DATA, clean)));
        if (uClean) g = hw::ToHost<ConvertedGeometry>(uClean);
    } else if (Load32(pObject) == 2) {
        g = reinterpret_cast<const ConvertedGeometry*>(pObject + 32);
    }
    return g && g->numRendererModels ? g->model[0].get() : nullptr;
}

// For fields that stay offsets after loading. Offset 0 means none, and only the starting byte is
// checked against the block's size, not the length of what lies there.
u8* CMission::Relocate(u32 uOffset) const {
    return m_pMission && uOffset != 0 && uOffset < m_uMissionSize ? m_pMission + uOffset : nullptr;
}

const u8* CMission::GetProp(int i) const {
    if (!m_bPropTable || !m_pMission) return nullptr;
    return reinterpret_cast<const u8*>(PropTableGetProp(reinterpret_cast<const _tagPROPTABLE*>(m_pMission + m_Header.uiProps), i));
}

const _tagACTOR_SET* CMission::GetActorSet(int i) const {
    if (!m_bLoaded || i < 0 || i >= m_nActorSets) return nullptr;
    return hw::ToHost<_tagACTOR_SET>(static_cast<u32>(Load32(m_pMission + m_Layout.uSets + 4 * i)));
}

// Looks up by the clip's own ID, not its position; the first match wins.
const _tagTRAILER_CLIP* CMission::GetTrailerClip(int iClipID) const {
    for (int i = 0; m_bLoaded && i < m_nTrailerClips; ++i) {
        const auto* c = hw::ToHost<_tagTRAILER_CLIP>(static_cast<u32>(Load32(m_pMission + m_Layout.uClips + 4 * i)));
        if (c->iClipID == iClipID) return c;
    }
    return nullptr;
}

int CMission::GetNPCVehicleType(int i) const {
    if (!m_bLoaded || i < 0 || i >= m_Layout.nNPC) return -1;
    return Load32(m_pMission + m_Layout.uNPC + 4 + 4 * i);
}

// Packs the type, the 128 flag and the index from bit 8 up: type 5 at index 2 gives 5 + 128 + 512
// = 645. GetNonPlayerCar takes the index back out as 645 >> 8 = 2.
int CMission::GetNPCVehicleID(int i) const {
    const int iType = GetNPCVehicleType(i);
    return iType < 0 ? -1 : iType | 128 | i << 8;
}

const u8* CMission::GetNonPlayerCar(int iVehicleID) const {
    const int i = (iVehicleID >> 8) & 0xFF;
    if (!m_bLoaded || i >= m_Layout.nNPC) return nullptr;
    // The count word is followed by all the types, then all the image addresses. With 3 cars, the
    // image word of car 2 is 4 + 4 * (3 + 2) = 24 bytes past uNPC.
    const u32 uImage = static_cast<u32>(Load32(m_pMission + m_Layout.uNPC + 4 + 4 * (m_Layout.nNPC + i)));
    return uImage ? hw::ToHost<u8>(uImage) + 16 : nullptr;
}

int CMission::GetPlayerVehicleCount() const {
    if (!m_bLoaded) return 0;
    const u32 t = static_cast<u32>(Load32(m_pMission + m_Layout.uVehicleWords));
    return t ? Load32(hw::ToHost<u8>(t)) : 0;
}

// An unloaded mission or one without a vehicle table has a count of 0, so the range test alone
// turns away every index before the table is read.
int CMission::GetPlayerVehicleID(int i) const {
    if (i < 0 || i >= GetPlayerVehicleCount()) return -1;
    return Load32(hw::ToHost<u8>(static_cast<u32>(Load32(m_pMission + m_Layout.uVehicleWords))) + 4 + 4 * i);
}
