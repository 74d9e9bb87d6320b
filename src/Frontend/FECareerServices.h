// The career's menu services: the film list's two buttons, and the career score screen's car and
// toy won and the film's high-score rows. They answer for the film chosen last (lastFilmoLevel)
// and the film and stunt of the score screen (filmoLevel, iFEMissionNumber), reading the career
// record and the high-score tables as they stand.
#pragma once

// Button 0 of the film list is open once the career has reached the film, button 1 once it has
// scored a stunt of it; the cheat opens both. Writes a state reply (4 open, 2 disabled) into
// pData when it is not null; returns 2 when button 1 is closed, else 1.
int GetFilmographyLockStatus(int iButton, unsigned short* pData);
// Whether the career holds the stunt's car prize / every toy prize of it (state reply as above).
bool GetCareerCarWonStatus(unsigned short* pData);
bool GetCareerToyWonStatus(unsigned short* pData);
// Row 0-4 of the film's high-score table; an empty text for a row or film without one.
const char* GetCareerScoreName(int iRow);
const char* GetCareerScoreRank(int iRow);
const char* GetCareerScoreEarnings(int iRow);
const char* GetCareerScoreInternetCode(int iRow);

// The front end's message for one of the items above: true when the item is one of them.
bool HandleCareerServiceItem(unsigned short message, unsigned short id, unsigned short* pData);
