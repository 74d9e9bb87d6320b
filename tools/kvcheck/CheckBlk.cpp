// kvcheck blk: one line per bank (its samples, sample data and user data), one per sample and
// one per user-data record; refused when the offset table or a stored bank is.
#include "BlkLoader.h"
#include "Check.h"
#include "Loaders.h"

#include <cctype>
#include <cstring>

#include "System/Heap/Heap.h"

namespace kvcheck {

// Fills banks with one element per entry of the offset table, in table order, so an index in banks
// is the bank's number in the file. A bank that is refused does not end the loop: it is pushed
// with its own error text, and the later banks are still read. error keeps only the first problem
// met, and the result is true only when there was none.
bool LoadBlk(const uint8_t* data, size_t size, std::vector<BlkBank>& banks, std::string& error) {
    GameReady();
    banks.clear();
    // CSB2MemorySource is given its size as an unsigned, so a larger file would be cut down by the
    // cast below and read as a shorter one.
    if (size > 0xFFFFFFFFu) {
        error = "the file is over 4 GiB";
        return false;
    }
    CSB2MemorySource src(data, static_cast<unsigned>(size));
    int n = 0;
    int* offsets = nullptr;
    const char* why = "";
    if (!SB2ReadOffsetTable(src, n, offsets, &why)) {
        error = why;
        return false;
    }
    // From here the offset table is freed on every way out of the function, so no path below may
    // free it.
    const HeapBlocks ownedTable{offsets};
    for (int i = 0; i < n; ++i) {
        BlkBank bank;
        const unsigned at = static_cast<unsigned>(offsets[i]);
        // An offset equal to the file's size leaves no bytes for the bank. It is still pushed,
        // marked as not stored, so that the numbers of the banks after it do not shift.
        if (at == size) {
            bank.stored = false;
            banks.push_back(std::move(bank));
            continue;
        }
        SB2_EE_File file;
        int udatasize = 0;
        char* udata = nullptr;
        if (!SB2ExtractBank(src, at, file, udatasize, udata, &why)) {
            bank.error = why;
            if (error.empty()) error = "bank " + std::to_string(i) + ": " + why;
            banks.push_back(std::move(bank));
            continue;
        }
        const HeapBlocks ownedData{udata};
        bank.dataBytes = file.size;
        // The entries are copied into the bank before SB2FreeBank gives the extracted bank back;
        // file is not used after that call.
        bank.entries.assign(file.head, file.head + file.cnt);
        SB2FreeBank(file);
        bank.userBytes = udatasize;
        if (udata) {
            CVFDecoder decode(udatasize, udata);
            CVFParam p;
            // Counts the bytes the decoded records account for: 16 to start with, then 2 per
            // record and 4 per value. Two records with 3 and 0 values give 16 + 14 + 2 = 32, so
            // udatasize must be 32 for the block to pass. A negative args adds no value bytes.
            int used = 16;
            while (decode(&p)) {
                bank.records.push_back(p);
                used += 2 + 4 * (p.args > 0 ? p.args : 0);
            }
            bank.name = p.hdr;
            // The decoder stops at a record it cannot trust: then the records do not fill the block.
            if (used != udatasize) {
                if (error.empty()) error = "bank " + std::to_string(i) + ": its user data holds a broken record";
                bank.error = "a broken user-data record";
            }
        }
        banks.push_back(std::move(bank));
    }
    return error.empty();
}

namespace {

// The banks are printed even when LoadBlk fails, and the failure is returned last, so the report
// shows what could be read next to the error.
bool CheckBlk(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    std::vector<BlkBank> banks;
    std::string error;
    const bool ok = LoadBlk(bytes.data(), bytes.size(), banks, error);
    for (size_t i = 0; i < banks.size(); ++i) {
        const BlkBank& b = banks[i];
        if (!b.stored) {
            report.Record("bank %zu: none stored", i);
            continue;
        }
        // A bank whose user data broke keeps its samples and the records decoded so far, and is
        // listed below like a good one. Only a bank with an error and no samples is cut to a
        // single refusal line.
        if (!b.error.empty() && b.entries.empty()) {
            report.Record("bank %zu: refused: %s", i, b.error.c_str());
            continue;
        }
        report.Record("bank %zu: %zu samples, %d bytes of sample data, %d bytes of user data \"%s\"", i,
                      b.entries.size(), b.dataBytes, b.userBytes, Printable(b.name).c_str());
        for (size_t s = 0; s < b.entries.size(); ++s) {
            const SB2_EE_Entry& e = b.entries[s];
            // The length counts two samples per byte: 22050 bytes at 44100 Hz print as 1.000 s. A
            // frequency of zero prints 0.000 instead of dividing by it.
            report.Record("  sample %zu: %u bytes at %u, %u Hz, %s, type %u, %.3f s", s, e.size, e.offs, e.freq,
                          e.loop ? "looping" : "one-shot", e.type, e.freq ? 2.0 * e.size / e.freq : 0.0);
        }
        for (const CVFParam& r : b.records) {
            std::string values;
            for (int v = 0; v < r.args; ++v) values += " " + std::to_string(r.arg[v]);
            // The game's record types are letters: show the letter beside the code.
            const unsigned char type = static_cast<unsigned char>(r.type);
            const std::string letter = std::isalpha(type) ? std::string(" '") + static_cast<char>(type) + "'" : "";
            report.Record("  record type %d%s, %d values:%s", type, letter.c_str(), r.args > 0 ? r.args : 0,
                          values.c_str());
        }
    }
    if (!ok) return report.Fail("%s", error.c_str());
    return true;
}

const Register kBlk({"blk", "sample-bank block file, as the sound driver's bank loader reads it", &CheckBlk});

} // namespace
} // namespace kvcheck
