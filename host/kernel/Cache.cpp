// The PC's memory is coherent and the stand-in devices read main memory directly, so there is
// no data cache to write back.
#include "sce/kernel.h"

void FlushCache(int) {}
void iFlushCache(int) {}
