// Pedestrians' shouts: each character's CPedSound picks a vocal suited to its skin from the
// level's table when something happens near it; PedSoundManager owns the level's vocal bank and
// plays them as positional one-shots, at most four at a time and never one sample twice within
// 25 frames.
#pragma once

#include "SoundObj/SoundObj.h"
#include "system/Maths.h"

class CPedSound {
public:
    enum { GROUPS = 10, CHOICES = 8 };
    // Frames a shout holds the next one off.
    static constexpr int kRetriggerDelay = 100;

    // The vocal table of the current film.
    CPedSound();

    // Once per frame: the movement since the last call, the new position, one frame less to wait.
    void Update(const MAv3* pPosition);
    // A shout for the skin (an e_Skin) unless one was made less than kRetriggerDelay frames ago
    // or a flyby is running; four times in twelve it picks a vocal.
    void Trigger(int iSkin);

    // The group of vocals (man, woman, child, ...) of a skin; -1 for a skin that makes no sound.
    static int SkinGroup(int iSkin);
    // The table of a film (all -1 for the films without vocals).
    static const signed char (*FilmVocals(int iFilm))[CHOICES];

    int delay = 1;
    MAv3 position = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 velocity = MAv3(0.0f, 0.0f, 0.0f);
    signed char CurrentVocals[GROUPS][CHOICES];
};

struct PED_SAMPLE_LIST {
    signed char sample; // -1: free
    unsigned char delay;
};

class PedSoundManager : public Updateable {
public:
    enum { ENTRIES = 4, SAME_SAMPLE_FRAMES = 25 };

    static PedSoundManager* get();
    static void release();
    static PedSoundManager* me;

    void update() override;
    // Plays the sample at pos, when the level's bank is loaded, pos is audible, the sample is not
    // already held by an entry, and an entry is free.
    void Trigger(int sample, const MAv3* pos, const MAv3* vel, float pitch, float vol);

    // The bank in "audio\\stunts.blk" of a level's vocals, from its name; -1 for none.
    static int BankForLevel(const char* pszLevelName);

    PED_SAMPLE_LIST m_list[ENTRIES];
    bool m_loaded = false;
    int m_bank = -1;
    int m_offset = -1;

private:
    PedSoundManager();
    ~PedSoundManager() override;
};
