// The memory-card library: one request at a time, accepted at once and carried out when sceMcSync
// finds it finished. A request changes the card only when it finishes, and a request that fails
// (injected, card pulled, PC copy refused) leaves the card as it was. The PC copy of a file that
// is being written is staged aside and takes its name when the file is closed: a run killed
// before then leaves the file the PC had, never an empty or half-written one under its name.
#include <algorithm>
#include <map>
#include <chrono>
#include <cstring>
#include <optional>

#include "McInternal.h"
#include "hw/clock.h"
#include "hw/trace.h"
#include "sce/libmc.h"

namespace hw::mc {

namespace {

// Only ports 0 and 1 exist, each with the single slot 0; ValidPort refuses everything else before
// a request is taken.
constexpr int kPorts = 2;
constexpr int kMaxDescriptors = 8;

// What one port holds. The card, its session, the PC folder and the staged list belong together,
// so PutCard replaces them as a unit and leaves only seen alone.
struct Slot {
    CardImage card{CardState::None, {}};
    uint32_t session = 0; // changes whenever a card goes in
    uint32_t seen = 0;    // the session sceMcGetInfo reported last
    std::string mirror;   // PC folder, empty when none
    // Files ("FOLDER/FILE") whose contents the PC holds staged, not yet under their names, and
    // whether a PC file of that name is there already (false for a file new on the card).
    std::map<std::string, bool> staged;
};

// An open file is held by folder and file name rather than by pointer, because the card's lists
// may move or be replaced between requests. Each request that needs the file looks it up again.
struct Descriptor {
    bool used = false;
    int port = 0;
    // Copied from the slot at open; DescriptorFor compares the two, which ties the descriptor to
    // the card it was opened on.
    uint32_t session = 0;
    std::string folder, file;
    // May lie beyond the end of the file after a seek: a read there yields 0 bytes, and a write
    // fills the gap with zeros.
    uint32_t pos = 0;
    int mode = 0;
};

struct Request {
    int cmd;
    int port;
    // Does the whole work and returns the result sceMcSync hands out. It runs long after the call
    // that built it, so it captures its arguments by value.
    std::function<int()> run;
    // How many no-wait polls still answer sceMcExecRun before the request is carried out; any
    // other sync mode ignores it.
    int pollsLeft;
};

// Makes the next left requests of kind cmd answer result. A spent entry stays in the list with
// left at 0 and is passed over until Reset clears it.
struct Injection {
    int cmd;
    int left;
    int result;
};

struct PollHook {
    int left;
    std::function<void()> fn;
};

Slot g_slots[kPorts];
// The last card that left each port, kept so that its contents can be looked at after a pull.
CardImage g_pulled[kPorts];
Descriptor g_fds[kMaxDescriptors];
// The one request in flight; while it is set, Accept answers sceMcResBusy.
std::optional<Request> g_pending;
// Starts at 1 because session 0 stands for an empty port.
uint32_t g_nextSession = 1;
int g_syncPolls = 1;
int g_requests = 0;
std::vector<Injection> g_failures;
// One entry per pull still to happen, so the same command listed twice pulls a card on two
// separate requests.
std::vector<int> g_removeDuring;
std::vector<PollHook> g_pollHooks;

bool ValidPort(int port, int slot) { return port >= 0 && port < kPorts && slot == 0; }

// The caller closes descriptors and saves the old card first. seen is left as it was, so the next
// sceMcGetInfo finds a different session and reports the card as new. The mirror is cleared, so a
// PC folder has to be set after this call.
void PutCard(int port, const CardImage& card) {
    Slot& s = g_slots[port];
    s.card = card;
    s.mirror.clear();
    s.staged.clear();
    s.session = card.state == CardState::None ? 0 : g_nextSession++;
}

// Splits "FOLDER/FILE", "/FOLDER/FILE" or "FOLDER" (file empty).
bool SplitPath(const char* path, std::string& folder, std::string& file) {
    if (!path) return false;
    std::string p(path);
    while (!p.empty() && p.front() == '/') p.erase(p.begin());
    // Splits at the first slash: "SAVE/DATA" gives folder "SAVE" and file "DATA", while "SAVE/"
    // gives an empty file and so means the folder itself.
    auto slash = p.find('/');
    if (slash == std::string::npos) {
        folder = p;
        file.clear();
    } else {
        folder = p.substr(0, slash);
        file = p.substr(slash + 1);
        // A card has one level of folders, so "A/B/C", whose file part would be "B/C", is refused.
        if (file.find('/') != std::string::npos) return false;
    }
    return ValidName(folder) && (file.empty() || ValidName(file));
}

// The pointer leads into the card's own list: use it before folders are added or erased, and do
// not keep it between requests.
CardFolder* FindFolder(CardImage& c, const std::string& name) {
    for (CardFolder& d : c.folders)
        if (d.name == name) return &d;
    return nullptr;
}

CardFile* FindFile(CardFolder& d, const std::string& name) {
    for (CardFile& f : d.files)
        if (f.name == name) return &f;
    return nullptr;
}

// Rounds up: 0 bytes take 0 clusters, 1 byte takes 1, a full cluster takes 1 and one byte more
// takes 2.
int Clusters(size_t bytes) { return static_cast<int>((bytes + kMcClusterSize - 1) / kMcClusterSize); }

// The card a request works on, or the reason it cannot.
int CardFor(int port, Slot*& s, bool needFormat = true) {
    s = &g_slots[port];
    // A missing card is reported ahead of a missing format. s is set even when the answer is an
    // error.
    if (s->card.state == CardState::None) return sceMcResChangedCard;
    if (needFormat && s->card.state != CardState::Formatted) return sceMcResNoFormat;
    return sceMcResSucceed;
}

// On sceMcResNoDescriptor d and s are left unset and must not be used; on sceMcResChangedCard both
// are set.
int DescriptorFor(int fd, Descriptor*& d, Slot*& s) {
    if (fd < 0 || fd >= kMaxDescriptors || !g_fds[fd].used) return sceMcResNoDescriptor;
    d = &g_fds[fd];
    s = &g_slots[d->port];
    if (s->card.state != CardState::Formatted || s->session != d->session) return sceMcResChangedCard;
    return sceMcResSucceed;
}

void CloseDescriptorsOf(int port) {
    for (Descriptor& d : g_fds)
        if (d.used && d.port == port) d = Descriptor{};
}

// Matches the whole name, with '?' for one character and '*' for any run, including none. For
// "S*T" against "SLOT", 'S' matches, then the star tries "T" against "LOT", "OT" and "T", and the
// last one fits.
bool Match(const char* pat, const char* s) {
    for (; *pat; ++pat, ++s) {
        if (*pat == '*') {
            // The rest of the pattern is also tried at the terminating zero, so a trailing star
            // matches an empty tail; only after that does the search give up.
            for (const char* t = s;; ++t) {
                if (Match(pat + 1, t)) return true;
                if (!*t) return false;
            }
        }
        // The end of the name is tested first, which keeps '?' from matching the terminator and s
        // from stepping past it.
        if (!*s || (*pat != '?' && *pat != *s)) return false;
    }
    return *s == 0;
}

void FillEntry(sceMcTblGetDir& e, const std::string& name, uint16_t attr, const sceMcStDateTime& c,
               const sceMcStDateTime& m, uint32_t size) {
    std::memset(&e, 0, sizeof e);
    e._Create = c;
    e._Modify = m;
    e.FileSizeByte = size;
    e.AttrFile = attr;
    // Copies at most one byte less than the field holds; the memset above has already put the
    // terminating zero behind the name.
    std::memcpy(e.EntryName, name.data(), std::min(name.size(), sizeof e.EntryName - 1));
}

// Stores the work without running it. A return of 0 means only that the request was taken; its
// real result comes from sceMcSync. A refused request is neither counted nor traced.
int Accept(int cmd, int port, std::function<int()> run, const std::string& what) {
    if (g_pending) return sceMcResBusy;
    // The poll count is fixed here, so a later SetSyncPolls affects only requests accepted after
    // it.
    g_pending = Request{cmd, port, std::move(run), g_syncPolls};
    ++g_requests;
    if (trace::Enabled()) trace::Record(what);
    return 0;
}

std::string Args(int port, int slot) { return std::to_string(port) + "," + std::to_string(slot); }

int Execute(Request& r) {
    // Injected results come before pulls and before the real work. With two failures set for a
    // command, its first two requests answer the injected result and the third goes on; a pull
    // armed for the same command stays armed meanwhile.
    for (Injection& i : g_failures)
        if (i.cmd == r.cmd && i.left > 0) {
            --i.left;
            return i.result;
        }
    auto pulled = std::find(g_removeDuring.begin(), g_removeDuring.end(), r.cmd);
    if (pulled != g_removeDuring.end()) {
        // Taken off the list before the pull, so each entry pulls one card. The request's own work
        // is then skipped, which leaves the pulled card unchanged.
        g_removeDuring.erase(pulled);
        Remove(r.port);
        return sceMcResChangedCard;
    }
    return r.run();
}

std::string Key(const std::string& folder, const std::string& file) { return folder + "/" + file; }

// Stages the file's new state in the PC copy (when there is one) before the card takes it; a new
// file is not on the PC until it is closed.
bool Commit(Slot& s, const CardFolder& d, const CardFile& f, bool bNew) {
    if (s.mirror.empty()) return true;
    if (!detail::StageFile(s.mirror, d.name, f)) return false;
    // try_emplace keeps the first answer. A file created and then written stays marked false,
    // although the write passes bNew as false, because the PC still has no file of that name until
    // Settle.
    s.staged.try_emplace(Key(d.name, f.name), !bNew);
    return true;
}

// Gives a staged file its name on the PC: false (the file still staged) when the PC refused. A
// staged copy a later write failed to replace went with that write: the card's contents, which
// that write left as they were, are staged again.
bool Settle(Slot& s, const std::string& folder, const std::string& file) {
    auto it = s.staged.find(Key(folder, file));
    // Nothing staged means the PC already has the file under its name, which counts as success.
    if (it == s.staged.end()) return true;
    if (!detail::CommitFile(s.mirror, folder, file)) {
        CardFolder* d = FindFolder(s.card, folder);
        CardFile* f = d ? FindFile(*d, file) : nullptr;
        if (!f || !detail::StageFile(s.mirror, folder, *f) || !detail::CommitFile(s.mirror, folder, file)) return false;
    }
    // Forgotten only once the PC has the file, so a refused attempt can be repeated.
    s.staged.erase(it);
    return true;
}

void Index(Slot& s) {
    if (s.mirror.empty()) return;
    // Collects the files that are on the card but have no PC file under their name yet, so the
    // index can be told about them.
    std::set<std::string> notOnPc;
    for (const auto& [key, bOnPc] : s.staged)
        if (!bOnPc) notOnPc.insert(key);
    detail::MirrorIndex(s.mirror, s.card, notOnPc);
}

} // namespace

// ---- Slots and hooks ---------------------------------------------------------------------------

void Insert(int port, const CardImage& card) {
    if (port < 0 || port >= kPorts) return;
    // Descriptors go first, since they belong to the card that is about to leave.
    CloseDescriptorsOf(port);
    // An empty port saves nothing, so removing twice does not overwrite the card kept from the
    // first pull.
    if (g_slots[port].card.state != CardState::None) g_pulled[port] = g_slots[port].card;
    PutCard(port, card);
}

void Remove(int port) { Insert(port, CardImage{CardState::None, {}}); }

// Puts a fresh empty card in, with a new session: open files are closed, the old card moves to
// Pulled, and the next sceMcGetInfo reports a newly formatted card.
void FormatExternally(int port) { Insert(port, CardImage{CardState::Formatted, {}}); }

bool Present(int port) { return port >= 0 && port < kPorts && g_slots[port].card.state != CardState::None; }

CardImage Contents(int port) {
    if (port < 0 || port >= kPorts) return CardImage{CardState::None, {}};
    return g_slots[port].card;
}

CardImage Pulled(int port) {
    if (port < 0 || port >= kPorts) return CardImage{CardState::None, {}};
    return g_pulled[port];
}

bool AttachFolder(int port, const std::string& folder, std::string& error) {
    if (port < 0 || port >= kPorts) {
        error = "no such port";
        return false;
    }
    // Loaded into a local first, so a folder that cannot be read leaves the port's present card in
    // place.
    CardImage card;
    if (!detail::LoadFolder(folder, card, error)) return false;
    Insert(port, card);
    // Must follow Insert, because PutCard clears the mirror.
    g_slots[port].mirror = folder;
    return true;
}

// The card stays in with its contents, session and open files; later requests change only the card
// in memory.
void DetachFolder(int port) {
    if (port < 0 || port >= kPorts) return;
    g_slots[port].mirror.clear();
    g_slots[port].staged.clear();
}

void Reset() {
    for (Descriptor& d : g_fds) d = Descriptor{};
    for (Slot& s : g_slots) s = Slot{};
    for (CardImage& c : g_pulled) c = CardImage{CardState::None, {}};
    // Set before PutCard, which draws from it: port 0 gets session 1 while its seen is 0, so the
    // first sceMcGetInfo reports a new card. Port 1 is left empty.
    g_nextSession = 1;
    PutCard(0, CardImage{CardState::Formatted, {}});
    // A request in flight is dropped without being run, and sceMcSync then reports idle.
    g_pending.reset();
    g_syncPolls = 1;
    g_requests = 0;
    g_failures.clear();
    g_removeDuring.clear();
    g_pollHooks.clear();
    detail::ResetHostWrites();
}

// With 0 polls the first sceMcSync finishes the request; negative values are treated as 0.
void SetSyncPolls(int polls) { g_syncPolls = std::max(polls, 0); }
void FailNext(int cmd, int n, int result) {
    if (n > 0) g_failures.push_back({cmd, n, result});
}
void RemoveDuring(int cmd) { g_removeDuring.push_back(cmd); }
// n counts calls of sceMcSync from now on, so 1 means the very next one, whether or not a request
// is pending.
void AtPoll(int n, std::function<void()> fn) {
    if (n > 0 && fn) g_pollHooks.push_back({n, std::move(fn)});
}
int RequestCount() { return g_requests; }
int OpenDescriptors() {
    return static_cast<int>(std::count_if(std::begin(g_fds), std::end(g_fds), [](const Descriptor& d) { return d.used; }));
}

namespace detail {
sceMcStDateTime Now() {
    using namespace std::chrono;
    // The card clock starts at noon on 1 June 2004.
    sys_seconds t = sys_days(year(2004) / June / 1) + hours(12) + seconds(NowNs() / 1000000000ull);
    // The date is the whole days and the time of day what remains. 90 seconds on the clock give 1
    // June 2004, 12:01:30.
    sys_days day = floor<days>(t);
    year_month_day ymd(day);
    hh_mm_ss hms(t - day);
    sceMcStDateTime s{};
    s.Sec = static_cast<uint8_t>(hms.seconds().count());
    s.Min = static_cast<uint8_t>(hms.minutes().count());
    s.Hour = static_cast<uint8_t>(hms.hours().count());
    s.Day = static_cast<uint8_t>(static_cast<unsigned>(ymd.day()));
    s.Month = static_cast<uint8_t>(static_cast<unsigned>(ymd.month()));
    s.Year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
    return s;
}
} // namespace detail

} // namespace hw::mc

