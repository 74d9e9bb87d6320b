// A holder of the driver that loads banks of one block file (or, for BLK_FILE_ANY, of the block
// file named per call), handing their user data to its callback.
#pragma once

#include "SoundObj/SoundObj.h"

template <BlockFileID B>
class SoundLoader : public SoundObjBase {
public:
    explicit SoundLoader(SoundBankUserDataCback cb = nullptr, SoundBankUserDataParam param = nullptr)
        : cback(cb), prm(param) {}

    bool operator()(int bank, int offset)
        requires(B != BLK_FILE_ANY)
    {
        return snd()->bank_load(bank, B, offset, cback, prm);
    }
    bool operator()(int bank, int block, int offset)
        requires(B == BLK_FILE_ANY)
    {
        return snd()->bank_load(bank, block, offset, cback, prm);
    }
    void set_param(SoundBankUserDataParam param) { prm = param; }

    SoundBankUserDataCback cback;
    SoundBankUserDataParam prm;
};

// The four banks that stay in the sound module for the whole run (the menus' sounds, suspension,
// explosions and fire), loaded once at start-up; the loader that holds the driver for them goes
// when the program ends.
bool LoadPermanentSamples();
void ReleasePermanentSamples();
