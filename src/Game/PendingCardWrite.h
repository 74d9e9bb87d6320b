// Whether a card write is due: a game state has put up a write's screen ("SAVING ...") and runs
// the write a few frames later, once the screen has been seen, or a live career stunt has ended
// and its result is on its way to the autosave. The program's stop on a signal waits for such a
// write rather than lose it, and has a result that waits on the score screen saved at once.
#pragma once

// The autosave's career save, the card check's options save or format, the front end's career
// creation, options save or format: true from the screen until the write has run. With autosave
// on, also a live career stunt from its end (won or lost) until the autosave has saved it.
bool IsCardWritePending();

// A stop was asked for. A live career stunt whose score screen waits for the player would be saved
// only after it: its result is written into the career and saved now (career, trailer, options),
// as the autosave would. Returns IsCardWritePending() afterwards. Acts once per run.
bool SaveOwedCareerForStop();

// Forgets that the stop's save ran (tests).
void ResetStopSave();