using namespace hw::mc;

// Every slot starts as Reset leaves it.
static const bool g_ready = [] {
    // Runs while the program's globals are set up; the state it touches in this file is defined
    // above it and is therefore ready by then.
    Reset();
    return true;
}();

// Resets nothing: cards, open files and a pending request stay as they are.
int sceMcInit() {
    (void)g_ready;
    if (hw::trace::Enabled()) hw::trace::Record("sceMcInit");
    return 0;
}

int sceMcSync(int mode, int* cmd, int* result) {
    // Hooks first: a hook may insert or pull a card before this poll looks at the request.
    std::vector<std::function<void()>> due;
    // Due hooks are moved out and their entries erased before any is called, so a hook may itself
    // call AtPoll without disturbing this loop.
    for (PollHook& h : g_pollHooks)
        if (--h.left == 0) due.push_back(std::move(h.fn));
    std::erase_if(g_pollHooks, [](const PollHook& h) { return h.left <= 0; });
    for (auto& fn : due) fn();

    // cmd and result are left untouched when there is nothing to report.
    if (!g_pending) return sceMcExecIdle;
    // With one poll set, the first no-wait call answers sceMcExecRun and the second finishes the
    // request. A waiting call finishes it at once.
    if (g_pending->pollsLeft > 0 && mode == sceMcSyncNoWait) {
        --g_pending->pollsLeft;
        return sceMcExecRun;
    }
    // Moved out before it runs, so the library is free for the next request once this call
    // returns.
    Request r = std::move(*g_pending);
    g_pending.reset();
    int res = Execute(r);
    if (cmd) *cmd = r.cmd;
    if (result) *result = res;
    return sceMcExecFinish;
}

