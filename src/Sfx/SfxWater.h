// The water of the loaded level. A level names up to four water models among its level-of-detail
// models: a top and a bottom surface at high and at middle detail. The high-detail top model is
// made to draw a generated square grid whose heights follow travelling cosine waves and whose
// texture scrolls; the middle-detail models keep their geometry and only have their vertex
// normals rocked so that their light shimmers. The level goes on drawing its own models: this
// class only rewrites their vertex data, once per drawn frame, so the waves follow the drawing.
//
// The light. The console lit these models by their vertex normals, and the water rocked the
// normals' vertical byte n (128 = 0, 255 = straight up). This renderer reads the three bytes
// before the ADC byte as the vertex colour instead (the level's own colours are there) and lights
// every vertex as if it faced up. So the water keeps n as the console computed it and writes the
// vertex's own colour times the light a normal of that vertical part gets, (n - 128) / 127:
// the level's water keeps its colour and its brightness rocks with the waves. The generated
// surface takes the colour of the level model's first vertex; the middle-detail models keep a copy
// of their colours, written back when the water is released.
#pragma once

#include "Sfx/SfxSnapshot.h"
#include "system/Maths.h"
#include "system/Types.h"

class CLevel;
class ModifiableModel;
struct Material;
struct RendererModel;

struct Vector3_16 {
    u16 x, y, z;
};
struct Vector3_8 {
    u8 x, y, z;
};
struct Vector2_16 {
    u16 s, t;
};

class CSfxWater : public CSfxSnapshot {
public:
    // The generated surface: 20 rows of 10 quads, one batch of 42 slots (40 used) a row.
    static constexpr u32 kRows = 20, kColumns = 10, kBatchEntries = 42, kUsedEntries = 40;
    static constexpr u32 kVertices = kRows * kBatchEntries; // 840
    static constexpr u32 kTopMidCounters = 16, kBottomMidCounters = 40;
    static constexpr u32 kSavedHeaderBytes = 28; // scale through the first ModelBuffer

    // Every phase starts at a random value in [0, 20).
    CSfxWater();
    // Releases: the level's model shows its own geometry again.
    ~CSfxWater() override;

    // The level's model numbers (-1: the level has no such model), as the level loads.
    void SetModels(int iTopHiLod, int iBottomHiLod, int iTopMidLod, int iBottomMidLod);
    // At the start of play: wraps the models of the loaded level and puts the generated surface
    // in place of the high-detail top model's geometry. Releases first when already initialised.
    void Initialise();
    void Initialise(const CLevel* pLevel);
    // Once per drawn frame: waves and texture scroll on the generated surface, shimmer on the
    // middle-detail models.
    void Update();
    // When play ends (and before the level goes): the level's model gets its header back and
    // everything made by Initialise is deleted. Nothing happens when not initialised.
    void Release();

    static RendererModel* CreateRendererModel(unsigned int numEntries, const MAv4* scale, Material* material);
    // The grid at rest, every vertex in the water's colour (its normal straight up).
    void CreateWaterSurfaceGeometry(ModifiableModel* m) const;
    // Stores the height at grid point (row 0-20, column 0-10) in every vertex sharing it, with
    // the normal's vertical byte, and so the light, following it.
    void SetWaterSurfaceVertexHeight(ModifiableModel* m, unsigned int row, unsigned int column,
                                     unsigned short height) const;
    // The normal's vertical byte at a stored height, and a middle-detail vertex's at phase k.
    static u8 WaveNormalY(int height);
    static u8 ShimmerNormalY(float k);
    // A colour lit as by a normal of vertical byte n.
    static Vector3_8 Lit(const u8* colour, u8 n);
    // (rand() - 2^30) x 2^-30, in [-1, 1).
    static float RandomNumber();

    // Vertex i of a Gps2 model: entry i mod 42 of batch i div 42 of its first buffer. A vertex
    // the model does not have reads as zero and is not written.
    static Vector3_16 GetPosition(const ModifiableModel* m, u32 i);
    static Vector3_8 GetNormal(const ModifiableModel* m, u32 i);
    static u8 GetAdc(const ModifiableModel* m, u32 i);
    static Vector2_16 GetSt(const ModifiableModel* m, u32 i);
    static void SetPosition(ModifiableModel* m, u32 i, Vector3_16 p);
    static void SetNormal(ModifiableModel* m, u32 i, Vector3_8 n); // the ADC byte unchanged
    // (The "normal" bytes are the vertex colour to this renderer: see the light, above.)
    static void SetAdc(ModifiableModel* m, u32 i);                 // 128: no triangle ends here
    static void ClearAdc(ModifiableModel* m, u32 i);               // 0
    static void SetSt(ModifiableModel* m, u32 i, Vector2_16 st);

    int m_iWaterTopHiLodModelNumber = -1;
    int m_iWaterBottomHiLodModelNumber = -1;
    int m_iWaterTopMidLodModelNumber = -1;
    int m_iWaterBottomMidLodModelNumber = -1;
    RendererModel* m_pRendererModel = nullptr;
    ModifiableModel* m_pModifiableModel = nullptr;
    ModifiableModel* m_pWaterTopHiLodModifiableModel = nullptr;
    ModifiableModel* m_pWaterBottomHiLodModifiableModel = nullptr;
    ModifiableModel* m_pWaterTopMidLodModifiableModel = nullptr;
    ModifiableModel* m_pWaterBottomMidLodModifiableModel = nullptr;
    float m_fWaterTopHiLodCounter[kColumns];
    float m_fWaterTopMidLodCounter[kTopMidCounters];
    float m_fWaterBottomMidLodCounter[kBottomMidCounters];
    unsigned char m_achLevelModelSavingBuffer[256];
    u8 m_auWaterColour[3] = {128, 128, 128}; // the generated surface's, from the level model
    // The middle-detail models' own colours of the entries their counters reach, batch by batch.
    u8* m_pTopMidLodColours = nullptr;
    u8* m_pBottomMidLodColours = nullptr;

private:
    void UpdateWaves();
    void ScrollTexture();
    static u8* SaveColours(const ModifiableModel* m, u32 numCounters);
    static void RestoreColours(ModifiableModel* m, u8*& colours, u32 numCounters);
    static void Shimmer(ModifiableModel* m, const u8* colours, float* counters, u32 numCounters);
};

// Owned by the effects driver; null before InitSfx and after TerminateSfx.
extern CSfxWater* gSfxWater;
// The driver's: made at start-up and deleted at the end. The object lives outside the game heap,
// so that a heap made afresh (a second start-up) leaves no dangling water for the level's load
// and release hooks to write into.
void SfxCreateWater();
void SfxDeleteWater();
