#include "CardFolder.h"

#include <cstdio>

#include "hw/mc.h"

bool AttachCardFolder(const std::string& folder) {
    std::string error;
    if (hw::mc::AttachFolder(0, folder, error)) return true;
    std::fprintf(stderr, "kestrava: the memory card folder cannot be used: %s\n", error.c_str());
    return false;
}

void RemoveCard() { hw::mc::Remove(0); }