int sceMcGetInfo(int port, int slot, int* type, int* free, int* format) {
    if (!ValidPort(port, slot)) return sceMcResDeniedPermit;
    // type, free and format are written when the request finishes, not now, so the caller must
    // keep them alive until then. Each may be null.
    return Accept(sceMcFuncNoCardInfo, port, [=] {
        Slot& s = g_slots[port];
        bool present = s.card.state != CardState::None;
        if (type) *type = present ? sceMcTypePS2 : sceMcTypeNoCard;
        if (free) *free = FreeClusters(s.card);
        if (format) *format = s.card.state == CardState::Formatted ? 1 : 0;
        if (!present) return sceMcResChangedCard;
        // A card is announced as new once per session: the first query after an insert records the
        // session and returns a "new" result, the following ones return success.
        if (s.seen == s.session) return sceMcResSucceed;
        s.seen = s.session;
        return s.card.state == CardState::Formatted ? sceMcResNewFormatted : sceMcResNewUnformatted;
    }, "sceMcGetInfo(" + Args(port, slot) + ")");
}

int sceMcGetDir(int port, int slot, const char* name, unsigned, int maxent, sceMcTblGetDir* table) {
    if (!ValidPort(port, slot) || !name) return sceMcResDeniedPermit;
    std::string pattern(name);
    return Accept(sceMcFuncNoGetDir, port, [=] {
        Slot* s;
        if (int e = CardFor(port, s)) return e;
        std::string p = pattern;
        while (!p.empty() && p.front() == '/') p.erase(p.begin());
        auto slash = p.rfind('/');
        int n = 0;
        // Every entry goes through here, so the pattern and the maxent limit hold for all of them.
        // With a null table the matches are still counted.
        auto put = [&](const std::string& entry, uint16_t attr, const sceMcStDateTime& c, const sceMcStDateTime& m,
                       uint32_t size) {
            if (n >= maxent || !Match(p.c_str() + (slash == std::string::npos ? 0 : slash + 1), entry.c_str())) return;
            if (table) FillEntry(table[n], entry, attr, c, m, size);
            ++n;
        };
        if (slash == std::string::npos) {
            for (const CardFolder& d : s->card.folders) put(d.name, d.attr, d.created, d.modified, 0);
            return n;
        }
        CardFolder* d = FindFolder(s->card, p.substr(0, slash));
        if (!d) return sceMcResNoEntry;
        // The two dot entries are matched like the rest: "*" lists them first, while an exact file
        // name leaves them out.
        put(".", d->attr, d->created, d->modified, 0);
        put("..", sceMcFileAttrFolderDefault, d->created, d->modified, 0);
        for (const CardFile& f : d->files) put(f.name, f.attr, f.created, f.modified, static_cast<uint32_t>(f.data.size()));
        return n;
    }, "sceMcGetDir(" + Args(port, slot) + "," + pattern + ")");
}

