/*
 * Keeps a linked list of text items, draws them over a panel and turns pad input into commands for
 * the parent game state. AddItem and SetItemText call Rebuild, which remeasures the text, resizes
 * both textures and returns the selection to the first row. OnUpdate moves the selection or
 * reports a command, and OnRender places the bar from the same selection index. One static switch
 * turns updating and drawing off for every menu at once.
 */
#include "System/Menu.h"

#include <cstring>

#include "System/Director/GameState.h"
#include "System/Heap/Heap.h"
#include "System/Input.h"
#include "System/SystemUtilities.h"

BOOL CMenu::m_bMenusEnabled = TRUE;

namespace {

char* CopyText(const char* psz) {
    if (!psz) return nullptr;
    size_t n = std::strlen(psz) + 1;
    auto* p = static_cast<char*>(HeapAllocate(static_cast<unsigned>(n), 16));
    if (p) std::memcpy(p, psz, n);
    return p;
}

} // namespace

BOOL CMenu::MenusEnabled() { return m_bMenusEnabled; }

// Returns the previous setting so a caller can restore it afterwards.
BOOL CMenu::EnableMenus(BOOL bEnable) {
    BOOL bOld = m_bMenusEnabled;
    m_bMenusEnabled = bEnable;
    return bOld;
}

CMenu::~CMenu() { Destroy(); }

BOOL CMenu::AddItem(const char* pszText, int iID, DWORD dwParam, void* pParam, DWORD dwFlags) {
    auto* pItem = static_cast<_tagMENU_ITEM*>(HeapAllocate(sizeof(_tagMENU_ITEM), 16));
    if (!pItem) return FALSE;
    char* pszName = CopyText(pszText);
    // Null text is allowed and stays null; only a failed copy of real text undoes the item.
    if (pszText && !pszName) {
        HeapFree(pItem);
        return FALSE;
    }
    *pItem = {pszName, iID, dwFlags, dwParam, pParam, nullptr};
    // Following the links themselves rather than the items lets an empty list and a filled one be
    // appended to in the same way.
    _tagMENU_ITEM** ppLink = &m_pItemList;
    while (*ppLink) ppLink = &(*ppLink)->pNextItem;
    *ppLink = pItem;
    Rebuild();
    return TRUE;
}

BOOL CMenu::SetItemText(int iID, const char* pszText) {
    _tagMENU_ITEM* pItem = GetItemByID(iID);
    if (!pItem) return FALSE;
    char* pszName = CopyText(pszText);
    if (pszText && !pszName) return FALSE;
    // The old text is freed only after the new copy exists, so a failed copy keeps it and pszText
    // may even point into it.
    HeapFree(pItem->pszName);
    pItem->pszName = pszName;
    Rebuild();
    return TRUE;
}

// Unlinks the item before freeing it; an index past the end does nothing.
void CMenu::DeleteItem(DWORD dwIndex) {
    _tagMENU_ITEM** ppLink = &m_pItemList;
    for (DWORD i = 0; *ppLink && i < dwIndex; ++i) ppLink = &(*ppLink)->pNextItem;
    _tagMENU_ITEM* pItem = *ppLink;
    if (!pItem) return;
    *ppLink = pItem->pNextItem;
    HeapFree(pItem->pszName);
    HeapFree(pItem);
}

void CMenu::Destroy() {
    while (m_pItemList) DeleteItem(0);
}

_tagMENU_ITEM* CMenu::GetItem(DWORD dwIndex) const {
    _tagMENU_ITEM* p = m_pItemList;
    for (DWORD i = 0; p && i < dwIndex; ++i) p = p->pNextItem;
    return p;
}

_tagMENU_ITEM* CMenu::GetItemByID(int iID) const {
    for (_tagMENU_ITEM* p = m_pItemList; p; p = p->pNextItem)
        if (p->iID == iID) return p;
    return nullptr;
}

DWORD CMenu::GetCount() const {
    DWORD n = 0;
    for (_tagMENU_ITEM* p = m_pItemList; p; p = p->pNextItem) ++n;
    return n;
}

BOOL CMenu::HasTitle() const {
    for (_tagMENU_ITEM* p = m_pItemList; p; p = p->pNextItem)
        if (p->dwFlags & MENU_ITEM_TITLE) return TRUE;
    return FALSE;
}

