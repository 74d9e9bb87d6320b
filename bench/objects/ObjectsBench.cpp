// Message delivery over a full handle table and property lookup by name.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Mission/MissionNode.h"
#include "Mission/ObjectWorld.h"
#include "Mission/PropStream.h"
#include "System/HandleManager.h"
#include "System/Heap/Heap.h"
#include "System/StringTable.h"
#include "props/PropsWriter.h"

namespace {

// Measures sending a message to one node, broadcasting it to a whole table of nodes, and finding a
// property by its name. The node class here answers message 700 by counting it and leaves other
// messages to its base, so the handler itself adds little to the delivery cost. The benchmarks
// share one world, whose first use sets up the heap and fills the handles.
class CBenchNode : public CMissionNode {
    DECLARE_CREATECLASS(CBenchNode)
public:
    DWORD MessageHandler(_tagMESSAGE* m) override
    {
        if (m->dwMessageID == 700)
            return ++m_uCount;
        return CMissionNode::MessageHandler(m);
    }
    DWORD m_uCount = 0;
};
IMPLEMENT_CREATECLASS(CBenchNode, "CMissionNode", 0)

struct World {
    World()
    {
        HeapInit();
        handles = new CHandleManager;
        GetObjectWorld().pHandles = handles;
        for (int i = 0; i < MAX_HANDLES; ++i)
            handles->CreateLogicNode("CBenchNode", i, nullptr);
    }
    CHandleManager* handles;
};

World& TheWorld()
{
    // Made on the first call and reused by later ones, so the table is filled once however often
    // the benchmarks are entered.
    static World s_world;
    return s_world;
}

void BM_BroadcastFullTable(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        w.handles->Broadcast(700, nullptr, 0);
    // One broadcast counts as MAX_HANDLES items, which makes the reported rate deliveries per
    // second, not broadcasts.
    state.SetItemsProcessed(state.iterations() * MAX_HANDLES);
}
BENCHMARK(BM_BroadcastFullTable);

void BM_SendMessage(benchmark::State& state)
{
    World& w = TheWorld();
    HOBJECT h = w.handles->GetHandle(575);
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(h, 700));
}
BENCHMARK(BM_SendMessage);

void BM_FindPropertyIn200Records(benchmark::State& state)
{
    // Called for its side effect: the heap must be set up before the string table is allocated
    // below.
    TheWorld();
    std::vector<std::vector<std::string>> names;
    std::vector<props::PropRecord> records;
    for (int i = 0; i < 200; ++i) {
        names.push_back({"Property" + std::to_string(i)});
        // The record refers to its name by index, so names and records are filled in step.
        records.push_back(props::PropInt(static_cast<uint16_t>(i), i));
    }
    props::Bytes st = props::WriteStringTable(names);
    void* pTable = HeapAllocate(static_cast<unsigned>(st.size()));
    std::memcpy(pTable, st.data(), st.size());
    // Static because the hook set below stays installed after this function returns and hands out
    // this table's address.
    static CStringTable s_table;
    s_table.Initialize(static_cast<_tagSTRINGTABLE*>(pTable), static_cast<unsigned>(st.size()));
    GetObjectWorld().GetStringTable = [] { return &s_table; };
    props::Bytes block = props::WritePropertyBlock(records);
    CPropStream stream;
    stream.OpenReadable(nullptr, block.data(), static_cast<unsigned>(block.size()));
    // The argument picks the first, a middle or the last record, to show how position affects the
    // search.
    const char* name = state.range(0) == 0 ? "Property0" : state.range(0) == 1 ? "Property100" : "Property199";
    for (auto _ : state)
        benchmark::DoNotOptimize(stream.FindProperty(name));
}
BENCHMARK(BM_FindPropertyIn200Records)->Arg(0)->Arg(1)->Arg(2);

} // namespace

BENCHMARK_MAIN();
