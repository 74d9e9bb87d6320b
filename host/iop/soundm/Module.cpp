// The sound module's remote-call server: the version and start-up handshake, bank uploads from
// I/O-processor memory, bank clears and the frame packet. Everything it is sent is checked before
// it is used: a refused upload leaves the bank as it was, and answers 0.
#include <cstdio>
#include <cstring>

#include "SoundModule.h"
#include "hw/clock.h"
#include "sce/sif.h"

namespace hw::sound::detail {

Module& M() {
    static Module m;
    return m;
}

void Complain(const char* what) {
    static int s_complaints = 0;
    // One line per kind of trouble is enough to find it; a broken stream would flood the log.
    if (s_complaints++ < 8) std::fprintf(stderr, "soundm: %s\n", what);
}

namespace {

uint32_t Word(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

struct UploadRecord {
    uint32_t count, headerAddr, headerSize, dataAddr, dataSize;
};

bool ReadRecord(const uint8_t* send, int ssize, UploadRecord& r) {
    if (ssize < 20) return false;
    r = {Word(send), Word(send + 4), Word(send + 8), Word(send + 12), Word(send + 16)};
    return true;
}

// Every entry must lie inside `capacity` bytes of sample data, and a one-shot needs a rate (its
// play time is divided by it); a loop at the rate 0 is taken and plays silent.
bool CheckEntries(const std::vector<Sample>& samples, uint64_t capacity) {
    for (const Sample& s : samples)
        if ((s.freq == 0 && !s.loop) || uint64_t{s.offs} + s.size > capacity) return false;
    return true;
}

bool Upload(int bank, const uint8_t* send, int ssize) {
    UploadRecord r;
    if (!ReadRecord(send, ssize, r) || r.count > kMaxSamples || r.headerSize < 12 * r.count ||
        r.headerSize > 12 * kMaxSamples || r.dataSize > kPartBytes)
        return false;
    const uint8_t* table = hw::sif::IopMemory(r.headerAddr, r.headerSize);
    const uint8_t* data = hw::sif::IopMemory(r.dataAddr, r.dataSize);
    if (!table || !data) return false;
    std::vector<Sample> samples(r.count);
    for (uint32_t i = 0; i < r.count; ++i) {
        const uint8_t* e = table + 12 * i;
        if (e[9] != 0) return false; // the only encoding this module plays
        samples[i] = {Word(e), Word(e + 4), e[8] != 0, static_cast<uint16_t>(e[10] | e[11] << 8)};
    }
    // A first part of a whole 409,600 bytes may have its second part still to come.
    const bool twoParts = r.dataSize == kPartBytes;
    if (!CheckEntries(samples, twoParts ? kMaxBankBytes : r.dataSize)) return false;
    SilenceBank(bank);
    SampleBank& b = M().banks[bank];
    b.loaded = true;
    b.awaitingSecondPart = twoParts;
    b.samples = std::move(samples);
    b.data.assign(data, data + r.dataSize);
    return true;
}

bool UploadSecondPart(int bank, const uint8_t* send, int ssize) {
    SampleBank& b = M().banks[bank];
    UploadRecord r;
    if (!b.loaded || !b.awaitingSecondPart || !ReadRecord(send, ssize, r) || r.dataSize == 0 ||
        r.dataSize > kPartBytes)
        return false;
    const uint8_t* data = hw::sif::IopMemory(r.dataAddr, r.dataSize);
    if (!data) return false;
    SilenceBank(bank);
    b.awaitingSecondPart = false;
    b.data.insert(b.data.end(), data, data + r.dataSize);
    if (CheckEntries(b.samples, b.data.size())) return true;
    // Half a bank would play some samples and not others: nothing plays from it.
    b = SampleBank{};
    return false;
}

bool ClearBank(const uint8_t* send, int ssize) {
    if (ssize < 4) return false;
    uint32_t bank = Word(send);
    if (bank >= kBanks) return false;
    SilenceBank(static_cast<int>(bank));
    M().banks[bank] = SampleBank{};
    return true;
}

void ResetForInit() {
    Module& m = M();
    ResetVoices();
    m.bus = {4096, 4096, 4096, 4096};
    m.reverb = ReverbLine{};
    m.held = false;
}

} // namespace

void Serve(unsigned int fno, const uint8_t* send, int ssize, uint8_t* receive, int rsize) {
    // Everything before this call sounds as it was.
    MixUntilNow();
    uint32_t answer = 0;
    const unsigned int bank = fno & 0xFF;
    if (fno == kRpcVersion) {
        answer = static_cast<uint32_t>(M().version);
    } else if (fno == kRpcInit) {
        ResetForInit();
        answer = 1;
    } else if (fno == kRpcBankClear) {
        answer = ClearBank(send, ssize) ? 1 : 0;
    } else if ((fno & ~0xFFu) == kRpcUpload && bank < kBanks) {
        answer = Upload(static_cast<int>(bank), send, ssize) ? 1 : 0;
        if (!answer) {
            ++M().refusedUploads;
            Complain("a bank upload was refused (its record or entries do not fit)");
        }
    } else if ((fno & ~0xFFu) == kRpcUploadEx && bank < kBanks) {
        answer = UploadSecondPart(static_cast<int>(bank), send, ssize) ? 1 : 0;
        if (!answer) {
            ++M().refusedUploads;
            Complain("a bank's second part was refused");
        }
    } else if (fno == kRpcFrame) {
        answer = RunFramePacket(send, ssize) ? 1 : 0;
    }
    if (!receive || rsize <= 0) return;
    std::memset(receive, 0, static_cast<size_t>(rsize));
    std::memcpy(receive, &answer, std::min<size_t>(4, static_cast<size_t>(rsize)));
}

void Reset() {
    Module& m = M();
    m.banks = {};
    ResetForInit();
    m.stream.clear();
    m.sink = nullptr;
    m.recording = false;
    m.log.clear();
    m.refusedPackets = m.refusedUploads = 0;
    m.version = kVersion;
    m.mixed = 0;
    m.originNs = hw::NowNs();
}

} // namespace hw::sound::detail

namespace hw::sound {

using detail::M;

VoiceView Voice(int index) {
    VoiceView view;
    if (index < 0 || index >= kVoices) return view;
    const detail::Voice& v = M().voices[index];
    if (v.id == -1) return view;
    view.registered = true;
    view.id = v.id;
    view.priority = v.priority;
    view.sounding = v.sounding;
    view.paused = v.paused;
    view.bank = v.bank;
    view.sample = v.sample;
    view.flags = v.flags;
    view.levelLeft = v.levelLeft;
    view.levelRight = v.levelRight;
    view.pitch = static_cast<int>(v.pitch);
    view.position = v.position;
    return view;
}

int VoiceOf(int id) {
    for (int i = 0; i < kVoices; ++i)
        if (M().voices[i].id == id && id != -1) return i;
    return -1;
}

BankView Bank(int bank) {
    BankView view;
    if (bank < 0 || bank >= kBanks || !M().banks[bank].loaded) return view;
    const detail::SampleBank& b = M().banks[bank];
    view.loaded = true;
    view.samples = static_cast<int>(b.samples.size());
    view.dataBytes = static_cast<uint32_t>(b.data.size());
    return view;
}

int BusVolume(int bus) { return bus >= 0 && bus < 4 ? M().bus[bus] : 0; }

ReverbView Reverb() { return {M().reverb.mode, M().reverb.depth, M().reverb.on}; }

void RecordCommands(bool on) { M().recording = on; }
const std::vector<Logged>& Commands() { return M().log; }
void ClearCommands() { M().log.clear(); }
void AnswerVersion(int version) { M().version = version; }
int RefusedPackets() { return M().refusedPackets; }
int RefusedUploads() { return M().refusedUploads; }

} // namespace hw::sound
