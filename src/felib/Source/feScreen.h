// A screen: a background, icons and buttons, one highlighted button that takes the player's
// input, and a fade of its background and icons.
#pragma once

#include "felib/Source/feReader.h"
#include "felib/Source/feServices.h"

class CfeProject;
class CfeIcon;
class CfeButton;
class CRender;

// Backgrounds from here up are movies, so 1003 asks for movie 3. Those from 0 to 999 are texture
// numbers, and negative ones draw nothing.
constexpr s16 FE_MOVIE_BACKGROUND = 1000;
constexpr u16 FE_MOVIE_LEAVING = 666;

class CfeScreen {
    FE_HEAP_NEW
    explicit CfeScreen(CfeProject* project);
    ~CfeScreen();

    u32 Serialize(CfeReader& reader);
    void SetToDefault();
    // The step is applied once per StepFade call and must be above 0 for the fade to end.
    void SetFade(bool fadeIn, s8 step);
    void StepFade();
    bool IsFading() const { return m_bFading; }
    s32 GetFadeValue() const { return m_iFadeValue; }
    bool CanDropBack() const { return m_bCanDropBack; }
    int HandleUserInput(unsigned int pad);
    void Display(CRender* render);
    void AddIcon(CfeIcon*) {}

    CfeButton* GetButton(unsigned n) const { return n < m_Buttons.size() ? m_Buttons[n] : nullptr; }
    int GetButtonCount() const { return static_cast<int>(m_Buttons.size()); }
    int GetIconCount() const { return static_cast<int>(m_Icons.size()); }
    CfeIcon* GetIcon(unsigned n) const { return n < m_Icons.size() ? m_Icons[n] : nullptr; }
    // Null for a negative index or one past the buttons actually loaded.
    CfeButton* GetDefaultButton() const { return m_iDefaultButton >= 0 ? GetButton(static_cast<unsigned>(m_iDefaultButton)) : nullptr; }
    CfeButton* GetCurrentButton() const { return m_pCurrentButton; }
    // The current button becomes normal, b becomes current and highlighted.
    void SetCurrentButton(CfeButton* b);
    int IndexOf(const CfeButton* b) const;

    s16 m_iBackground = -1;
    // Four raw bytes with no room for a terminator when all are used.
    char m_acLabel[4] = {0, 0, 0, 0};
    bool m_bCanDropBack = false;
    CfeProject* m_pProject;
    // The counts as the file states them; the lists below can be shorter after a failed read.
    s16 m_iIconCount = 0;
    s16 m_iButtonCount = 0;
    s8 m_iDefaultButton = 0;
    bool m_bFadeIn = false;
    bool m_bFading = false;
    s8 m_iFadeStep = 0;
    // 0 shows the background in full, 128 hides it.
    s32 m_iFadeValue = 0;
    feVector<CfeIcon*> m_Icons;
    feVector<CfeButton*> m_Buttons;
    // Points at one of m_Buttons, which the screen owns and deletes, or is null.
    CfeButton* m_pCurrentButton = nullptr;
};
