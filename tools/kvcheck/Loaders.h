// The game's loaders as kvcheck and the fuzz targets call them: each function hands bytes to the
// very function the game loads that format with, set up as the game meets it (on the disc; in the
// guest arena where the loader needs it), so a check and a fuzz target cannot drift from the game. One function per format;
// each returns false with the loader's own reason in error, and never throws on any input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "System/System.h"

class CfeProject;
class CLevel;
class CPropStream;
class CStringTable;
struct _tagSTRINGTABLE;
struct _tagPROPERTY;
struct _tagOBJECT;
struct SCompiledTsdHeader;
struct RendererModel;
struct ShadowModel;
struct ShadowFile;
struct MissionLayout;
struct _tagPROPTABLE;

namespace kvcheck {

// The game heap, made once per process (every loader allocates on it).
void GameReady();

// Game-heap blocks a check frees when it returns.
struct HeapBlocks {
    void* blocks[2] = {nullptr, nullptr};
    HeapBlocks(void* a, void* b = nullptr) : blocks{a, b} {}
    ~HeapBlocks();
    HeapBlocks(const HeapBlocks&) = delete;
    HeapBlocks& operator=(const HeapBlocks&) = delete;
};

// A game-heap block a loader keeps for its caller until its next call. A caller may start the heap
// over in between (the tests do): the block went with the old heap and is forgotten, never freed
// into the new one, where its address may be another owner's.
struct KeptBlock {
    void* p = nullptr;
    unsigned heapStart = 0;
    void* Keep(void* block); // the block, noted with the heap's start
    void Release();          // freed if the heap has not started over since it was kept
};

// archive: the bytes become the disc's KESTRAVA.IMG in a private disc folder, and the directory
// is read with IMGCheckArchive, as start-up does. On success IMG_fileList / IMG_nFiles hold it.
bool LoadArchive(const uint8_t* data, size_t size, std::string& error);

// systemcnf: ParseSystemCNF on the bytes as given (the caller decides where they live).
bool LoadSystemCnf(const char* data, size_t size, PSXCONFIGURATION& config, std::string& error);

// strings: CStringTable::Initialize on a copy in the game heap, relocated in place. The copy
// stays until the next call (the table points into it); *where (when given) receives it.
bool LoadStrings(const uint8_t* data, size_t size, CStringTable& table, std::string& error,
                 _tagSTRINGTABLE** where = nullptr);

// props: CPropStream::OpenReadable on the block where it lies, then every record walked with the
// bounds checks FindProperty uses. visit (may be null) sees each record in order.
bool LoadProps(uint8_t* block, size_t size, CPropStream& stream, std::string& error,
               void (*visit)(const _tagPROPERTY& record, int index, void* context) = nullptr, void* context = nullptr);

// toyarc: entry index of a toy archive read with ToyArchiveReadBlock from the bytes, relocated with
// ToyBlockResolve and its part tree built as the won-toy gallery builds its model (without a
// burning prop's fire effect, which needs the disc); what it reports of the toy goes to *line. The
// block is freed before returning.
bool LoadToyArchiveEntry(const uint8_t* data, size_t size, int index, std::string& line, std::string& error);

// snapshot: an actor's snapshot (message MSG_SERIALISE through a memory stream over the bytes
// where they lie, as a saved game is restored), then a physics record if bytes remain. The result
// points at the restored actor's record.
struct SnapshotResult {
    const _tagOBJECT* actor = nullptr;
    uint32_t handleFlags = 0;
    int waterHits = 0;
    unsigned physicsBytes = 0; // bytes of the physics record offered (0: none)
    bool physicsRestored = false;
};
bool LoadSnapshot(const uint8_t* data, size_t size, SnapshotResult& result, std::string& error);

// tsc: resolvePointers on a copy in the game heap (alignment 128), as loadTsc relocates a set.
// The copy stays until the next call; *set receives the relocated header.
bool LoadTsc(const uint8_t* data, size_t size, SCompiledTsdHeader** set, std::string& error);

// tsp, tst, tss, tsm, tsml: the table loaders' relocation (resolvePointers of the table, or
// resolveMaterialLists) on a copy in the game heap, against the table loaded before it (null for
// partitions). Loading partitions releases every table of the last chain; a table stays until
// the next of its kind. Returns the relocated table, or null with the loader's reason.
enum class Table { Partitions, Textures, Substances, Materials, MaterialLists };
void* LoadTable(Table kind, const uint8_t* data, size_t size, const void* before, std::string& error);

// shadow: the bytes copied into the game heap and relocated as a ShadowFile by the game's
// resolvePointers(ShadowFile*), whatever the file's id; bytes it refuses, as a bare ShadowModel.
// *model receives the model and *file (when given) the file, or null for a bare model; both stay
// until the next call.
bool LoadShadow(const uint8_t* data, size_t size, ShadowModel** model, std::string& error,
                const ShadowFile** file = nullptr);

// gps: loadLod0FromExport (the one reading of the three export kinds) over a memory stream of the
// bytes, against a material table of one untextured material (or the given set's). The block
// and that table stay until the next call.
bool LoadGps(const uint8_t* data, size_t size, RendererModel** model, std::string& error,
             const SCompiledTsdHeader* set = nullptr);

// fep: a front-end project through the library's own CfeProject::LoadProject, as the game loads a
// project it draws itself (a renderer that opens no display, so neither the image file nor the
// loading picture is read). The project file is files(name); its companions are files(path) at the
// paths the loader derives from name, and files answers false for one that is not there. A
// foreign header is refused before the load (the game would stop). Otherwise *project receives
// the project, which keeps what fitted and stays until the next call, and a load that complained
// is refused with its first complaint.
using FepFiles = std::function<bool(const std::string& path, std::vector<uint8_t>& bytes)>;
bool LoadFep(const std::string& name, const FepFiles& files, CfeProject** project, std::string& error);

// rle: a coded RGBA image decoded into a block the size of the decompression ring; its total must
// be the image size of a texture the library can make (the first by depth 32, 8, 4, then height,
// then width goes into image), and DecodeTextureImage, the texture upload's decoding, must accept
// the image at that size. image.total is the decoded total even when the image is refused.
struct RleImage {
    unsigned total = 0;
    int width = 0, height = 0, bpp = 0;
};
bool LoadRle(const uint8_t* data, size_t size, RleImage& image, std::string& error);

// level: CLevel::LoadLevelImage of the bytes into the given level (in the game heap), as the
// level's completed read does; error takes the level's refusal.
bool LoadLevel(const uint8_t* data, size_t size, CLevel& level, std::string& error);

// mps: MissionLoadImage (check, then relocate in place) on a copy in the game heap, as the
// mission's completed read does. The copy stays until the next call; *block receives it.
bool LoadMissionImage(const uint8_t* data, size_t size, MissionLayout& layout, std::string& error,
                      uint8_t** block = nullptr);

// prop: PropTableResolve (with shadow guesses, as the mission's prop list) on a copy in the game
// heap (alignment 128). The copy stays until the next call; *table receives it.
bool LoadPropTable(const uint8_t* data, size_t size, _tagPROPTABLE** table, std::string& error);

// replay: CMission::LoadReplay of the bytes into the mission's replay stream, then
// CMission::ReadReplayInfo from its start, as a replay run's pad stream begins. visit (may be null)
// sees each recording after the information, read by CInputStream::ReadRecording until the
// replay's length is used up or a recording is refused (error then names it).
struct ReplayInfo {
    int replayIndex = 0, level = 0, mission = 0;
    unsigned length = 0; // the header's length field
    bool read = false;   // the information was read (a later recording may still be refused)
};
bool LoadReplay(const uint8_t* data, size_t size, ReplayInfo& info, std::string& error,
                void (*visit)(int index, unsigned flags, unsigned frames, void* context) = nullptr,
                void* context = nullptr);

// Card replay files (a 32-byte header before the replay stream): the career and training form
// (no layout) through ReplayFileParse, the arena form through ArenaReplayFileParse and the arena's
// verification of its layout, as the savers load them; then the stream as LoadReplay reads it.
struct CardReplayInfo {
    bool arena = false;
    uint32_t replaySize = 0, layoutSize = 0, vehicle = 0, level = 0, mission = 0, seed = 0;
    bool headerRead = false; // the header was accepted (the stream may still be refused)
    ReplayInfo stream;
};
bool LoadCardReplay(const uint8_t* data, size_t size, CardReplayInfo& info, std::string& error,
                    void (*visit)(int index, unsigned flags, unsigned frames, void* context) = nullptr,
                    void* context = nullptr);

// layout: an arena layout file ("a-" + name) through LayoutFileParse, then its layout into the
// arena's general buffer and the arena's verification, as ArenaSaver::LoadLayout does.
bool LoadLayoutFile(const uint8_t* data, size_t size, uint32_t& layoutSize, std::string& error);

} // namespace kvcheck
