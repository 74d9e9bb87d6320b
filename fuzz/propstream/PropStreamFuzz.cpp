// Arbitrary property blocks: the walk (kvcheck::LoadProps, as the check walks them) and every
// lookup and reader must stay inside the block.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Loaders.h"
#include "Mission/ObjectWorld.h"
#include "Mission/PropStream.h"
#include "Mission/PropStreamIn.h"
#include "System/Heap/Heap.h"
#include "System/StringTable.h"
#include "props/PropsWriter.h"

namespace {
CStringTable* Names()
{
    static CStringTable* s_pTable = [] {
        kvcheck::GameReady();
        props::Bytes b = props::WriteStringTable({{"A"}, {"B"}, {"C"}, {}, {"D", "x"}});
        void* p = HeapAllocate(static_cast<unsigned>(b.size()));
        std::memcpy(p, b.data(), b.size());
        static CStringTable t;
        t.Initialize(static_cast<_tagSTRINGTABLE*>(p), static_cast<unsigned>(b.size()));
        GetObjectWorld().GetStringTable = [] { return &t; };
        return &t;
    }();
    return s_pTable;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Names();
    // An exact-size copy, so that any read past the end is caught.
    std::vector<uint8_t> block(data, data + size);
    CPropStream s;
    std::string error;
    kvcheck::LoadProps(block.data(), block.size(), s, error);
    // The readers run on whatever the stream accepted, as an object's handler would.
    s.OpenReadable(nullptr, block.data(), static_cast<unsigned>(block.size()));
    CPropStreamIn in(&s);
    int i;
    float f;
    unsigned b;
    MAv4 v;
    _tagAUDIOCLIP clip;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        in.ReadPropInt(name, i);
        in.ReadPropFloat(name, f);
        in.ReadPropBool(name, b);
        in.ReadPropVector(name, v);
        in.ReadPropAudioClip(name, clip);
        in.ReadPropString(name, i);
    }
    return 0;
}
