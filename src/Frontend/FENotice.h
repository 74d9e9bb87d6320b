// What the front end must tell the player when it comes back: a state that left for elsewhere
// from the menus (the trailer) and could not do what was chosen posts why, and the next front end
// opens on the screen that says so.
#pragma once

enum FE_NOTICE {
    FE_NOTICE_NONE = 0,
    FE_NOTICE_TRAILER_NO_CAREER,   // no career loaded, or its folder is not on the card
    FE_NOTICE_TRAILER_DAMAGED,     // the film's trailer file does not read back whole
    FE_NOTICE_TRAILER_NOT_READY,   // the career has not yet shot every clip of the film's trailer
    FE_NOTICE_TRAILER_UNPLAYABLE,  // the trailer's mission or movie is not on the disc
};

// Keeps the notice for the next front end (a later one replaces an earlier one).
void PostFrontendNotice(FE_NOTICE eNotice);
// The notice kept, now cleared.
FE_NOTICE TakeFrontendNotice();
// The main-menu project's screen that shows the notice; null for none.
const char* FrontendNoticeScreen(FE_NOTICE eNotice);
