// Giving a texture set back while the renderer runs. A frame refers to a set in two ways: the
// GIF chain's upload entries read its texels, and each bin's list of partitions links through
// the partition records inside the set. The frame closed last is still to be sent when a state
// frees its set between two frames, so it is sent and its transfer awaited first; then the set's
// partitions are unlinked from both lists' bins.
#include "Renderer/CompiledTextureSet.h"

#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "hw/clock.h"
#include "hw/registers.h"

void releaseTscFromGifChain(SCompiledTsdHeader* h, GifChain* gifChain) {
    if (!h || !gifChain || h->lengthPartitions != -1) return;
    const Tsp* pTsp = tsp(h);
    for (u32 i = 0; i < pTsp->numClumps; ++i) {
        const TextureClump* c = pTsp->clump[i].get();
        const VramBlock* partition = c ? c->partition.get() : nullptr;
        if (!partition) continue;
        for (GifChainBin& bin : gifChain->bin) {
            VramBlock* previous = &bin.seed_m;
            for (VramBlock* v = previous->next_m.get(); v; v = previous->next_m.get()) {
                if (v == partition)
                    previous->next_m = v->next_m;
                else
                    previous = v;
            }
        }
    }
}

void releaseTscFromRenderer(SCompiledTsdHeader* h) {
    if (!h) return;
    Renderer& r = renderer_m();
    if (isRenderingGame() && r.building && r.sending) {
        hw::RetryGuard guard("sending the frame that draws a texture set about to be freed");
        while (*startFramePending) {
            guard.Failed();
            hw::Idle();
        }
        startRendererDMA();
        while (!isFinished(&r.sending->vif1Chain) || (hw::Read32(hw::VIF1_STAT) & 0x1F000003) != 0) {
            guard.Failed();
            hw::Idle();
        }
    }
    for (DisplayList& list : r.displayList) releaseTscFromGifChain(h, &list.gifChain);
}
