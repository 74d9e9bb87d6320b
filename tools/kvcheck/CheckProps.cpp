// props: an object's property block as a mission stores it, walked with the game's own bounds
// checks; one line per record. Names are string-table indices (the table is the mission's).
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Mission/PropStream.h"
#include "System/Heap/Heap.h"

namespace kvcheck {

// Walks a property block record by record through CPropStream and stops at the first record that
// does not lie inside the block. LoadProps does the walk and calls the optional visitor;
// CheckProps passes Describe as that visitor and its report as the context. Since the visitor runs
// during the walk, lines for the records before a bad one are already printed when the check
// fails.
bool LoadProps(uint8_t* block, size_t size, CPropStream& stream, std::string& error,
               void (*visit)(const _tagPROPERTY& record, int index, void* context), void* context) {
    GameReady();
    // The caller may pass a stream that is still open on another block, so it is closed before the
    // new one is opened.
    stream.Close();
    // The block begins with a four-byte count, so anything shorter cannot be walked.
    if (size < 4) {
        error = "a property block of " + std::to_string(size) + " bytes has no count";
        return false;
    }
    if (size > 0x7FFFFFFFu) {
        error = "the block is larger than the game can read (" + std::to_string(size) + " bytes)";
        return false;
    }
    stream.OpenReadable(nullptr, block, static_cast<unsigned>(size));
    // The cursor starts at 0 and the same variable goes to every NextProperty call, so the records
    // are asked for in order from the first.
    u64 cursor = 0;
    for (int k = 0; k < stream.GetPropertyCount(); ++k) {
        const _tagPROPERTY* record = stream.NextProperty(k, &cursor);
        if (!record) {
            error = "record " + std::to_string(k) + " of " + std::to_string(stream.GetPropertyCount()) +
                    " does not lie inside the block's " + std::to_string(size) + " bytes";
            return false;
        }
        if (visit) visit(*record, k, context);
    }
    return true;
}

namespace {

const char* TypeName(u8 type) {
    switch (type) {
    case PROP_INT: return "int";
    case PROP_FLOAT: return "float";
    case PROP_STRING: return "string";
    case PROP_BOOL: return "bool";
    case PROP_ENUM: return "enum";
    case PROP_ACTORREF: return "actor";
    case PROP_TEXTITEM: return "text";
    case PROP_INT2: return "int2";
    case PROP_VECTOR: return "vector";
    case PROP_AUDIOCLIP: return "audio clip";
    case PROP_INPUTSTREAM: return "input stream";
    case PROP_INPUTSTREAMREF: return "input stream ref";
    case PROP_IMAGEITEM: return "image";
    default: return "unknown type";
    }
}

// Prints one record; the data is taken from the bytes directly after the record's header. At most
// four words are shown: 12 bytes give three values, and 20 bytes give four and then an ellipsis.
// With 6 bytes only the first word appears, as the byte-by-byte form is kept for records shorter
// than 4.
void Describe(const _tagPROPERTY& r, int index, void* context) {
    Report& report = *static_cast<Report*>(context);
    const u8* data = reinterpret_cast<const u8*>(&r + 1);
    std::string value;
    // The first few words as the type reads them.
    for (s32 at = 0; at + 4 <= r.iLength && at < 16; at += 4) {
        char word[32];
        // A vector is shown as floats like a single float; every other type, known or not, is
        // shown as signed integers.
        if (r.byType == PROP_FLOAT || r.byType == PROP_VECTOR) {
            float f;
            std::memcpy(&f, data + at, 4);
            std::snprintf(word, sizeof word, " %g", static_cast<double>(f));
        } else {
            s32 v;
            std::memcpy(&v, data + at, 4);
            std::snprintf(word, sizeof word, " %d", v);
        }
        value += word;
    }
    // A short record (a bool is one byte) shows its bytes.
    for (s32 at = 0; r.iLength < 4 && at < r.iLength; ++at) value += " " + std::to_string(data[at]);
    if (r.iLength > 16) value += " ...";
    // The colon is left out when the record has no data to show.
    report.Record("record %d: name #%u, %s (type %u), %d %s%s%s", index, r.NameID, TypeName(r.byType), r.byType,
                  r.iLength, r.iLength == 1 ? "byte" : "bytes", value.empty() ? "" : ":", value.c_str());
}

// Gives LoadProps a copy in the game heap and frees it whatever the outcome. The four extra bytes
// keep the request above zero for an empty file, which LoadProps then refuses for having no count.
bool CheckProps(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    GameReady();
    // In the guest arena, as a mission's blocks are.
    void* copy = bytes.size() <= 0x7FFFFFFFu ? HeapAllocate(static_cast<unsigned>(bytes.size() + 4)) : nullptr;
    if (!copy) return report.Fail("the block does not fit in the game heap (%zu bytes)", bytes.size());
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    CPropStream stream;
    std::string error;
    bool ok = LoadProps(static_cast<uint8_t*>(copy), bytes.size(), stream, error, &Describe, &report);
    // The stream was opened on the copy, so it is closed before that memory is freed.
    stream.Close();
    HeapFree(copy);
    // Fail is called only when the walk did not succeed.
    return ok || report.Fail("%s", error.c_str());
}

const Register kProps({"props", "an object's property block: one line per record", &CheckProps});

} // namespace
} // namespace kvcheck
