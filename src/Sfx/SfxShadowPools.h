// The driver's blob-shadow pools: two pedestrian pools used on alternate frames and the car
// pool, 50 quads each.
#pragma once

// Makes the three pools with the shadow texture set as it stands (pedestrians material 0,
// cars material 1). Made again once the set is read: the cars' reservations carry over. A new
// start-up (a fresh game heap) forgets the old pools rather than freeing them.
void SfxCreateShadowPools(bool bForgetOld = false);
void SfxDeleteShadowPools();
// The frame's pedestrian pool is finished and drawn, then the car pool; the next frame's
// pedestrians fill the other pedestrian pool.
void SfxRenderShadowPools();
