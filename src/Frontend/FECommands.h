// The item ids that the main-menu project's buttons and icons send to the front-end state, beyond
// the ten the main menu has always answered (0 demo, 1 first stunt, 3 disabled, 4-9 screen
// centring). One table: the state's message handler answers these ids and the sample disc's
// project writer puts them into the project, so both always agree.
//
// A button's select list sends an id with message 131 (do it); a button's draw list asks for its
// state with message 130 (4 open, 2 disabled); a text icon's draw list asks for its text with
// message 128.
#pragma once

enum FE_MAINMENU_ITEM : unsigned short {
    // Card modes and their questions (131).
    FEI_LOAD_CAREER_MODE = 10,    // choose a career file to load
    FEI_CONFIG_LOAD_MODE = 11,    // load the options file...
    FEI_CONFIG_LOAD = 12,         // ...now
    FEI_CONFIG_SAVE_MODE = 13,    // save the options file (asks first)
    FEI_CONFIG_SAVE = 14,         // yes, save
    FEI_LOAD_REPLAY_MODE = 15,    // choose a replay to load
    FEI_LEAVE_CARD_MODE = 16,     // back out of a card mode
    FEI_OVERWRITE_CAREER = 17,    // yes, overwrite the career of that name
    FEI_FORMAT_CARD = 18,         // yes, format the card
    FEI_RETRY_NEW_CAREER = 19,    // check the card again for the new career
    FEI_ACCEPT_FILE_0 = 20,       // accept card file 0..5 of the listing (load it)
    FEI_ACCEPT_FILE_LAST = 25,

    // Name entry (131).
    FEI_NAME_SETUP = 30,
    FEI_NAME_NEXT_LETTER = 31,
    FEI_NAME_PREV_LETTER = 32,
    FEI_NAME_ADD = 33,
    FEI_NAME_TRIM = 34,
    FEI_NAME_ACCEPT = 35,
    FEI_NAME_CANCEL = 36,

    // The trailer of the film chosen last (131).
    FEI_PLAY_TRAILER = 37,
    // A new layout in the stunt arena (131).
    FEI_STUNT_ARENA = 38,

    // Texts (128).
    FEI_TEXT_PLAYER_NAME = 40,    // the name as typed, with its blinking letter
    FEI_TEXT_NAME_ENTRY_INFO = 41, // why the last name was refused
    FEI_TEXT_CARD_FILE_0 = 42,    // name of card file 0..5 of the listing
    FEI_TEXT_CARD_FILE_LAST = 47,
    FEI_TEXT_SCORE_PERCENTAGE = 48,
    // The card's file lists: what is missing, each a line the game shows (130: 0) or hides (1).
    // The file slots' items (20-25) answer 130 too: 4 for a slot the listing reaches, else 2.
    FEI_CARD_INFO_NO_CARD = 50,
    FEI_CARD_INFO_NO_CAREER = 51, // a replay list before any career is loaded or started
    FEI_CARD_INFO_NO_FILES = 52,

    // Career stunts: item 100 + film x 8 + stunt; 131 plays it, 130 asks whether it is open.
    FEI_CAREER_STUNT_0 = 100,
    FEI_CAREER_STUNT_LAST = 100 + 6 * 8 + 4,

    // The film list's two buttons (130: open by the career's progress in the film chosen last).
    FEI_FILMO_BUTTON_0 = 160,
    FEI_FILMO_BUTTON_1 = 161,
    // The career score screen: the stunt's car and toys won (130: 4 won, 2 not), and rows 0-4 of
    // the film's high-score table (128: name, rank, "$" earnings, check code; row = id - first).
    FEI_CAREER_CAR_WON = 162,
    FEI_CAREER_TOY_WON = 163,
    FEI_TEXT_SCORE_NAME_0 = 170,
    FEI_TEXT_SCORE_RANK_0 = 175,
    FEI_TEXT_SCORE_EARNINGS_0 = 180,
    FEI_TEXT_SCORE_CODE_0 = 185,
    FEI_TEXT_SCORE_ROWS = 5,
    FEI_ARENA_TABLE_NEXT = 260, FEI_ARENA_TABLE_PREV = 261, FEI_ARENA_TABLE_SHOW_1 = 262, FEI_TEXT_ARENA_TABLE_NAME = 265, FEI_TEXT_ARENA_ROW_0 = 266, // arena scores: 131 next/previous course, show table 1-3 (262-264); 128 its name, row r column c at 266 + 4r + c
    // The options screens: 131 changes the row's option, 128 its value as shown ("ON", "70%").
    // Entering a screen keeps the options as they are; cancel brings them back, DONE keeps the new.
    FEI_OPTIONS_ENTER = 280,
    FEI_OPTIONS_KEEP = 281,
    FEI_OPTIONS_CANCEL = 282,
    FEI_MUSIC_UP = 283, FEI_MUSIC_DOWN = 284,   // 128 on the up item: the volume
    FEI_SFX_UP = 285, FEI_SFX_DOWN = 286,
    FEI_VOICE_UP = 287, FEI_VOICE_DOWN = 288,
    FEI_TOGGLE_SUBTITLES = 289,
    FEI_TOGGLE_VIBRATION = 290,
    FEI_TOGGLE_DAMAGE = 291,
    FEI_TOGGLE_AUTO_RIGHT = 292,
    FEI_TOGGLE_EXPERT = 293,
    FEI_TOGGLE_CAMERA_REVERSE = 294,
    FEI_NEXT_CAMERA = 295, FEI_PREV_CAMERA = 296, // 128 on the next item: the camera's name
    FEI_TRAINING_PRECISION_1 = 240, FEI_TRAINING_SPEED_1 = 245, FEI_TRAINING_SKILL_1 = 252, FEI_TRAINING_LAST = 254, // tests (131 play, 130 lock)
};