int sceMcGetEntSpace(int port, int slot, const char* path) {
    if (!ValidPort(port, slot) || !path) return sceMcResDeniedPermit;
    std::string p(path);
    return Accept(sceMcFuncNoEntSpace, port, [=] {
        Slot* s;
        if (int e = CardFor(port, s)) return e;
        std::string folder, file;
        if (SplitPath(p.c_str(), folder, file))
            if (CardFolder* d = FindFolder(s->card, folder)) return FolderFreeEntries(*d);
        // Also the answer for a path that does not split or names no existing folder.
        return RootFreeEntries(s->card);
    }, "sceMcGetEntSpace(" + Args(port, slot) + "," + p + ")");
}

int sceMcOpen(int port, int slot, const char* name, int mode) {
    if (!ValidPort(port, slot) || !name) return sceMcResDeniedPermit;
    std::string path(name);
    return Accept(sceMcFuncNoOpen, port, [=] {
        Slot* s;
        if (int e = CardFor(port, s)) return e;
        std::string folderName, fileName;
        if (!SplitPath(path.c_str(), folderName, fileName) || fileName.empty()) return sceMcResNoEntry;
        CardFolder* d = FindFolder(s->card, folderName);
        if (!d) return sceMcResNoEntry;
        // Takes the lowest free descriptor, and looks for it before anything is created or cut, so
        // a full table leaves the card unchanged.
        int fd = 0;
        while (fd < kMaxDescriptors && g_fds[fd].used) ++fd;
        if (fd == kMaxDescriptors) return sceMcResUpLimitHandle;
        CardFile* f = FindFile(*d, fileName);
        if (!f) {
            if (!(mode & SCE_MC_CREAT)) return sceMcResNoEntry;
            // A new file is empty and needs only a directory entry; that costs a cluster just when
            // the folder has no free entry left.
            bool newCluster = FolderFreeEntries(*d) == 0;
            if (newCluster && FreeClusters(s->card) < 1) return sceMcResFullDevice;
            CardFile created{fileName, sceMcFileAttrFileDefault, hw::mc::detail::Now(), hw::mc::detail::Now(), {}};
            if (!Commit(*s, *d, created, true)) return sceMcResFailure;
            d->files.push_back(created);
            Index(*s);
        } else if ((mode & SCE_MC_TRUNC) && (mode & SCE_MC_WRONLY) && !f->data.empty()) {
            // Cut on a copy, so that a refusal by the PC leaves the card's file with its old
            // contents.
            CardFile cut = *f;
            cut.data.clear();
            cut.modified = hw::mc::detail::Now();
            if (!Commit(*s, *d, cut, false)) return sceMcResFailure;
            *f = std::move(cut);
            Index(*s);
        }
        g_fds[fd] = Descriptor{true, port, s->session, folderName, fileName, 0, mode};
        return fd;
    }, "sceMcOpen(" + Args(port, slot) + "," + path + "," + std::to_string(mode) + ")");
}

