// Whether a card write is due: a game state has put up a write's screen ("SAVING ...") and runs
// the write a few frames later, once the screen has been seen. The program's stop on a signal
// waits for such a write rather than lose it.
#pragma once

// The autosave's career save, the card check's options save or format, the front end's career
// creation, options save or format: true from the screen until the write has run.
bool IsCardWritePending();
