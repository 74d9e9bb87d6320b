// A card kept as a PC folder: one PC folder per card folder, one PC file per card file, and an
// index file for what the PC cannot hold (attributes, the card's time stamps, creation order).
// A file's new contents are staged under a name no card file can have and renamed into place when
// the file is closed (PcFiles.cpp), so a killed run leaves each file as it was or whole and new.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "McInternal.h"

namespace fs = std::filesystem;

namespace hw::mc::detail {

namespace {

// The index's first line. Version 1 was written by the versions that wrote files aside as
// "NAME.kvtmp", a name a card file may have; version 2 stages under a name none can have.
constexpr const char* kIndexHeader = "KVCARD\t2";
constexpr const char* kIndexHeaderV1 = "KVCARD\t1";
constexpr const char* kOldAsideSuffix = ".kvtmp";
// No card's index comes near this; a longer file is not read as one.
constexpr uint64_t kIndexMaxBytes = 4u << 20;
constexpr uint64_t kCardBytes = static_cast<uint64_t>(kMcCardClusters) * kMcClusterSize;

std::string StampText(const sceMcStDateTime& t) {
    char s[32];
    std::snprintf(s, sizeof s, "%04u-%02u-%02u %02u:%02u:%02u", t.Year, t.Month, t.Day, t.Hour, t.Min, t.Sec);
    return s;
}

bool ParseStamp(const std::string& s, sceMcStDateTime& t) {
    unsigned y, mo, d, h, mi, se;
    if (std::sscanf(s.c_str(), "%u-%u-%u %u:%u:%u", &y, &mo, &d, &h, &mi, &se) != 6) return false;
    if (y > 0xFFFF || mo > 255 || d > 255 || h > 255 || mi > 255 || se > 255) return false;
    t = sceMcStDateTime{0, static_cast<uint8_t>(se), static_cast<uint8_t>(mi), static_cast<uint8_t>(h),
                        static_cast<uint8_t>(d), static_cast<uint8_t>(mo), static_cast<uint16_t>(y)};
    return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, '\t')) out.push_back(part);
    return out;
}

} // namespace

bool StageFile(const std::string& root, const std::string& folder, const CardFile& file) {
    return StageBytes(fs::path(root) / folder / file.name, file.data.data(), file.data.size());
}

bool CommitFile(const std::string& root, const std::string& folder, const std::string& file) {
    return CommitStagedPc(fs::path(root) / folder / file);
}

void DropFile(const std::string& root, const std::string& folder, const std::string& file) {
    DropStagedPc(fs::path(root) / folder / file);
}

bool MirrorFile(const std::string& root, const std::string& folder, const CardFile& file) {
    return WriteWholePc(fs::path(root) / folder / file.name, file.data.data(), file.data.size());
}

bool MirrorMkdir(const std::string& root, const std::string& folder) { return MakeFolderPc(fs::path(root) / folder); }

bool MirrorRemove(const std::string& root, const std::string& folder, const std::string& file) {
    fs::path p = fs::path(root) / folder;
    if (!file.empty()) p /= file;
    return RemovePc(p);
}

bool MirrorRename(const std::string& root, const std::string& folder, const std::string& from, const std::string& to) {
    fs::path base = folder.empty() ? fs::path(root) : fs::path(root) / folder;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(base / to, ec))) return false;
    return RenamePc(base / from, base / to);
}

bool MirrorFormat(const std::string& root, const CardImage& before) {
    for (const CardFolder& d : before.folders)
        if (!RemoveTreePc(fs::path(root) / d.name)) return false;
    return true;
}

