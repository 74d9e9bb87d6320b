// A mission's own sounds. The mission names up to four banks; they go into the driver's four
// mission slots (IDB_MISSION1 .. 16 to 19), the one whose name says "mission" holding the
// director's prompts for this stunt. One slot holds a general director bank ("general"), chosen
// at random for each run, whose prompts answer the outcome and replace a repeated introduction.
// A director prompt is a MissionVocal: a self-deleting voice of which only one plays at a time.
#pragma once

#include "Mission/MissionFile.h"
#include "SoundObj/SoundObj.h"
#include "System/Heap/HeapNew.h"

class MissionVocal : public SoundObj {
public:
    // Plays on the voice bus at volume 0.6 and deletes itself when done; *pp points at it until then.
    MissionVocal(MissionVocal** pp, int bank, int sample);
    ~MissionVocal() override;

    MissionVocal** ptr;
};

class MissionSound {
    KV_HEAP_NEW
public:
    enum { SLOTS = 4 };

    // Loads the requested banks (a list of up to four, ended early by {-1, -1}).
    explicit MissionSound(const MissionSoundBankRequest* pRequests);
    ~MissionSound();
    MissionSound(const MissionSound&) = delete;
    MissionSound& operator=(const MissionSound&) = delete;

    // A general director bank into the slot kept for it, never the one chosen last time.
    void LoadRandomDirector();
    // A sample of a requested bank (by its bank number), as a director prompt when vocal is set.
    void play(int bank, int sample, bool vocal);
    void PlayGeneralDirectorPrompt(int sample);
    // The driver bank holding a requested bank number; -1 when the mission did not ask for it.
    int DriverBank(int bank) const;

    // A bank's user data: flags[0] set for a name containing "general", else flags[1] for one
    // containing "mission".
    static void data_cback(int size, const char* data, void* flags);

    // Where each request goes, without loading anything: map, general_slot, and which slots load.
    struct Plan {
        int map[SLOTS];
        bool load[SLOTS];
        int block[SLOTS];
        int general_slot;
    };
    static Plan PlanRequests(const MissionSoundBankRequest* pRequests);

    int map[SLOTS];           // bank number in each slot, -1 = empty
    int general_bank = -1;    // slot of the loaded general director bank
    int general_slot = -1;    // slot kept for it
    int director_bank = -1;   // slot of the bank holding this mission's prompts
    int said_intro_this_many_times = 0;
    MissionVocal* pLastVocal = nullptr;
    // Prompts started so far; the program's mission log reports each new one.
    int vocals_started = 0;

    static int pseudo_random; // the general bank chosen last time (-1: none yet)
    // The director's own random sequence (15-bit results); seedable for tests.
    static unsigned random_state;
    static int NextRandom();

private:
    void StartVocal(int driverBank, int sample);
};
