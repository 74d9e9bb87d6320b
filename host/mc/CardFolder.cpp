// A card kept as a PC folder: one PC folder per card folder, one PC file per card file, and an
// index file for what the PC cannot hold (attributes, the card's time stamps, creation order).
// Every file is written aside ("NAME.kvtmp"), flushed to the disk and renamed over the old one, so
// the old copy survives a crash or a failed write whole.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "McInternal.h"

namespace fs = std::filesystem;

namespace hw::mc::detail {

namespace {

long g_hostWriteBudget = -1; // bytes the PC will still write; -1 = no limit

constexpr const char* kAsideSuffix = ".kvtmp";

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n) {
        size_t chunk = n;
        if (g_hostWriteBudget >= 0) {
            if (g_hostWriteBudget == 0) return false;
            chunk = std::min<size_t>(chunk, static_cast<size_t>(g_hostWriteBudget));
        }
        ssize_t w = ::write(fd, p, chunk);
        if (w <= 0) return false;
        if (g_hostWriteBudget >= 0) g_hostWriteBudget -= w;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool WriteAside(const fs::path& path, const uint8_t* data, size_t size) {
    fs::path aside = path;
    aside += kAsideSuffix;
    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data, size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(aside.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(aside.c_str());
    return ok;
}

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

bool ReadFile(const fs::path& p, std::vector<uint8_t>& data) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool IsAside(const std::string& name) {
    return name.size() > std::strlen(kAsideSuffix) && name.ends_with(kAsideSuffix);
}

} // namespace

void ResetHostWrites() { g_hostWriteBudget = -1; }

bool MirrorFile(const std::string& root, const std::string& folder, const CardFile& file) {
    return WriteAside(fs::path(root) / folder / file.name, file.data.data(), file.data.size());
}

bool MirrorMkdir(const std::string& root, const std::string& folder) {
    std::error_code ec;
    fs::create_directory(fs::path(root) / folder, ec);
    return !ec && fs::is_directory(fs::path(root) / folder, ec);
}

bool MirrorRemove(const std::string& root, const std::string& folder, const std::string& file) {
    fs::path p = fs::path(root) / folder;
    if (!file.empty()) p /= file;
    std::error_code ec;
    fs::remove(p, ec);
    return !ec;
}

bool MirrorRename(const std::string& root, const std::string& folder, const std::string& from, const std::string& to) {
    fs::path base = folder.empty() ? fs::path(root) : fs::path(root) / folder;
    std::error_code ec;
    if (fs::exists(base / to, ec)) return false;
    fs::rename(base / from, base / to, ec);
    return !ec;
}

bool MirrorFormat(const std::string& root, const CardImage& before) {
    std::error_code ec;
    for (const CardFolder& d : before.folders) {
        fs::remove_all(fs::path(root) / d.name, ec);
        if (ec) return false;
    }
    return true;
}

void MirrorIndex(const std::string& root, const CardImage& card) {
    std::ostringstream out;
    out << "KVCARD\t1\nstate\t" << (card.state == CardState::Formatted ? "formatted" : "unformatted") << "\n";
    for (const CardFolder& d : card.folders) {
        out << "folder\t" << d.name << "\t" << d.attr << "\t" << StampText(d.created) << "\t" << StampText(d.modified) << "\n";
        for (const CardFile& f : d.files)
            out << "file\t" << d.name << "\t" << f.name << "\t" << f.attr << "\t" << StampText(f.created) << "\t"
                << StampText(f.modified) << "\n";
    }
    std::string text = out.str();
    if (!WriteAside(fs::path(root) / kIndexFileName, reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        std::fprintf(stderr, "memory card: could not update %s in %s; attributes and dates may be lost\n",
                     kIndexFileName, root.c_str());
}

namespace {

// Files written aside by a write that never got to its rename (the program was killed in the
// middle): the file they were to replace is whole, so they only take room. Removed, each with a
// line on stderr.
void RemoveLeftovers(const fs::path& root) {
    std::vector<fs::path> leftovers;
    std::error_code ec;
    for (const fs::directory_entry& de : fs::directory_iterator(root, ec)) {
        std::error_code e;
        if (de.is_regular_file(e) && IsAside(de.path().filename().string())) leftovers.push_back(de.path());
        if (!de.is_directory(e)) continue;
        for (const fs::directory_entry& f : fs::directory_iterator(de.path(), e)) {
            std::error_code fe;
            if (f.is_regular_file(fe) && IsAside(f.path().filename().string())) leftovers.push_back(f.path());
        }
    }
    std::sort(leftovers.begin(), leftovers.end());
    for (const fs::path& p : leftovers) {
        std::error_code e;
        fs::remove(p, e);
        std::fprintf(stderr, "memory card: %s %s, left by a write that did not finish\n",
                     e ? "could not remove" : "removed", p.lexically_relative(root).string().c_str());
    }
}

} // namespace

bool LoadFolder(const std::string& root, CardImage& card, std::string& error) {
    card = CardImage{CardState::Formatted, {}};
    std::error_code ec;
    fs::create_directories(root, ec);
    if (!fs::is_directory(root, ec)) {
        error = "cannot make the card folder " + root;
        return false;
    }
    RemoveLeftovers(root);
    // The index gives the order and the metadata of what it knows; the folder has the final say
    // on what exists. Why the index cannot be taken as it is, when it cannot (the first reason).
    std::string damage;
    auto damaged = [&](std::string why) {
        if (damage.empty()) damage = std::move(why);
    };
    struct Meta {
        uint16_t attr;
        sceMcStDateTime created, modified;
    };
    std::vector<std::string> folderOrder;
    std::map<std::string, std::vector<std::string>> fileOrder;
    std::map<std::string, Meta> meta;
    const bool bIndexThere = fs::exists(fs::path(root) / kIndexFileName, ec);
    std::ifstream index(fs::path(root) / kIndexFileName);
    std::string line;
    for (int number = 1; index && std::getline(index, line); ++number) {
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
            if (line != "KVCARD\t1") damaged("its first line is not \"KVCARD 1\"");
        } else if (f.size() == 2 && f[0] == "state" && (f[1] == "formatted" || f[1] == "unformatted")) {
            if (f[1] == "unformatted") card.state = CardState::Unformatted;
        } else if (f.size() >= 2 && f[0] == "folder" && parseMeta(2)) {
            folderOrder.push_back(f[1]);
            meta[f[1]] = m;
        } else if (f.size() >= 3 && f[0] == "file" && parseMeta(3)) {
            fileOrder[f[1]].push_back(f[2]);
            meta[f[1] + "/" + f[2]] = m;
        } else {
            damaged("line " + std::to_string(number) + " is not a record of it");
        }
    }
    if (bIndexThere && index.bad()) damaged("it cannot be read");

    auto listed = [](const fs::path& dir, bool folders) {
        std::vector<std::string> names;
        std::error_code e;
        for (const fs::directory_entry& de : fs::directory_iterator(dir, e)) {
            std::string n = de.path().filename().string();
            if (n == kIndexFileName || IsAside(n) || !ValidName(n)) continue;
            if (folders ? de.is_directory(e) : de.is_regular_file(e)) names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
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
                damaged("it lists " + prefix + n + ", which is not in the card folder");
    };

    sceMcStDateTime now = Now();
    const std::vector<std::string> folders = listed(root, true);
    gone(folderOrder, folders, "");
    for (const std::string& name : ordered(folderOrder, folders)) {
        auto m = meta.find(name);
        CardFolder d{name, sceMcFileAttrFolderDefault, now, now, {}};
        if (m != meta.end()) d.attr = m->second.attr, d.created = m->second.created, d.modified = m->second.modified;
        else damaged("it does not list the folder " + name);
        const std::vector<std::string> files = listed(fs::path(root) / name, false);
        gone(fileOrder[name], files, name + "/");
        for (const std::string& fileName : ordered(fileOrder[name], files)) {
            CardFile f{fileName, sceMcFileAttrFileDefault, now, now, {}};
            auto fm = meta.find(name + "/" + fileName);
            if (fm != meta.end()) f.attr = fm->second.attr, f.created = fm->second.created, f.modified = fm->second.modified;
            else damaged("it does not list " + name + "/" + fileName);
            if (!ReadFile(fs::path(root) / name / fileName, f.data)) {
                error = "cannot read " + (fs::path(root) / name / fileName).string();
                return false;
            }
            d.files.push_back(std::move(f));
        }
        card.folders.push_back(std::move(d));
    }
    for (const auto& [folder, names] : fileOrder)
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) gone(names, {}, folder + "/");
    if (card.state != CardState::Formatted && !card.folders.empty()) card.state = CardState::Formatted;
    if (UsedClusters(card) > kMcCardClusters) {
        error = "the card folder " + root + " holds more than an 8 MB card";
        return false;
    }
    if (!bIndexThere) damage = card.folders.empty() ? "" : "it is missing";
    if (!damage.empty()) {
        // Rebuilt now, from what it still says and what the folder holds, so the next run reads
        // the same card; what it no longer says of an entry takes the card clock's date, and the
        // entries it did not list follow in name order.
        std::fprintf(stderr,
                     "memory card: rebuilt %s in %s from the card folder (%s); the entries it did not describe take "
                     "today's card date and the order of their names\n",
                     kIndexFileName, root.c_str(), damage.c_str());
        MirrorIndex(root, card);
    }
    return true;
}

} // namespace hw::mc::detail

namespace hw::mc {

void FailHostWriteAfter(long bytes) { detail::g_hostWriteBudget = bytes < 0 ? -1 : bytes; }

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