void MirrorIndex(const std::string& root, const CardImage& card, const std::set<std::string>& notOnPc) {
    std::ostringstream out;
    out << kIndexHeader << "\nstate\t" << (card.state == CardState::Formatted ? "formatted" : "unformatted") << "\n";
    for (const CardFolder& d : card.folders) {
        out << "folder\t" << d.name << "\t" << d.attr << "\t" << StampText(d.created) << "\t" << StampText(d.modified) << "\n";
        for (const CardFile& f : d.files)
            if (!notOnPc.contains(d.name + "/" + f.name))
                out << "file\t" << d.name << "\t" << f.name << "\t" << f.attr << "\t" << StampText(f.created) << "\t"
                    << StampText(f.modified) << "\n";
    }
    std::string text = out.str();
    if (!WriteWholePc(fs::path(root) / kIndexFileName, reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        std::fprintf(stderr, "memory card: could not update %s in %s; attributes and dates may be lost\n",
                     kIndexFileName, root.c_str());
}

namespace {

// The entries of a PC folder; false, with why, when it cannot be read through.
bool ListPc(const fs::path& dir, std::vector<fs::directory_entry>& out, std::string& why) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) out.push_back(*it);
    if (ec) why = ec.message();
    return !ec;
}

struct Meta {
    uint16_t attr;
    sceMcStDateTime created, modified;
};

// What the index says, and why it cannot be taken as it is (the first reason), if it cannot.
struct IndexText {
    bool bThere = false;
    bool bOldAsides = false; // written by a version whose asides a card file's name can have
    CardState state = CardState::Formatted;
    std::vector<std::string> folderOrder;
    std::map<std::string, std::vector<std::string>> fileOrder;
    std::map<std::string, Meta> meta;
    std::string damage;
    void Damaged(std::string why) {
        if (damage.empty()) damage = std::move(why);
    }
};

// False, with the error, when the index is there but is no file the loader may open.
bool ReadIndex(const fs::path& root, IndexText& index, std::string& error) {
    const fs::path path = root / kIndexFileName;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return true;
    index.bThere = true;
    if (!fs::is_regular_file(st)) {
        error = path.string() + " is not a regular file";
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadRegularPc(path, kIndexMaxBytes, bytes, why)) {
        index.Damaged("it cannot be read: " + why);
        return true;
    }
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        std::vector<std::string> f = SplitTabs(line);
        Meta m{};
        auto parseMeta = [&](size_t at) {
            if (f.size() != at + 3) return false;
            char* end = nullptr;
            unsigned long a = std::strtoul(f[at].c_str(), &end, 10);
            return !f[at].empty() && *end == 0 && a <= 0xFFFF && (m.attr = static_cast<uint16_t>(a), true) &&
                   ParseStamp(f[at + 1], m.created) && ParseStamp(f[at + 2], m.modified);
        };
        if (number == 1) {
            index.bOldAsides = line == kIndexHeaderV1;
            if (line != kIndexHeader && !index.bOldAsides) index.Damaged("its first line is not \"KVCARD 2\"");
        } else if (f.size() == 2 && f[0] == "state" && (f[1] == "formatted" || f[1] == "unformatted")) {
            if (f[1] == "unformatted") index.state = CardState::Unformatted;
        } else if (f.size() >= 2 && f[0] == "folder" && parseMeta(2)) {
            index.folderOrder.push_back(f[1]);
            index.meta[f[1]] = m;
        } else if (f.size() >= 3 && f[0] == "file" && parseMeta(3)) {
            index.fileOrder[f[1]].push_back(f[2]);
            index.meta[f[1] + "/" + f[2]] = m;
        } else {
            index.Damaged("line " + std::to_string(number) + " is not a record of it");
        }
    }
    return true;
}

// A file a killed write left: a staged copy, or one an older version wrote aside as "NAME.kvtmp"
// that its index never listed (a card file may be named so; one the index lists is kept).
bool IsLeftover(const std::string& name, const IndexText& index, const std::string& folder) {
    if (IsStagedName(name)) return true;
    if (!index.bOldAsides || name.size() <= std::strlen(kOldAsideSuffix) || !name.ends_with(kOldAsideSuffix)) return false;
    if (folder.empty()) return true; // the root holds no card files, only the index and its aside
    auto known = index.fileOrder.find(folder);
    return known == index.fileOrder.end() || std::find(known->second.begin(), known->second.end(), name) == known->second.end();
}

// The file the write was to replace is whole, so a leftover only takes room: removed, with a line.
void RemoveLeftover(const fs::path& root, const fs::path& p) {
    const bool bGone = RemovePc(p);
    std::fprintf(stderr, "memory card: %s %s, left by a write that did not finish\n", bGone ? "removed" : "could not remove",
                 p.lexically_relative(root).string().c_str());
}

} // namespace

