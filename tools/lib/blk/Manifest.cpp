/*
 * Turns the text of a manifest into block descriptions ready for WriteBlock. ParseManifest goes
 * through it line by line and keeps the current bank, to which sample and record lines are added,
 * so a block must come before its banks and a bank before its contents. ReadSample handles one
 * sample line: it reads the kind's own arguments, then the options, and only then makes the PCM
 * with the generators or from a WAV file.
 */
#include "blk/Manifest.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "backend/Wav.h"

namespace kvblk {
namespace {

// The error text for the block statement spells this number out, so change both together.
constexpr int kMostBanks = 4096;

struct Options {
    int rate = 22050;
    double amp = 0.5;
    bool loop = false;
};

// Reads the rest of the line, with options in any order and the last of a repeated one winning.
// The returns use the comma operator: why is set first, then false is returned.
bool ReadOptions(std::istringstream& in, Options& o, std::string& why) {
    for (std::string word; in >> word;) {
        if (word == "loop") {
            o.loop = true;
        } else if (word == "rate") {
            // The upper limit is what the 16-bit freq of a SampleDesc can hold.
            if (!(in >> o.rate) || o.rate <= 0 || o.rate > 65535) return why = "rate needs 1 .. 65535", false;
        } else if (word == "amp") {
            if (!(in >> o.amp) || o.amp < 0.0 || o.amp > 1.0) return why = "amp needs 0 .. 1", false;
        } else {
            return why = "unknown option " + word, false;
        }
    }
    return true;
}

std::vector<int16_t> MonoOf(const backend::WavData& wav) {
    std::vector<int16_t> pcm;
    // Samples are interleaved by channel, and an incomplete frame at the end is dropped. Stereo
    // values of 100 and 201 become 150.
    for (size_t i = 0; i + wav.channels <= wav.samples.size(); i += wav.channels)
        pcm.push_back(wav.channels == 1 ? wav.samples[i] : static_cast<int16_t>((wav.samples[i] + wav.samples[i + 1]) / 2));
    return pcm;
}

// The kind is tested twice, once for its arguments and once to make the PCM, since the options in
// between supply rate and amplitude. The last branch of the second chain takes whatever is left as
// a WAV file, so a new kind has to be added to both chains.
bool ReadSample(std::istringstream& in, const std::filesystem::path& dataDir, SampleDesc& s, std::string& why) {
    std::string kind;
    in >> kind;
    double a = 0, b = 0, seconds = 0;
    std::vector<double> hz;
    std::string path;
    if (kind == "tone" || kind == "noise") {
        if (!(in >> a >> seconds)) return why = kind + " needs two numbers", false;
    } else if (kind == "rumble" || kind == "crash") {
        if (!(in >> a >> b >> seconds) || !(b > 0.0)) return why = kind + " needs SEED CUTOFF (above 0) SECONDS", false;
    } else if (kind == "harmonic") {
        if (!(in >> a >> b >> seconds) || b < 1 || b > 32) return why = "harmonic needs HZ COUNT (1 .. 32) SECONDS", false;
    } else if (kind == "sweep") {
        if (!(in >> a >> b >> seconds)) return why = "sweep needs FROM TO SECONDS", false;
    } else if (kind == "silence") {
        if (!(in >> seconds)) return why = "silence needs SECONDS", false;
    } else if (kind == "notes") {
        // The list is a single word, so it must hold no spaces: "440, 550 1" would take 550 as the
        // length and then fail on the unknown option 1.
        std::string list;
        if (!(in >> list >> seconds)) return why = "notes needs HZ,HZ,... SECONDS", false;
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ',');) {
            char* end = nullptr;
            double f = std::strtod(item.c_str(), &end);
            // A character left at end means the item was not wholly a number; an empty item, as in
            // "440,,550", is refused as well.
            if (item.empty() || *end) return why = "notes: " + item + " is not a frequency", false;
            hz.push_back(f);
        }
    } else if (kind == "wav") {
        if (!(in >> path)) return why = "wav needs a path", false;
    } else {
        return why = "unknown sample kind " + kind, false;
    }
    Options o;
    if (!ReadOptions(in, o, why)) return false;
    s.loop = o.loop;
    s.freq = static_cast<uint16_t>(o.rate);
    if (kind == "tone") s.pcm = Tone(a, seconds, o.rate, o.amp);
    else if (kind == "noise") s.pcm = Noise(static_cast<uint32_t>(a), seconds, o.rate, o.amp);
    else if (kind == "rumble" || kind == "crash")
        s.pcm = Rumble(static_cast<uint32_t>(a), b, seconds, o.rate, o.amp, kind == "crash");
    else if (kind == "harmonic") s.pcm = Harmonic(a, static_cast<int>(b), seconds, o.rate, o.amp);
    else if (kind == "sweep") s.pcm = Sweep(a, b, seconds, o.rate, o.amp);
    else if (kind == "silence") s.pcm = Silence(seconds, o.rate);
    else if (kind == "notes") s.pcm = Notes(hz, seconds, o.rate, o.amp);
    else {
        backend::WavData wav;
        if (!backend::ReadWav((dataDir / path).string(), wav, why)) return false;
        if (wav.rate > 65535) return why = path + ": the rate is over 65535", false;
        // The file's own rate replaces the one from the options, so the stored frequency matches
        // the samples.
        s.freq = static_cast<uint16_t>(wav.rate);
        s.pcm = MonoOf(wav);
    }
    // Reached with a length of zero or below, one that rounds to no samples, or a WAV file without
    // a whole frame.
    if (s.pcm.empty()) return why = "the sample has no length", false;
    return true;
}

} // namespace

