// The sound system's shared names: channel flags, block files and their bank numbers, the driver's
// bank slots, and the callbacks the loader and the channels take.
#pragma once

enum SoundFlag : unsigned int {
    SF_NONE = 0,
    SF_POSITIONAL = 0x80000000,
    SF_MONO = 0x40000000,
    SF_STEREO = 0x20000000,
    SF_SRND2CF = 0x10000000,
    SF_SRND2CS = 0x08000000,
    SF_SRND1CH = 0x04000000,
    SF_BADASS = 0x02000000,
    SF_BUS0 = 0x01000000,
    SF_BUS1 = 0x00800000,
    SF_BUS2 = 0x00400000,
    SF_BUS3 = 0x00200000,
    SF_REVERB = 0x00100000,
    _SF_TRACEME = 0x00080000,
    SF_LEFTONLY = 0x00040000,
    SF_RIGHTONLY = 0x00020000,
    SF_UNPAUSABLE = 0x00010000,
    _SF_PAUSED = 0x10,
    _SF_INVERTED = 0x08,
    _SF_UPDATEME = 0x04,
    _SF_PITCHADJ = 0x02,
    _SF_VOLADJ = 0x01,
};

inline SoundFlag operator|(SoundFlag a, SoundFlag b) { return static_cast<SoundFlag>(unsigned(a) | unsigned(b)); }

enum SoundFlagOperation { SFO_RESET_ALL_SET = 0, SFO_SET = 1, SFO_CLEAR = 2, SFO_XOR = 3 };
enum SoundInitResult { SIR_FAIL = 0, SIR_DEBUG = 1, SIR_RELEASE = 2 };

enum BlockFileID {
    BLK_FILE_ANY = -1,
    BLK_FILE_COMMON = 0,
    BLK_FILE_COMMENTATOR = 1,
    BLK_FILE_FLYBYS = 2,
    BLK_FILE_DIRECTOR = 3,
    BLK_FILE_CARS = 4,
    BLK_FILE_COUNT = 5,
};

// Banks of the common block file that start-up and the menus load; the others come with the
// game's sound managers.
enum BankOffset0 {
    OFFB_FRONTEND = 0,
    OFFB_CRASH = 1,
    OFFB_SKIDS = 2,
    OFFB_CROWD = 3,
    OFFB_WHEELNOISE = 4,
    OFFB_ENV_LONDON = 5,
    OFFB_EXPLOSION = 6,
    OFFB_SUSPENSION = 7,
    OFFB_CRASH2 = 8,
    OFFB_EGYPTOPM = 9,
    OFFB_EGYPT_PEDS = 10,
    OFFB_LONDON_PEDS = 11,
    OFFB_LOUISIANA_PEDS = 12,
    OFFB_BANGKOK_PEDS = 13,
    OFFB_MISSION_12 = 14,
    OFFB_ARENA_FX = 15,
    OFFB_MISSION_08 = 16,
    OFFB_MISSION_14 = 17,
    OFFB_CRASH3 = 18,
    OFFB_ARENA_GAMES = 19,
    OFFB_FEND_MUSIC_LEFT = 20,
    OFFB_FEND_MUSIC_RIGHT = 21,
    OFFB_COMMON_COUNT = 41,
};

enum SoundBankID {
    IDB_FRONTEND = 0,
    IDB_PLAYER_CAR = 1,
    IDB_FRONTEND_MUSIC_L = 1,
    IDB_FRONTEND_MUSIC_R = 2,
    IDB_NONPLAYER_CAR0 = 2,
    IDB_CROWDSOUND = 5, // the arena crowd, over a non-player car's slot
    IDB_CRASH0 = 10,
    IDB_SKID = 14,
    IDB_WHEELNOISE = 15,
    IDB_MISSION1 = 16,
    IDB_EXPLOSION = 20,
    IDB_SUSPENSION = 21,
    IDB_PEDVOCALS = 22,
    IDB_ARENACONSTRUCTOR = 23,
    IDB_ARENAGAMES = 24,
    IDB_FIRESOUND = 25,
};

typedef void (*SoundUnregCback)(void*);
typedef void* SoundBankUserDataParam;
typedef void (*SoundBankUserDataCback)(int size, const char* data, SoundBankUserDataParam param);
