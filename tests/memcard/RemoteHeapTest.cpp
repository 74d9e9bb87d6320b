// The I/O processor's remote heap: argument checks that make no call, the server's answers in the
// client's word order, DMA into a block and back, and retries of a slow or refusing server.
#include <cstring>

#include "CardFixture.h"
#include "System/Heap/Heap.h"

namespace {

// Drives the one CRemoteHeap client against the simulated server in hw::sif, whose call counts and
// memory the tests read to see what really went across. Every test starts with no client, so its
// first get() binds and initialises afresh. Server settings that affect start-up or heap size
// therefore come before that get(), while refusals meant for a later call come after it.
class RemoteHeap : public ::testing::Test {
protected:
    void SetUp() override {
        // The static's initialiser runs HeapInit once per process, however many tests use the
        // fixture.
        static bool heapReady = (HeapInit(), true);
        (void)heapReady;
        // A client left alive would make get() skip the bind and the initialise call that tests
        // count.
        CRemoteHeap::release();
        kvtest::ResetCardConsole();
    }
    void TearDown() override { CRemoteHeap::release(); }

    // A main-memory buffer, 16-aligned.
    struct Buffer {
        // The 16 spare bytes keep a 16-byte copy from p + 8 inside the allocation even for a
        // full-size n.
        explicit Buffer(unsigned n) : p(static_cast<uint8_t*>(HeapAllocate(n + 16, 16))) {}
        ~Buffer() { HeapFree(p); }
        uint8_t* p;
    };
};

TEST_F(RemoteHeap, StartUpBindsAndInitialisesOnce) {
    CRemoteHeap* heap = CRemoteHeap::get();
    EXPECT_EQ(CRemoteHeap::get(), heap);
    EXPECT_NE(heap->clientData.serve, nullptr);
    EXPECT_EQ(hw::sif::RpcCalls(HEAP_FN_INIT), 1);
    EXPECT_EQ(heap->result.result, 1u);
}

TEST_F(RemoteHeap, ABindThatFindsNoServerYetIsRetried) {
    hw::sif::DelayBind(5);
    CRemoteHeap* heap = CRemoteHeap::get();
    EXPECT_NE(heap->clientData.serve, nullptr);
    EXPECT_EQ(hw::sif::RpcCalls(HEAP_FN_INIT), 1);
}

TEST_F(RemoteHeap, RefusedCallsAreRetriedUntilAccepted) {
    CRemoteHeap* heap = CRemoteHeap::get();
    // Set after get(), so the refusals meet the allocation and not the initialise call.
    hw::sif::RefuseCalls(3);
    EXPECT_NE(heap->Allocate(32), nullptr);
    // Three refusals and one success count as 1: a refused attempt is not counted.
    EXPECT_EQ(hw::sif::RpcCalls(HEAP_FN_ALLOCATE), 1);
}

TEST_F(RemoteHeap, BadSizesAndAddressesMakeNoCall) {
    CRemoteHeap* heap = CRemoteHeap::get();
    Buffer b(1024);
    void* block = heap->Allocate(1024);
    // Taken after the valid allocation, so any later difference comes from the rejected calls.
    int before = hw::sif::RpcCalls();
    // 100 is 6 * 16 + 4, so it is rejected; 112, which is 7 * 16, passes below.
    EXPECT_EQ(heap->Allocate(100), nullptr);
    EXPECT_EQ(heap->Allocate(0), nullptr);
    EXPECT_EQ(heap->Send(b.p + 8, block, 16), 0) << "main memory must be 16-aligned";
    EXPECT_EQ(heap->Send(b.p, static_cast<char*>(block) + 2, 16), 0) << "I/O-processor memory 4-aligned";
    EXPECT_EQ(heap->Send(b.p, block, 20), 0);
    // 964 is 60 * 16 + 4; a caller would ask for 976.
    EXPECT_EQ(heap->Receive(b.p, block, 964), 0) << "callers round sizes up to 16";
    EXPECT_EQ(heap->Receive(nullptr, block, 16), 0);
    EXPECT_EQ(heap->Receive(b.p, nullptr, 16), 0);
    alignas(16) uint8_t onStack[32];
    EXPECT_EQ(heap->Send(onStack, block, 16), 0) << "only main memory can be sent";
    EXPECT_EQ(hw::sif::RpcCalls(), before);

    EXPECT_NE(heap->Allocate(112), nullptr);
    EXPECT_EQ(hw::sif::RpcCalls(HEAP_FN_ALLOCATE), 2);
    EXPECT_EQ(heap->request.size, 112u) << "the request carried 112 bytes";
}

TEST_F(RemoteHeap, SendThenReceiveGivesTheBytesBack) {
    CRemoteHeap* heap = CRemoteHeap::get();
    Buffer out(976), in(976);
    std::vector<uint8_t> pattern = kvtest::Pattern(976);
    std::memcpy(out.p, pattern.data(), 976);
    void* block = heap->Allocate(976);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(IOPAddress(block) % 16, 0u);
    EXPECT_EQ(heap->Send(out.p, block, 976), 1);
    EXPECT_EQ(heap->Receive(in.p, block, 976), 1);
    EXPECT_EQ(std::memcmp(in.p, pattern.data(), 976), 0);
    // Reads the server's memory directly, since a Send and Receive wrong by the same offset would
    // still agree.
    EXPECT_EQ(std::memcmp(hw::sif::IopMemory(IOPAddress(block), 976), pattern.data(), 976), 0);
}

TEST_F(RemoteHeap, FreeAndFullHeap) {
    // Exactly two blocks of 128, so the third request must fail.
    hw::sif::SetIopHeapSize(256);
    CRemoteHeap* heap = CRemoteHeap::get();
    void* a = heap->Allocate(128);
    void* b = heap->Allocate(128);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(heap->Allocate(16), nullptr) << "a full server answers 0";
    EXPECT_NE(heap->Free(a), 0);
    EXPECT_EQ(heap->Free(a), 0) << "not a block any more";
    EXPECT_EQ(heap->Allocate(128), a) << "the freed block is used again";
}

TEST_F(RemoteHeap, QueryFreeAndMachineIdComeInTheClientsWordOrder) {
    hw::sif::SetIopHeapSize(1024);
    CRemoteHeap* heap = CRemoteHeap::get();
    void* a = heap->Allocate(256);
    void* b = heap->Allocate(256);
    ASSERT_NE(heap->Free(a), 0); // free: 256 at the start, 512 at the end
    (void)b;
    int largest = 0, total = 0;
    heap->QueryFree(&largest, &total);
    // The two answers differ, so swapped words would fail here.
    EXPECT_EQ(largest, 512) << "pA takes the server's second word";
    EXPECT_EQ(total, 768) << "pB the first";

    unsigned int id[2] = {};
    EXPECT_TRUE(heap->GetMachineID(id));
    EXPECT_EQ(id[0], hw::sif::kMachineIdWords[0]);
    EXPECT_EQ(id[1], hw::sif::kMachineIdWords[1]);
}

using RemoteHeapDeathTest = RemoteHeap;

TEST_F(RemoteHeapDeathTest, ACopyPastTheEndOfItsBlockStopsTheProgram) {
    CRemoteHeap* heap = CRemoteHeap::get();
    Buffer b(64);
    void* block = heap->Allocate(32);
    // 48 passes the multiple-of-16 check and fits the main-memory buffer, but runs 16 bytes past
    // the 32-byte block.
    EXPECT_DEATH(heap->Send(b.p, block, 48), "not inside one I/O-processor block");
}

} // namespace
