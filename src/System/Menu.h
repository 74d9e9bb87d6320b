// A text menu: a vertical list of items drawn with the debug font over a panel (material 7) with a
// selection bar (material 6), driven by the menu input and reporting choices to its game state.
//
// Wrap: moves wrap over the selectable items only (the title is not one), so a title and three
// items wrap from the third item down to the first; m_iSelectedItem counts without the title.
// A menu without selectable items ignores selection and moves.
#pragma once

#include "System/FontManager.h"
#include "System/OverlayTexture.h"
#include "system/Types.h"

class CGameState;
class CBasicRenderer;

struct _tagMENU_ITEM {
    char* pszName;
    int iID;
    DWORD dwFlags; // bit 0: the title line
    DWORD dwParam;
    void* pParam;
    _tagMENU_ITEM* pNextItem;
};

constexpr DWORD MENU_ITEM_TITLE = 1;
constexpr DWORD MENU_CENTRE_X = 2, MENU_CENTRE_Y = 4;

class CMenu {
public:
    CMenu() = default;
    virtual ~CMenu();
    virtual void OnUpdate();
    virtual void OnRender(POINT origin, CBasicRenderer* pRenderer, DWORD dwFlags);

    BOOL AddItem(const char* pszText, int iID, DWORD dwParam = 0, void* pParam = nullptr, DWORD dwFlags = 0);
    BOOL SetItemText(int iID, const char* pszText);
    void DeleteItem(DWORD dwIndex);
    void Destroy();
    _tagMENU_ITEM* GetItem(DWORD dwIndex) const;
    _tagMENU_ITEM* GetItemByID(int iID) const;
    DWORD GetCount() const;
    BOOL HasTitle() const;
    CPoint GetExtents() const;
    void SetParentState(CGameState* pState) { m_pParentState = pState; }
    int GetSelectedItem() const { return m_iSelectedItem; }

    static BOOL MenusEnabled();
    static BOOL EnableMenus(BOOL bEnable);

    // Tests: the panel and the bar.
    COverlayTexture& Background() { return m_Background; }
    COverlayTexture& Selector() { return m_Selector; }

private:
    void Rebuild();

    int m_iSelectionDirection = 0;
    int m_iSelectedItem = 0;
    COverlayTexture m_Background, m_Selector;
    CGameState* m_pParentState = nullptr;
    _tagMENU_ITEM* m_pItemList = nullptr;

    static BOOL m_bMenusEnabled;
};