bool LoadFolder(const std::string& rootName, CardImage& card, std::string& error) {
    card = CardImage{CardState::Formatted, {}};
    const fs::path root(rootName);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (!fs::is_directory(root, ec)) {
        error = "cannot make the card folder " + rootName + (ec ? ": " + ec.message() : "");
        return false;
    }
    std::vector<fs::directory_entry> top;
    std::string why;
    if (!ListPc(root, top, why)) {
        error = "cannot read the card folder " + rootName + ": " + why;
        return false;
    }
    // The index gives the order and the metadata of what it knows; the folder has the final say
    // on what exists.
    IndexText index;
    if (!ReadIndex(root, index, error)) return false;
    card.state = index.state;

    std::vector<std::string> folders;
    for (const fs::directory_entry& de : top) {
        const std::string n = de.path().filename().string();
        std::error_code e;
        if (de.is_directory(e)) {
            if (ValidName(n)) folders.push_back(n);
        } else if (de.is_regular_file(e) && n != kIndexFileName && IsLeftover(n, index, "")) {
            RemoveLeftover(root, de.path());
        }
    }
    std::sort(folders.begin(), folders.end());
    auto ordered = [](const std::vector<std::string>& known, const std::vector<std::string>& present) {
        std::vector<std::string> out;
        for (const std::string& n : known)
            if (std::find(present.begin(), present.end(), n) != present.end() && std::find(out.begin(), out.end(), n) == out.end())
                out.push_back(n);
        for (const std::string& n : present)
            if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
        return out;
    };
    using Names = std::vector<std::string>;
    auto gone = [&](const Names& known, const Names& present, const std::string& prefix) {
        for (const std::string& n : known)
            if (std::find(present.begin(), present.end(), n) == present.end())
                index.Damaged("it lists " + prefix + n + ", which is not in the card folder");
    };

    sceMcStDateTime now = Now();
    gone(index.folderOrder, folders, "");
    long fileClusters = 0;
    for (const std::string& name : ordered(index.folderOrder, folders)) {
        auto m = index.meta.find(name);
        CardFolder d{name, sceMcFileAttrFolderDefault, now, now, {}};
        if (m != index.meta.end()) d.attr = m->second.attr, d.created = m->second.created, d.modified = m->second.modified;
        else index.Damaged("it does not list the folder " + name);
        std::vector<fs::directory_entry> entries;
        if (!ListPc(root / name, entries, why)) {
            error = "cannot read the card folder " + (root / name).string() + ": " + why;
            return false;
        }
        Names files;
        std::vector<fs::path> leftovers;
        for (const fs::directory_entry& de : entries) {
            const std::string n = de.path().filename().string();
            std::error_code e;
            if (IsLeftover(n, index, name)) {
                if (de.is_regular_file(e)) leftovers.push_back(de.path());
            } else if (!ValidName(n)) {
                continue;
            } else if (de.is_regular_file(e)) {
                files.push_back(n);
            } else {
                std::fprintf(stderr, "memory card: left out %s/%s: it is not a regular file\n", name.c_str(), n.c_str());
            }
        }
        std::sort(leftovers.begin(), leftovers.end());
        for (const fs::path& p : leftovers) RemoveLeftover(root, p);
        std::sort(files.begin(), files.end());
        gone(index.fileOrder[name], files, name + "/");
        for (const std::string& fileName : ordered(index.fileOrder[name], files)) {
            CardFile f{fileName, sceMcFileAttrFileDefault, now, now, {}};
            auto fm = index.meta.find(name + "/" + fileName);
            if (fm != index.meta.end()) f.attr = fm->second.attr, f.created = fm->second.created, f.modified = fm->second.modified;
            else index.Damaged("it does not list " + name + "/" + fileName);
            const fs::path path = root / name / fileName;
            // Measured before anything is read: a folder bigger than a card is refused unread.
            std::error_code se;
            const uintmax_t size = fs::file_size(path, se);
            if (!se) fileClusters += static_cast<long>((std::min<uintmax_t>(size, kCardBytes + 1) + kMcClusterSize - 1) / kMcClusterSize);
            if (fileClusters > kMcCardClusters) {
                error = "the card folder " + rootName + " holds more than an 8 MB card";
                return false;
            }
            if (!ReadRegularPc(path, kCardBytes, f.data, why)) {
                error = "cannot read " + path.string() + ": " + why;
                return false;
            }
            d.files.push_back(std::move(f));
        }
        card.folders.push_back(std::move(d));
    }
    for (const auto& [folder, names] : index.fileOrder)
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) gone(names, {}, folder + "/");
    if (card.state != CardState::Formatted && !card.folders.empty()) card.state = CardState::Formatted;
    if (UsedClusters(card) > kMcCardClusters) {
        error = "the card folder " + rootName + " holds more than an 8 MB card";
        return false;
    }
    std::string damage = index.damage;
    if (!index.bThere) damage = card.folders.empty() ? "" : "it is missing";
    if (!damage.empty()) {
        // Rebuilt now, from what it still says and what the folder holds, so the next run reads
        // the same card; what it no longer says of an entry takes the card clock's date, and the
        // entries it did not list follow in name order.
        std::fprintf(stderr,
                     "memory card: rebuilt %s in %s from the card folder (%s); the entries it did not describe take "
                     "today's card date and the order of their names\n",
                     kIndexFileName, rootName.c_str(), damage.c_str());
        MirrorIndex(rootName, card);
    } else if (index.bOldAsides) {
        // Its old asides are gone: from now on a card file named "NAME.kvtmp" is one.
        MirrorIndex(rootName, card);
    }
    return true;
}

} // namespace hw::mc::detail

namespace hw::mc {

bool WriteCardFolder(const std::string& folder, const CardImage& card, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        error = "cannot make the folder " + folder;
        return false;
    }
    for (const CardFolder& d : card.folders) {
        if (fs::exists(fs::path(folder) / d.name, ec)) {
            error = (fs::path(folder) / d.name).string() + " exists already";
            return false;
        }
        if (!detail::MirrorMkdir(folder, d.name)) {
            error = "cannot make " + (fs::path(folder) / d.name).string();
            return false;
        }
        for (const CardFile& f : d.files)
            if (!detail::MirrorFile(folder, d.name, f)) {
                error = "cannot write " + (fs::path(folder) / d.name / f.name).string();
                return false;
            }
    }
    detail::MirrorIndex(folder, card);
    return true;
}

} // namespace hw::mc