int sceMcClose(int fd) {
    // The port is read at acceptance so that an armed pull hits the right card; a number out of
    // range counts as port 0.
    return Accept(sceMcFuncNoClose, fd >= 0 && fd < kMaxDescriptors ? g_fds[fd].port : 0, [=] {
        Descriptor* d;
        Slot* s;
        int e = DescriptorFor(fd, d, s);
        // A close the PC refused keeps the file open, so that it can be closed again.
        if (e == sceMcResSucceed && !s->mirror.empty() && s->staged.contains(Key(d->folder, d->file))) {
            if (!Settle(*s, d->folder, d->file)) return sceMcResFailure;
            Index(*s);
        }
        // A descriptor whose card has changed is released too. With sceMcResNoDescriptor there is
        // nothing to release, and fd may lie outside the table.
        if (e != sceMcResNoDescriptor) g_fds[fd] = Descriptor{};
        return e;
    }, "sceMcClose(" + std::to_string(fd) + ")");
}

int sceMcRead(int fd, void* buffer, int size) {
    // buffer is filled when sceMcSync finishes the request, so it must stay valid until then.
    return Accept(sceMcFuncNoRead, fd >= 0 && fd < kMaxDescriptors ? g_fds[fd].port : 0, [=] {
        Descriptor* d;
        Slot* s;
        if (int e = DescriptorFor(fd, d, s)) return e;
        if (!(d->mode & SCE_MC_RDONLY) || size < 0 || (!buffer && size)) return sceMcResDeniedPermit;
        CardFolder* folder = FindFolder(s->card, d->folder);
        CardFile* f = folder ? FindFile(*folder, d->file) : nullptr;
        if (!f) return sceMcResNoEntry;
        // In a file of 100 bytes at position 80, a read of 50 copies 20 and moves to 100; the next
        // read returns 0. The test for a position beyond the end keeps the subtraction from
        // wrapping.
        size_t avail = d->pos < f->data.size() ? f->data.size() - d->pos : 0;
        size_t n = std::min(avail, static_cast<size_t>(size));
        if (n) std::memcpy(buffer, f->data.data() + d->pos, n);
        d->pos += static_cast<uint32_t>(n);
        return static_cast<int>(n);
    }, "sceMcRead(" + std::to_string(fd) + "," + std::to_string(size) + ")");
}

