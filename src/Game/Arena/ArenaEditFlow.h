// Where the arena editor is (its sub-flow) and the line its menu shows (its info message), and how
// the editor's cursor reaches them. The live editor registers its two fields while it runs and
// clears them when it ends: the cursor reads and writes the editor through them rather than
// through the state on top of the stack, which is another state's (the card menus) while one runs
// over the editor.
#pragma once

enum SA_EASFarenaSubFlow {
    SA_EASF_vanity = 0,
    SA_EASF_menu_topLevel = 1,
    SA_EASF_menu_toyTypes = 2,
    SA_EASF_menu_toysRamps = 3,
    SA_EASF_menu_toysSmashable = 4,
    SA_EASF_menu_toysSpecial = 5,
    SA_EASF_menu_toyOptions = 6,
    SA_EASF_menu_carSelect = 7,
    SA_EASF_menu_confirmCar = 8,
    SA_EASF_edit_freeMove = 9,
    SA_EASF_edit_toyPosition = 10,
    SA_EASF_vanity_to_menuTopLevel = 11,
    SA_EASF_edit_to_carSelect = 12,
    SA_EASF_carSelect_to_freeMove = 13,
    SA_EASF_freeMove_to_toySelect = 14,
};

enum SA_EIMinfoMessages {
    SA_EIM_EMPTY = 0,
    SA_EIM_LOCKED = 1,
    SA_EIM_CARLAUNCHER = 2,
    SA_EIM_CAR_LIMIT = 3,
    SA_EIM_TOY_LIMIT = 4,
    SA_EIM_NO_SPACE = 5,
};

struct SArenaEditorLink {
    const SA_EASFarenaSubFlow* pSubFlow = nullptr;
    SA_EIMinfoMessages* pInfoMessage = nullptr;
};

// The live editor's fields; both null while no editor runs.
SArenaEditorLink& saArenaEditorLink();
