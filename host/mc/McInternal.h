// Hooks between the memory-card stand-in's own files.
#pragma once

#include <string>

#include "hw/mc.h"

namespace hw::mc::detail {

// The card clock: a fixed date plus the console's virtual time, so runs are repeatable.
sceMcStDateTime Now();

// The PC folder behind a slot. Each call changes the folder as the card is about to change and
// returns false (the folder as it was) when the PC refused; the card then stays as it was too.
bool MirrorFile(const std::string& root, const std::string& folder, const CardFile& file);
bool MirrorMkdir(const std::string& root, const std::string& folder);
bool MirrorRemove(const std::string& root, const std::string& folder, const std::string& file);
bool MirrorRename(const std::string& root, const std::string& folder, const std::string& from, const std::string& to);
bool MirrorFormat(const std::string& root, const CardImage& before);
// Attributes, stamps and order; a failure is reported on stderr and costs only metadata.
void MirrorIndex(const std::string& root, const CardImage& card);
bool LoadFolder(const std::string& root, CardImage& card, std::string& error);

void ResetHostWrites();

} // namespace hw::mc::detail
