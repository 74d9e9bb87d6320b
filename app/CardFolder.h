// --card DIR: memory-card slot 1 (port 0) is kept as a folder on the PC.
#pragma once

#include <string>

// Loads the folder (made when missing) into the slot and mirrors every later change there.
// False, with a message on stderr, when the folder cannot be used.
bool AttachCardFolder(const std::string& folder);
// Empties slot 1 (a run without a memory card).
void RemoveCard();
