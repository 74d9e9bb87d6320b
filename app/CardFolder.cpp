#include "CardFolder.h"

#include <cstdio>
#include <exception>

#include "hw/mc.h"

bool AttachCardFolder(const std::string& folder) {
    std::string error;
    try {
        if (hw::mc::AttachFolder(0, folder, error)) return true;
    } catch (const std::exception& e) {
        // The loader reports every failure it knows of; anything else the PC throws still ends the
        // run with the folder named rather than an abort.
        error = folder + ": " + e.what();
    }
    std::fprintf(stderr, "kestrava: the memory card folder cannot be used: %s\n", error.c_str());
    return false;
}

void RemoveCard() { hw::mc::Remove(0); }
