// The card's space rules: what a folder, a file and an entry cost, as the game's space checks
// expect them.
#include "hw/mc.h"

namespace hw::mc {

namespace {
// Counts a card's room in clusters and directory entries. Two entries share a cluster, and a
// directory takes at least two clusters. Each count starts from 2 entries besides the files or
// folders held.
int EntryClusters(size_t entries) {
    int pairs = static_cast<int>((entries + 1) / 2);
    return pairs < 2 ? 2 : pairs;
}
int FileClusters(const CardFile& f) { return static_cast<int>((f.data.size() + kMcClusterSize - 1) / kMcClusterSize); }
} // namespace

int FolderClusters(const CardFolder& f) { return EntryClusters(2 + f.files.size()); }

// Three files make 5 entries in 3 clusters, leaving 1 free; an empty folder leaves 2.
int FolderFreeEntries(const CardFolder& f) { return 2 * FolderClusters(f) - static_cast<int>(2 + f.files.size()); }

int RootFreeEntries(const CardImage& c) {
    if (c.state != CardState::Formatted) return 0;
    return 2 * EntryClusters(2 + c.folders.size()) - static_cast<int>(2 + c.folders.size());
}

// Sums folders and their files; the root's own entries are not counted.
int UsedClusters(const CardImage& c) {
    long used = 0;
    for (const CardFolder& d : c.folders) {
        used += FolderClusters(d);
        for (const CardFile& f : d.files) used += FileClusters(f);
    }
    return used > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(used);
}

int FreeClusters(const CardImage& c) {
    if (c.state != CardState::Formatted) return 0;
    int free = kMcCardClusters - UsedClusters(c);
    return free < 0 ? 0 : free;
}

bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..") return false;
    // The cast keeps bytes from 0x80 up from comparing as negative. Refusing tabs and newlines
    // also keeps MirrorIndex's records whole.
    for (char c : name)
        if (c == '/' || c == '\\' || c == '*' || c == '?' || c == 0 || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

} // namespace hw::mc
