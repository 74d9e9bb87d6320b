// Hooks between the memory-card stand-in's own files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "hw/mc.h"

namespace hw::mc::detail {

// The card clock: a fixed date plus the console's virtual time, so runs are repeatable.
sceMcStDateTime Now();

// ---- PC steps (PcFiles.cpp) -------------------------------------------------------------------
// What a staged copy's name ends with: the card refuses '*' in a name, so no card file has it.
constexpr const char* kStagedSuffix = "*kvtmp";
bool IsStagedName(const std::string& name);
// Each is one step of the kill hook; false when the PC refused.
bool StageBytes(const std::filesystem::path& path, const uint8_t* data, size_t size); // written aside and flushed
bool CommitStagedPc(const std::filesystem::path& path);                                 // renamed over path
void DropStagedPc(const std::filesystem::path& path);
bool WriteWholePc(const std::filesystem::path& path, const uint8_t* data, size_t size); // staged, then committed
bool RemovePc(const std::filesystem::path& path);     // true when it is gone (or was never there)
bool RemoveTreePc(const std::filesystem::path& path);
bool RenamePc(const std::filesystem::path& from, const std::filesystem::path& to);
bool MakeFolderPc(const std::filesystem::path& path);
// A regular file's bytes, at most maxBytes of them; anything else is refused unread, with why.
bool ReadRegularPc(const std::filesystem::path& path, uint64_t maxBytes, std::vector<uint8_t>& data, std::string& why);
void ResetHostWrites();

// ---- The PC folder behind a slot (CardFolder.cpp) ----------------------------------------------
// Each call changes the folder as the card is about to change and returns false (the folder as it
// was) when the PC refused; the card then stays as it was too. A file's contents are staged while
// it is open and reach its name when it is closed (CommitFile), whole.
bool StageFile(const std::string& root, const std::string& folder, const CardFile& file);
bool CommitFile(const std::string& root, const std::string& folder, const std::string& file);
void DropFile(const std::string& root, const std::string& folder, const std::string& file);
bool MirrorFile(const std::string& root, const std::string& folder, const CardFile& file);
bool MirrorMkdir(const std::string& root, const std::string& folder);
bool MirrorRemove(const std::string& root, const std::string& folder, const std::string& file);
bool MirrorRename(const std::string& root, const std::string& folder, const std::string& from, const std::string& to);
bool MirrorFormat(const std::string& root, const CardImage& before);
// Attributes, stamps and order of what the PC folder holds: the card less the files ("FOLDER/FILE")
// not yet under their names there. A failure is reported on stderr and costs only metadata.
void MirrorIndex(const std::string& root, const CardImage& card, const std::set<std::string>& notOnPc = {});
bool LoadFolder(const std::string& root, CardImage& card, std::string& error);

} // namespace hw::mc::detail