int sceMcWrite(int fd, const void* buffer, int size) {
    // The bytes are taken now: the caller's buffer is free to change while the card works.
    std::vector<uint8_t> bytes;
    if (buffer && size > 0) bytes.assign(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + size);
    return Accept(sceMcFuncNoWrite, fd >= 0 && fd < kMaxDescriptors ? g_fds[fd].port : 0, [=] {
        Descriptor* d;
        Slot* s;
        if (int e = DescriptorFor(fd, d, s)) return e;
        if (!(d->mode & SCE_MC_WRONLY) || size < 0 || (!buffer && size)) return sceMcResDeniedPermit;
        CardFolder* folder = FindFolder(s->card, d->folder);
        CardFile* f = folder ? FindFile(*folder, d->file) : nullptr;
        if (!f) return sceMcResNoEntry;
        size_t end = static_cast<size_t>(d->pos) + bytes.size();
        // Only growth is charged: overwriting bytes within the file needs no clusters, even on a
        // full card.
        int more = Clusters(std::max(end, f->data.size())) - Clusters(f->data.size());
        if (more > FreeClusters(s->card)) return sceMcResFullDevice;
        // The write is built on a copy and staged before the card takes it, so a refusal leaves
        // both contents and position as they were.
        CardFile next = *f;
        // Fills any gap a seek left with zeros: writing at position 10 of a 4-byte file makes
        // bytes 4 to 9 zero.
        if (next.data.size() < end) next.data.resize(end);
        std::copy(bytes.begin(), bytes.end(), next.data.begin() + d->pos);
        next.modified = hw::mc::detail::Now();
        if (!Commit(*s, *folder, next, false)) return sceMcResFailure;
        *f = std::move(next);
        d->pos = static_cast<uint32_t>(end);
        Index(*s);
        return size;
    }, "sceMcWrite(" + std::to_string(fd) + "," + std::to_string(size) + ")");
}

