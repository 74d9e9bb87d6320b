/*
 * Looks up on-screen texts by number in one fixed table of string literals. An ELocalTextId is
 * used directly as the array index, so the order of the enumeration and the order of the table are
 * one contract and must change together. The lookup does not consult the current language: an id
 * gives the same English text whatever g_Language holds. Results point at static storage, so
 * callers may keep them but must not write to or free them.
 */
#include "System/language/LocalText.h"

// The position of a string is its id, and the number behind each entry is that position. Removing
// or inserting a line moves every later text: without "Gate" at 90, id 90 would return "Lap". More
// strings than T__FINAL do not compile, but fewer do, and the remaining slots would then be null
// pointers. Some messages are split over neighbouring entries, such as 123 with 124, so a change
// to one piece has to read correctly with the other. Trailing spaces, as in 129 and 141, are part
// of the text.
const char* const szLocalText[T__FINAL] = {
    "", // 0
    "Hiccup With The Pickup", // 1
    "Safe Stealin'", // 2
    "Rozzer Bovver", // 3
    "Fink In The Drink", // 4
    "Filled In", // 5
    "Cannon Jump", // 6
    "Outta Town Nitro", // 7
    "The Corkscrew", // 8
    "Tame The Train", // 9
    "Car Dominoes", // 10
    "Office Obliteration", // 11
    "Downtown Dash", // 12
    "Tuk Tuk Chase", // 13
    "Rooftop Rumble", // 14
    "Hell Drivers", // 15
    "Suspects On Snowmobiles", // 16
    "Hunted By Microlites", // 17
    "River Race", // 18
    "Monster Trucks", // 19
    "Wake The Garrison", // 20
    "Panzer Attack", // 21
    "Temple Trap", // 22
    "Sink The U-Boat", // 23
    "World Record", // 24
    "Mountain Chase", // 25
    "Head On", // 26
    "Police Chase", // 27
    "Moving Target", // 28
    "Stop The Stealth Jet", // 29
    "Speed Test", // 30
    "Precision Test", // 31
    "Stunt Test", // 32
    "You Have Been Promoted To", // 33
    "Daily Pay", // 34
    "Secs", // 35
    "Rookie", // 36
    "Professional", // 37
    "Senior", // 38
    "Lead", // 39
    "Assistant Coordinator", // 40
    "Coordinator", // 41
    "Toothless In Wapping", // 42
    "Blood Oath", // 43
    "A Whoopin' and a Hollerin'", // 44
    "Conspiracy", // 45
    "The Scarab of Lost Souls", // 46
    "Live Twice for Tomorrow", // 47
    "Arena Stunt Show", // 48
    "Stunt Arena", // 49
    "Earnings", // 50
    "FAILED", // 51
    "Accuracy Bonus", // 52
    "Time Bonus", // 53
    "Pay For Scene", // 54
    "Total Career Earnings", // 55
    "TEST FAILED", // 56
    "SCENE FAILED", // 57
    "SHOW FAILED", // 58
    "TRY HARDER", // 59
    "OUT OF TIME", // 60
    "UNKNOWN", // 61
    "TOO SLOW", // 62
    "THE VEHICLE IS TOTALLED!", // 63
    "WHAT HAVE YOU DONE TO THE VEHICLE?", // 64
    "WHERE WERE YOU GOING?", // 65
    "YOU'VE DAMAGED THE CHASE VEHICLE!", // 66
    "TRY AND STAY ON!", // 67
    "YOU'VE OVERTURNED THE VEHICLE!", // 68
    "YOU'VE HIT THE CAMERA CREW!", // 69
    "YOU'VE MISSED THE TARGET!", // 70
    "CALL THE PARAMEDICS!", // 71
    "STAY AHEAD OF THE CHOPPER!", // 72
    "STAY AHEAD OF THE TANK!", // 73
    "STAY BEHIND THE CHASE CAR!", // 74
    "Replay Tape Full", // 75
    "least", // 76
    "KB of free space.", // 77
    "GO!", // 78
    "ACTION!", // 79
    "Auto-Camera", // 80
    "Toy is Locked : Progress further in the game to unlock", // 81
    "Sorry : You can't place any more Car Launchers", // 82
    "Sorry : Vehicle limit reached", // 83
    "Sorry : Toy limit reached", // 84
    "There is not space for this toy here, move your cursor", // 85
    "Your Time", // 86
    "Failed", // 87
    "Tokens", // 88
    "Token!", // 89
    "Gate", // 90
    "Lap", // 91
    "This Lap", // 92
    "Fast Lap", // 93
    "Wrong Way!", // 94
    "Final Lap!", // 95
    "Test 1", // 96
    "Test 2", // 97
    "Test 3", // 98
    "Test 4", // 99
    "Test 5", // 100
    "LONDON", // 101
    "LOUISIANA", // 102
    "BANGKOK", // 103
    "SWITZERLAND", // 104
    "EGYPT", // 105
    "MONACO", // 106
    "ARENA", // 107
    "Name must contain some characters!", // 108
    "You have reached the maximum number of characters", // 109
    "Invalid name!", // 110
    "You require", // 111
    "KB", // 112
    "There is currently", // 113
    "with at least", // 114
    "KB free.", // 115
    "Save", // 116
    "Select file to overwrite", // 117
    "or create a new file", // 118
    "", // 119
    "", // 120
    "", // 121
    "", // 122
    "Insufficient space on", // 123
    "memory card (8MB) (for PS2)", // 124
    "You require at least blahKB", // 125
    "to save a replay", // 126
    "There is currently blahKB", // 127
    "free.", // 128
    "Incorrect ", // 129
    "memory card (8MB) (for PS2).", // 130
    "Please insert the correct", // 131
    "memory card (8MB) (for PS2)", // 132
    "", // 133
    "", // 134
    "Select file to delete", // 135
    "", // 136
    "", // 137
    "", // 138
    "", // 139
    "", // 140
    "There is no ", // 141
    "memory card (8MB) (for PS2).", // 142
    "Please insert the correct", // 143
    "memory card (8MB) (for PS2)", // 144
    "", // 145
    "", // 146
    "Select file to load", // 147
    "", // 148
    "", // 149
    "", // 150
    "", // 151
    "", // 152
    "The memory card (8MB) (for PS2)", // 153
    "is unformatted", // 154
    "", // 155
    "", // 156
    "", // 157
    "", // 158
};

// Gives the table's own pointer without copying. An id outside the table yields an empty string
// instead of null, so a caller can measure or print that result without a check of its own.
const char* lgGetText(ELocalTextId eId) {
    int i = static_cast<int>(eId);
    // The lower bound is needed because the id was cast to a signed int, and T__FINAL itself is
    // already one past the last entry. With -1 the first test fails and the table is not read.
    return i >= 0 && i < T__FINAL ? szLocalText[i] : "";
}
