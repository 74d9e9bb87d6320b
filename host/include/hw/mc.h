// The memory-card stand-in's own side: what is in each slot, the card image format ("KVMC") that
// tests and tools store card states in, a PC folder that mirrors slot 0 for the player's saves,
// and the test hooks (timing, injected failures, card events at a given poll).
//
// Space accounting: a file costs ceil(size / 1,024) clusters; a folder costs 2 clusters that hold 4
// entries ("." and ".." among them) and one more cluster for each further 2 entries. The root has
// the same entry rule but its clusters are the card's own and cost nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sce/libmc.h"

namespace hw::mc {

struct CardFile {
    std::string name;
    uint16_t attr = sceMcFileAttrFileDefault;
    sceMcStDateTime created{};
    sceMcStDateTime modified{};
    std::vector<uint8_t> data;
};

struct CardFolder {
    std::string name;
    uint16_t attr = sceMcFileAttrFolderDefault;
    sceMcStDateTime created{};
    sceMcStDateTime modified{};
    std::vector<CardFile> files; // in creation order
};

enum class CardState : uint8_t { None = 0, Unformatted = 1, Formatted = 2 };

struct CardImage {
    CardState state = CardState::Formatted;
    std::vector<CardFolder> folders; // in creation order
};

constexpr size_t kMaxNameLength = 31; // names are NUL-terminated in 32 bytes

// Accounting of a card's contents.
int FolderClusters(const CardFolder& f);  // the folder's own clusters (2 or more)
int FolderFreeEntries(const CardFolder& f);
int RootFreeEntries(const CardImage& c);
int UsedClusters(const CardImage& c);     // folders and files
int FreeClusters(const CardImage& c);     // kMcCardClusters - used; 0 for a card that is not formatted

// A name the card takes: 1 to 31 characters, no '/', '\\', '*' or '?', not "." or "..".
bool ValidName(const std::string& name);

// ---- The card image format ------------------------------------------------------------------
// Little-endian. Header (16 bytes): "KVMC", u16 version 1, u8 state (CardState), u8 0, u32 0,
// u32 folder count. Each folder: a 56-byte entry record, then its files, each a 56-byte entry
// record followed by the file's bytes. Entry record: name (32 bytes, NUL-padded), u16 attribute,
// u16 0, created (8), modified (8), u32 file count (folder) or byte size (file).
constexpr uint32_t kImageMagic = 0x434D564Bu; // "KVMC"
constexpr uint16_t kImageVersion = 1;
constexpr size_t kImageHeaderSize = 16;
constexpr size_t kImageEntrySize = 56;
constexpr uint32_t kImageMaxFolders = 4096;
constexpr uint32_t kImageMaxFiles = 4096;

// The one loading function of card images: the stand-in, the image check and its fuzz target all
// call it. Refuses (false, with a reason) anything that is not a whole, consistent card that fits
// in 8 MB: bad names, duplicates, counts or sizes past the end, contents beyond the capacity,
// trailing bytes, folders on a card that is not formatted.
bool ParseCardImage(const uint8_t* bytes, size_t size, CardImage& out, std::string& error);

// ---- Slots ------------------------------------------------------------------------------------
// Puts a card in a port's slot (a new card as far as sceMcGetInfo is concerned). A state of None
// empties the slot. Any mirror folder of that port is detached.
void Insert(int port, const CardImage& card);
void Remove(int port);
// The card formatted elsewhere and put back: wiped, formatted, and seen as a new card.
void FormatExternally(int port);
bool Present(int port);
// A copy of the card's contents (state None when the slot is empty).
CardImage Contents(int port);
// The card last taken out of the port (by Remove, Insert or a pull during a request), as it was
// when it came out; state None when none was.
CardImage Pulled(int port);

// Keeps port's card as a PC folder: loads the folder (an absent or empty folder is a formatted
// empty card) and from then on mirrors every change there. A file being written is staged beside
// its PC file under a name no card file can have ("NAME*kvtmp"), flushed, and renamed into place
// when the card closes it, so a crash or a failed write never damages a file that was there
// before and never shows a file under its name before its data; what a killed run staged is
// removed at the next load. Attributes, time stamps and creation order live in the folder's index
// file. Entries that are not regular files are left out unopened. False, with a reason naming
// the path, when the folder cannot be read, its index is not a regular file, or it holds more
// than a card (found before any file is read).
bool AttachFolder(int port, const std::string& folder, std::string& error);
void DetachFolder(int port);
// Writes a whole card into a folder that holds no card folders yet, in the layout AttachFolder
// reads (for tools that turn card images into folders). False, with a reason, on any failure.
bool WriteCardFolder(const std::string& folder, const CardImage& card, std::string& error);
constexpr const char* kIndexFileName = "KVCARD.IDX";

// ---- Test hooks -------------------------------------------------------------------------------
// Back to defaults: a formatted empty card in port 0, none in port 1, no mirror, nothing pending,
// descriptors closed, one "still running" poll per request, no injections.
void Reset();
// sceMcSync answers "still running" this many times before a request finishes (default 1).
void SetSyncPolls(int polls);
// The next n requests of command cmd (sceMcFuncNo*) finish with result instead of running.
void FailNext(int cmd, int n, int result = sceMcResFailure);
// The card is pulled out while the next request of command cmd runs: the request has no effect and
// finishes with sceMcResChangedCard.
void RemoveDuring(int cmd);
// Runs fn at the n-th sceMcSync call from now (1 = the next), before that call looks at the
// request: card events at any poll.
void AtPoll(int n, std::function<void()> fn);
// The PC copy's file writes fail after this many more bytes (-1: never). The failed write leaves
// the file it would have replaced untouched, and the request fails with sceMcResFailure.
void FailHostWriteAfter(long bytes);
// The program is killed (SIGKILL, no clean-up) just before its n-th PC step from now (1 = the
// next; 0 = never): a create, write, flush, rename, removal or folder made in a card folder. The
// environment variable KV_TEST_CARD_KILL_AT=N does the same for the N-th step of a run, and
// KV_TEST_CARD_LOG_STEPS (any value) logs every step to stderr.
void KillBeforeHostStep(long n);
// PC steps taken so far in this program, and whether each is logged to stderr as
// "memory card: host step N: KIND PATH" (KIND: create, write, fsync, rename, unlink, mkdir).
long HostSteps();
void LogHostSteps(bool bOn);
// Requests accepted so far, and the number of open descriptors.
int RequestCount();
int OpenDescriptors();

} // namespace hw::mc