// Clears out first, but a failure leaves the blocks read so far in it, so use the result only when
// this returns true.
bool ParseManifest(const std::string& text, const std::filesystem::path& dataDir, std::vector<NamedBlock>& out,
                   std::string& why) {
    out.clear();
    std::istringstream lines(text);
    int n = 0;
    // Points into the last block's bank vector. That vector gets its full size before the block is
    // stored and never grows afterwards, so the pointer holds while its bank is current; a new
    // block resets it, so that samples cannot land in the block before.
    BankDesc* bank = nullptr;
    auto fail = [&](const std::string& what) {
        why = "line " + std::to_string(n) + ": " + what;
        return false;
    };
    for (std::string line; std::getline(lines, line);) {
        // Counted before blank lines are skipped, so that the numbers in errors match the lines of
        // the text.
        ++n;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        if (word == "block") {
            NamedBlock b;
            int banks = 0;
            if (!(in >> b.name >> banks) || banks < 1 || banks > kMostBanks) return fail("block needs NAME and 1 .. 4096 banks");
            b.block.banks.resize(static_cast<size_t>(banks));
            out.push_back(std::move(b));
            bank = nullptr;
        } else if (word == "bank") {
            int index = -1;
            if (out.empty()) return fail("a bank before any block");
            if (!(in >> index) || index < 0 || index >= static_cast<int>(out.back().block.banks.size()))
                return fail("bank needs a number below the block's bank count");
            auto& slot = out.back().block.banks[static_cast<size_t>(index)];
            if (slot) return fail("bank " + std::to_string(index) + " is given twice");
            slot.emplace();
            in >> slot->name;
            // The stored name field has 16 bytes with a zero at the end; UserData would cut a
            // longer name without a word.
            if (slot->name.size() > 15) return fail("a bank's name has at most 15 characters");
            bank = &*slot;
        } else if (word == "sample") {
            if (!bank) return fail("a sample outside a bank");
            if (bank->samples.size() >= 24) return fail("a bank holds at most 24 samples");
            // Filled separately and moved in only on success, so a faulty line adds no half-read
            // sample to the bank.
            SampleDesc s;
            std::string sampleWhy;
            if (!ReadSample(in, dataDir, s, sampleWhy)) return fail(sampleWhy);
            bank->samples.push_back(std::move(s));
        } else if (word == "record") {
            if (!bank) return fail("a record outside a bank");
            RecordDesc r;
            // The game tells its records apart by letters ('N' names, 'M' materials, ...): a single
            // letter stands for its character code.
            std::string type;
            in >> type;
            int code = -1;
            if (type.size() == 1 && std::isalpha(static_cast<unsigned char>(type[0]))) {
                code = static_cast<unsigned char>(type[0]);
            } else if (!type.empty() && type.size() <= 3 && type.find_first_not_of("0123456789") == std::string::npos) {
                // At most three digits get here, so stoi cannot overflow; 300 is read and then
                // refused by the range check.
                code = std::stoi(type);
            }
            if (code < 0 || code > 255) return fail("record needs a type: a letter or 0 .. 255");
            r.type = static_cast<uint8_t>(code);
            for (float v; in >> v;) r.values.push_back(v);
            // The loop above ends at the end of the line or at a word that is no number, and only
            // the first sets eof: "1 2 x" is refused. A record without values is accepted.
            if (!in.eof()) return fail("a record's values are numbers");
            if (r.values.size() > 16) return fail("a record holds at most 16 values");
            bank->records.push_back(std::move(r));
        } else {
            return fail("unknown statement " + word);
        }
    }
    // Possible only after the last line, since samples may follow until then. Banks that were
    // never named stay absent and are allowed.
    for (const NamedBlock& b : out)
        for (size_t i = 0; i < b.block.banks.size(); ++i)
            if (b.block.banks[i] && b.block.banks[i]->samples.empty())
                return why = b.name + ": bank " + std::to_string(i) + " has no samples", false;
    if (out.empty()) return why = "no block", false;
    return true;
}

} // namespace kvblk