int sceMcSeek(int fd, int offset, int origin) {
    return Accept(sceMcFuncNoSeek, fd >= 0 && fd < kMaxDescriptors ? g_fds[fd].port : 0, [=] {
        Descriptor* d;
        Slot* s;
        if (int e = DescriptorFor(fd, d, s)) return e;
        CardFolder* folder = FindFolder(s->card, d->folder);
        CardFile* f = folder ? FindFile(*folder, d->file) : nullptr;
        if (!f) return sceMcResNoEntry;
        // Origin 0 counts from the start, 1 from the current position, 2 from the end: offset -10
        // from the end of 100 bytes gives 90. Any other origin gives -1, which is tested on its
        // own because a positive offset could hide it.
        long base = origin == 0 ? 0 : origin == 1 ? static_cast<long>(d->pos) : origin == 2 ? static_cast<long>(f->data.size()) : -1;
        long to = base + offset;
        // Positions beyond the end of the file are allowed, up to the size of a whole card.
        if (base < 0 || to < 0 || to > kMcCardClusters * static_cast<long>(kMcClusterSize)) return sceMcResDeniedPermit;
        d->pos = static_cast<uint32_t>(to);
        return static_cast<int>(to);
    }, "sceMcSeek(" + std::to_string(fd) + "," + std::to_string(offset) + "," + std::to_string(origin) + ")");
}

// Only checks the descriptor. A staged file still waits for sceMcClose to get its name on the PC.
int sceMcFlush(int fd) {
    return Accept(sceMcFuncNoFlush, fd >= 0 && fd < kMaxDescriptors ? g_fds[fd].port : 0, [=] {
        Descriptor* d;
        Slot* s;
        return DescriptorFor(fd, d, s);
    }, "sceMcFlush(" + std::to_string(fd) + ")");
}

int sceMcMkdir(int port, int slot, const char* name) {
    if (!ValidPort(port, slot) || !name) return sceMcResDeniedPermit;
    std::string path(name);
    return Accept(sceMcFuncNoMkdir, port, [=] {
        Slot* s;
        if (int e = CardFor(port, s)) return e;
        std::string folder, file;
        if (!SplitPath(path.c_str(), folder, file) || !file.empty()) return sceMcResDeniedPermit;
        if (FindFolder(s->card, folder)) return sceMcResNoEntry;
        CardFolder d{folder, sceMcFileAttrFolderDefault, hw::mc::detail::Now(), hw::mc::detail::Now(), {}};
        if (FreeClusters(s->card) < FolderClusters(d)) return sceMcResFullDevice;
        // The PC folder is made before the card's, so a refusal leaves the card without it.
        if (!s->mirror.empty() && !hw::mc::detail::MirrorMkdir(s->mirror, folder)) return sceMcResFailure;
        s->card.folders.push_back(d);
        Index(*s);
        return sceMcResSucceed;
    }, "sceMcMkdir(" + Args(port, slot) + "," + path + ")");
}

int sceMcDelete(int port, int slot, const char* name) {
    if (!ValidPort(port, slot) || !name) return sceMcResDeniedPermit;
    std::string path(name);
    return Accept(sceMcFuncNoDelete, port, [=] {
        Slot* s;
        if (int e = CardFor(port, s)) return e;
        std::string folder, file;
        if (!SplitPath(path.c_str(), folder, file)) return sceMcResNoEntry;
        CardFolder* d = FindFolder(s->card, folder);
        if (!d) return sceMcResNoEntry;
        if (file.empty()) {
            // A folder can be deleted only once it holds no files.
            if (!d->files.empty()) return sceMcResNotEmpty;
        } else if (!FindFile(*d, file)) {
            return sceMcResNoEntry;
        }
        if (!s->mirror.empty()) {
            // erase tells whether a staged copy existed; only then is there one to drop, besides
            // the file under its own name.
            if (!file.empty() && s->staged.erase(Key(folder, file))) hw::mc::detail::DropFile(s->mirror, folder, file);
            if (!hw::mc::detail::MirrorRemove(s->mirror, folder, file)) return sceMcResFailure;
        }
        if (file.empty())
            std::erase_if(s->card.folders, [&](const CardFolder& f) { return f.name == folder; });
        else
            std::erase_if(d->files, [&](const CardFile& f) { return f.name == file; });
        Index(*s);
        return sceMcResSucceed;
    }, "sceMcDelete(" + Args(port, slot) + "," + path + ")");
}

