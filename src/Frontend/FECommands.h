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

    // Texts (128).
    FEI_TEXT_PLAYER_NAME = 40,    // the name as typed, with its blinking letter
    FEI_TEXT_NAME_ENTRY_INFO = 41, // why the last name was refused
    FEI_TEXT_CARD_FILE_0 = 42,    // name of card file 0..5 of the listing
    FEI_TEXT_CARD_FILE_LAST = 47,
    FEI_TEXT_SCORE_PERCENTAGE = 48,

    // Career stunts: item 100 + film x 8 + stunt; 131 plays it, 130 asks whether it is open.
    FEI_CAREER_STUNT_0 = 100,
    FEI_CAREER_STUNT_LAST = 100 + 6 * 8 + 4,
};

constexpr unsigned short FECareerStuntItem(int film, int stunt) {
    return static_cast<unsigned short>(FEI_CAREER_STUNT_0 + film * 8 + stunt);
}