constexpr unsigned short FECareerStuntItem(int film, int stunt) {
    return static_cast<unsigned short>(FEI_CAREER_STUNT_0 + film * 8 + stunt);
}

// The item ids of the in-game project ("FRONTEND\\INGAME\\DEMOP.FEP"), one table for the pause
// menu's handler, the replay save menu's handler and the sample disc's project writer. The pause
// menu answers 0-11 (131) and the volume texts (128); the save menu, while it borrows the
// project, answers 19-77 and its working text.
enum FE_INGAME_ITEM : unsigned short {
    // The pause and end menus (131).
    IGI_CONTINUE = 0,
    IGI_RESTART = 1,
    IGI_EXIT = 2,
    IGI_MUSIC_UP = 3,
    IGI_MUSIC_DOWN = 4,
    IGI_SFX_UP = 5,
    IGI_SFX_DOWN = 6,
    IGI_VOICE_UP = 7,
    IGI_VOICE_DOWN = 8,
    IGI_SHOW_REPLAY = 9,
    IGI_CONTINUE_TOO = 10,
    IGI_RESTART_REPLAY = 11,
    // The volumes as whole percentages (128).
    IGI_TEXT_MUSIC = 4,
    IGI_TEXT_SFX = 6,
    IGI_TEXT_VOICE = 8,
    // The autosave's choices (131), answered by the autosave while it runs.
    IGI_CARD_RETRY = 52,
    IGI_CARD_DO_NOT_SAVE = 53,
    IGI_CARD_AUTOSAVE_OFF = 70,
    // "SAVE REPLAY" on the replay and end menus (131): the replay save menu of a career stunt or
    // an arena drive (130: open over those plays).
    IGI_SAVE_REPLAY = 80,
    // "SAVE RUN" on the end menu (131), open only over a training run (130): its replay saved.
    IGI_SAVE_TRAINING_RUN = 82,
    IGI_TABLE_ACCEPT = 90, IGI_CHOOSE_CAR = 91, IGI_TEXT_TABLE_NEW_NAME = 92, IGI_TEXT_TABLE_SCORE_INFO = 93, IGI_TEXT_TABLE_ROW_0 = 94, IGI_TABLE_NEXT_LETTER = 106, IGI_TABLE_PREV_LETTER = 107, // training: 131 enter the result's name, pick a car, turn the offered letter; 128 the results table (row r column c: 94 + 4r + c, name time gates pens)
    IGI_ARENA_RESULT_0 = 110, // the arena's menus (131): item 110 + r ends the menu with the arena's result r (11-22)

    // The replay save menu: 131 commands...
    SRI_OVERWRITE_NAME = 19, // yes, overwrite: type the new name
    SRI_DELETE = 20,         // yes, delete
    SRI_SAVE_MODE = 21,      // choose a file to save over, or a new one (130: may the player save)
    SRI_SLOT_LAST = 22,      // file slot 5 ... (slot = 27 - id; 130 its state, 128 its name)
    SRI_SLOT_FIRST = 27,     // ... file slot 0
    SRI_END = 28,            // leave the save menu
    SRI_NAME_ACCEPT = 29,
    SRI_PREV_LETTER = 30,
    SRI_NEXT_LETTER = 31,
    SRI_NAME_CANCEL = 55,
    SRI_DELETE_MODE = 56,    // choose a file to delete (130: may the player delete)
    SRI_CANCEL_SELECT = 59,  // back out of choosing a file
    SRI_SAVE = 60,
    SRI_OVERWRITE = 61,
    SRI_LOAD_MODE = 67,      // choose a file to load (130: may the player load)
    SRI_LOAD_AGAIN = 68,     // load the file tried last
    SRI_FORMAT = 69,
    SRI_DELETE_TOO = 73,
    SRI_FORMAT_TOO = 74,
    SRI_CANCEL_CHECK = 75,   // cancel, and look at the card again
    SRI_CANCEL_SOUND = 77,
    // ...and 128 texts.
    SRI_TEXT_NAME = 54,      // the name being typed, with its blinking letter
    SRI_TEXT_STORED_FILE = 57,
    SRI_TEXT_INFO_0 = 58,    // the information block's line 0; lines 1-5 are 62-66
    SRI_TEXT_INFO_1 = 62,
    SRI_TEXT_INFO_5 = 66,
    SRI_TEXT_NAME_INFO = 76, // why the last name was refused
    SRI_TEXT_WORKING = 81,   // what the working screen is doing ("SAVING THE REPLAY")
    SRI_TEXT_TITLE = 83,     // the browser's title: what the menu item that opened it saves or loads
};

constexpr unsigned short SaveMenuSlotItem(int slot) { return static_cast<unsigned short>(SRI_SLOT_FIRST - slot); }