int sceMcRename(int port, int slot, const char* oldName, const char* newName) {
    if (!ValidPort(port, slot) || !oldName || !newName) return sceMcResDeniedPermit;
    std::string from(oldName), to(newName);
    return Accept(sceMcFuncNoRename, port, [=] {
        Slot* s;
        if (int e = CardFor(port, s)) return e;
        std::string folder, file;
        if (!SplitPath(from.c_str(), folder, file)) return sceMcResNoEntry;
        // The new name is a bare name, not a path, so a rename cannot move a file to another
        // folder.
        if (!ValidName(to)) return sceMcResDeniedPermit;
        CardFolder* d = FindFolder(s->card, folder);
        if (!d) return sceMcResNoEntry;
        if (file.empty()) {
            if (FindFolder(s->card, to)) return sceMcResDeniedPermit;
            if (!s->mirror.empty()) {
                // Staged files are listed under the old folder name, so each gets its PC name
                // before the folder is renamed; otherwise a later close would not find them.
                for (const CardFile& f : d->files)
                    if (!Settle(*s, folder, f.name)) return sceMcResFailure;
                if (!hw::mc::detail::MirrorRename(s->mirror, "", folder, to)) return sceMcResFailure;
            }
            d->name = to;
        } else {
            CardFile* f = FindFile(*d, file);
            if (!f) return sceMcResNoEntry;
            if (FindFile(*d, to)) return sceMcResDeniedPermit;
            // The same order for a single file: the staged contents take the old name first, and
            // the PC file is then renamed.
            if (!s->mirror.empty() && (!Settle(*s, folder, file) || !hw::mc::detail::MirrorRename(s->mirror, folder, file, to)))
                return sceMcResFailure;
            f->name = to;
        }
        Index(*s);
        return sceMcResSucceed;
    }, "sceMcRename(" + Args(port, slot) + "," + from + "," + to + ")");
}

int sceMcFormat(int port, int slot) {
    if (!ValidPort(port, slot)) return sceMcResDeniedPermit;
    return Accept(sceMcFuncNoFormat, port, [=] {
        Slot* s;
        // An unformatted card is accepted here, unlike in the other requests on a card's contents.
        if (int e = CardFor(port, s, false)) return e;
        // Needs the card's folders as they still are, so it comes before they are cleared; a
        // refusal ends the request with the card untouched.
        if (!s->mirror.empty() && !hw::mc::detail::MirrorFormat(s->mirror, s->card)) return sceMcResFailure;
        s->staged.clear();
        CloseDescriptorsOf(port);
        s->card.folders.clear();
        s->card.state = CardState::Formatted;
        Index(*s);
        return sceMcResSucceed;
    }, "sceMcFormat(" + Args(port, slot) + ")");
}

int sceMcSetFileInfo(int port, int slot, const char* name, const sceMcTblGetDir* info, unsigned flags) {
    if (!ValidPort(port, slot) || !name || !info) return sceMcResDeniedPermit;
    std::string path(name);
    // Copied now, so the caller may reuse its table before the request finishes.
    sceMcTblGetDir copy = *info;
    return Accept(sceMcFuncNoFileInfo, port, [=] {
        Slot* s;
        if (int e = CardFor(port, s)) return e;
        std::string folder, file;
        if (!SplitPath(path.c_str(), folder, file)) return sceMcResNoEntry;
        CardFolder* d = FindFolder(s->card, folder);
        if (!d) return sceMcResNoEntry;
        // Points at the folder's fields, and below at the file's when the path names one, so a
        // single set of flag tests serves both. Fields whose flag is not set keep their values.
        uint16_t* attr = &d->attr;
        sceMcStDateTime* created = &d->created;
        sceMcStDateTime* modified = &d->modified;
        if (!file.empty()) {
            CardFile* f = FindFile(*d, file);
            if (!f) return sceMcResNoEntry;
            attr = &f->attr;
            created = &f->created;
            modified = &f->modified;
        }
        if (flags & sceMcFileInfoAttr) *attr = copy.AttrFile;
        if (flags & sceMcFileInfoCreate) *created = copy._Create;
        if (flags & sceMcFileInfoModify) *modified = copy._Modify;
        Index(*s);
        return sceMcResSucceed;
    }, "sceMcSetFileInfo(" + Args(port, slot) + "," + path + "," + std::to_string(flags) + ")");
}