// Width is the widest line and height the sum of all lines, title included: lines of 80x16 and
// 120x16 give 120x32.
CPoint CMenu::GetExtents() const {
    CPoint extents;
    for (_tagMENU_ITEM* p = m_pItemList; p; p = p->pNextItem) {
        CPoint size = CalcStringSize(p->pszName);
        if (size.x > extents.x) extents.x = size.x;
        extents.y += size.y;
    }
    return extents;
}

void CMenu::Rebuild() {
    CPoint extents = GetExtents();
    m_Background.CreateSelector(extents.x, extents.y, 7);
    m_Selector.CreateSelector(extents.x, 16, 6);
    m_iSelectedItem = 0;
}

void CMenu::OnUpdate() {
    if (!m_bMenusEnabled) return;
    int iTitle = HasTitle() ? 1 : 0;
    int iRows = static_cast<int>(GetCount()) - iTitle; // the selectable items
    unsigned uInput = GetMenuInput(PST_PAD1);
    if (uInput & MENU_RESERVED2) PlaySound(1);
    if (iRows <= 0) {
        m_iSelectionDirection = 0;
        return;
    }
    // A move noted in one update is carried out in the next, and that update's select, cancel and
    // other commands are passed over.
    if (m_iSelectionDirection) {
        if (m_iSelectionDirection > 0)
            m_iSelectedItem = m_iSelectedItem >= iRows - 1 ? 0 : m_iSelectedItem + 1;
        else
            m_iSelectedItem = m_iSelectedItem <= 0 ? iRows - 1 : m_iSelectedItem - 1;
        m_iSelectionDirection = 0;
        PlaySound(3);
        return;
    }
    if (uInput & (MENU_SELECT | MENU_CANCEL | MENU_PREVIOUS | MENU_NEXT)) {
        // Without a parent state there is nobody to report to, so the command is dropped silently.
        if (!m_pParentState) return;
        // The selection does not count the title, so with one, row 0 is list index 1. This relies
        // on the title being the first item.
        _tagMENU_ITEM* pItem = GetItem(static_cast<DWORD>(m_iSelectedItem + iTitle));
        int iID = pItem ? pItem->iID : 0;
        // Only one command is sent per update, with select taking precedence, then cancel,
        // previous and next. The parent's answer picks the sound for select, while a refused
        // previous or next is silent.
        if (uInput & MENU_SELECT) {
            PlaySound(m_pParentState->OnMenuCommand(2, this, iID) ? 2 : 1);
        } else if (uInput & MENU_CANCEL) {
            m_pParentState->OnMenuCommand(1, this, iID);
            PlaySound(0);
        } else if (uInput & MENU_PREVIOUS) {
            if (m_pParentState->OnMenuCommand(3, this, iID)) PlaySound(2);
        } else if (m_pParentState->OnMenuCommand(4, this, iID)) {
            PlaySound(2);
        }
        return;
    }
    // Up wins when both directions are held.
    if (uInput & MENU_UP) m_iSelectionDirection = -1;
    else if (uInput & MENU_DOWN) m_iSelectionDirection = 1;
}

void CMenu::OnRender(POINT origin, CBasicRenderer*, DWORD dwFlags) {
    if (!m_bMenusEnabled) return;
    CPoint extents = GetExtents();
    int x = origin.x, y = origin.y;
    // For a panel 200 wide, x becomes 156, leaving equal margins across 512.
    if (dwFlags & MENU_CENTRE_X) x = (512 - extents.x) / 2;
    if (dwFlags & MENU_CENTRE_Y) y = (512 - extents.y) / 2;
    m_Background.RenderImage(x, y);
    int iTitle = HasTitle() ? 1 : 0;
    // The bar is drawn only if a selectable item exists. It is centred on the panel and steps 16
    // per row, so row 1 under a title sits at y + 32.
    if (static_cast<int>(GetCount()) > iTitle)
        m_Selector.RenderImage(x - (m_Selector.m_iWidth - extents.x) / 2, y + 16 * (m_iSelectedItem + iTitle));
    int iY = y;
    for (_tagMENU_ITEM* p = m_pItemList; p; p = p->pNextItem) {
        CPoint size = CalcStringSize(p->pszName);
        // Each line is centred within the widest one.
        DrawText(CPoint(x + (extents.x - size.x) / 2, iY), p->pszName);
        iY += size.y;
    }
}
