// The arena layout: the placed toy groups as a self-checking byte image, "JRAL", u32 n (1 to 40),
// n 48-byte records {u32 type, 12 reserved, f32 x, y, z, w, f32 orientY, 12 reserved}, u32
// checksum (0x49269701 plus the byte sums of the first 8 bytes and of each record), 48n + 12
// bytes in all. The pack holds three buffers of that image: the general one the card's layout and
// replay files exchange, the one a game in the arena is built from, and the editor's own copy.
// An image is verified before anything is built from it; building does not verify again.
// The pack lives as long as the program: the card's loaders and the checking tools use it with no
// arena open, and the arena's play finds the layout its loaders left there.
#pragma once

#include "Game/Arena/ArenaInstance.h"

#include "system/Types.h"

// One toy group of a layout image.
struct SArenaLayoutRecord {
    u32 type = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    float orientY = 0.0f;
};

class CArenaLayoutPack {
public:
    enum EBuffer { EBuffer_General = 0, EBuffer_Play = 1, EBuffer_Edit = 2 };
    enum EReadMode { EReadMode_Verify = 0, EReadMode_Edit = 1, EReadMode_Play = 2 };
    static constexpr unsigned kMaxSize = 1932;
    static constexpr unsigned kMaxGroups = 40;
    static constexpr unsigned kRecordSize = 48;
    static constexpr unsigned kHeaderSize = 8;
    static constexpr u32 kChecksumSeed = 0x49269701u;

    static unsigned MaxSize() { return kMaxSize; }
    u8* getBufferStart(EBuffer b) { return m_layoutBuffer[b]; }
    unsigned getSizeofBufferData(EBuffer b) const { return m_sizeofBuffer[b]; }
    // Records the size as given: verification refuses one above MaxSize.
    void setBufferDataSize(EBuffer b, unsigned size) { m_sizeofBuffer[b] = size; }

    // The image of the arena's placed toys (none without an arena open).
    void objectsToBuffer(EBuffer b);
    void ObjectsToGeneralBuffer() { objectsToBuffer(EBuffer_General); }
    void ObjectsToEditBuffer() { objectsToBuffer(EBuffer_Edit); }

    // Verifies the buffer (nothing changes) or builds its groups in the open arena, in edit or
    // play mode, after removing every placed toy.
    bool readLayout(EReadMode mode, EBuffer b);
    bool VerifyGeneralBuffer() { return readLayout(EReadMode_Verify, EBuffer_General); }
    bool VerifyPlayBuffer() { return readLayout(EReadMode_Verify, EBuffer_Play); }
    bool GeneralBufferToObjects() { return readLayout(EReadMode_Edit, EBuffer_General); }
    bool EditBufferToObjects() { return readLayout(EReadMode_Edit, EBuffer_Edit); }
    bool PlayBufferToObjects() { return readLayout(EReadMode_Play, EBuffer_Play); }

    // The general buffer's image becomes the play buffer's. A recorded size above MaxSize cannot
    // be an image: the play buffer is then emptied (no game builds from it) and false returned.
    bool GeneralBufferToPlayBuffer();
    // Bytes from outside (a card file, a disc file, a tool's input) into the general buffer, then
    // its verification: more than MaxSize bytes are refused without being copied.
    bool LoadGeneralBuffer(const u8* pBytes, unsigned size);

private:
    u8 m_layoutBuffer[3][kMaxSize] = {};
    unsigned m_sizeofBuffer[3] = {};
};

// The verification of an image of `size` bytes: size, magic, group count, record values (each
// float finite; type below 40, orientY at most 1, x within +-300, y within -20..100, z within
// +-150) and checksum. Nothing is changed.
bool saVerifyLayoutImage(const u8* pImage, unsigned size);
// The group count of an image that verified.
unsigned saLayoutGroupCount(const u8* pImage);
// Record i of an image that verified.
SArenaLayoutRecord saLayoutRecord(const u8* pImage, unsigned i);

extern CArenaLayoutPack* g_pArenaLayoutPack;

// The arena car type of the drive (an index of saCars), and the vehicle it is.
extern int saArenaCarType;
u32 saArenaCarVehicle();
// Whether a vehicle is one of the arena's cars (saGetCarTypeIdFromVEHICLEID finds it).
bool saIsArenaCarVehicle(u32 vehicle);
// The vehicle of the last arena replay loaded from the card.
extern int MemcardVehicleId;
