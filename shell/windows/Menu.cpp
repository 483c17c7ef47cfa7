#include "shell/windows/Menu.h"

#include "shell/MenuModel.h"
#include "shell/windows/AppState.h"
#include "shell/windows/Diagnostics.h"
#include "shell/UiText.h"
#include "shell/windows/WideText.h"

namespace qira::shell {

namespace {

// Appends the items to the menu; false at the first failure. Submenus that
// were appended belong to their parent from then on.
bool appendItems(HMENU menu, const std::vector<MenuItem>& items, std::int32_t language) {
    for (const MenuItem& item : items) {
        // A copy: a Simplified Chinese text lives in a ring of buffers that
        // the submenu's own texts would overwrite.
        const std::wstring text = asWide(selectUiText(language, item.traditionalChinese.c_str(), item.english.c_str()));
        switch (item.kind) {
            case MenuItem::Kind::Separator:
                if (!AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)) return false;
                break;
            case MenuItem::Kind::Command:
                if (!AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), text.c_str())) return false;
                break;
            case MenuItem::Kind::Popup: {
                HMENU popup = CreatePopupMenu();
                if (popup == nullptr) return false;
                if (!appendItems(popup, item.children, language) ||
                    !AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text.c_str())) {
                    DestroyMenu(popup);
                    return false;
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace

HMENU buildMainMenu(std::int32_t language, bool cheatFeature) {
    HMENU bar = CreateMenu();
    if (bar == nullptr) return nullptr;
    if (!appendItems(bar, buildMenuModel(cheatFeature), language)) {
        // Destroying the bar destroys every submenu already appended to it.
        DestroyMenu(bar);
        return nullptr;
    }
    return bar;
}

void refreshMenuState(AppState& app) {
    if (app.menu == nullptr) return;
    MenuFacts facts;
    facts.sessionExists = static_cast<bool>(app.session);
    facts.cheatListEmpty = app.cheats.empty();
    facts.traceActive = presentationTraceActive(app);
    const MenuMarks marks = computeMenuMarks(app.settings, facts);
    for (const MenuEnable& e : marks.enables) {
        EnableMenuItem(app.menu, static_cast<UINT>(e.id), MF_BYCOMMAND | (e.enabled ? MF_ENABLED : MF_GRAYED));
    }
    for (const MenuRadioGroup& r : marks.radios) {
        CheckMenuRadioItem(app.menu, static_cast<UINT>(r.first), static_cast<UINT>(r.last), static_cast<UINT>(r.chosen),
                           MF_BYCOMMAND);
    }
    for (const MenuMark& c : marks.checks) {
        CheckMenuItem(app.menu, static_cast<UINT>(c.id), MF_BYCOMMAND | (c.checked ? MF_CHECKED : MF_UNCHECKED));
    }
    if (app.mainWindow != nullptr && !app.settings.fullscreen) DrawMenuBar(app.mainWindow);
}

void replaceMainMenu(AppState& app, HMENU menu) {
    HMENU previous = app.menu;
    app.menu = menu;
    refreshMenuState(app);
    if (app.mainWindow != nullptr && !app.settings.fullscreen) {
        SetMenu(app.mainWindow, menu);
        DrawMenuBar(app.mainWindow);
    }
    if (previous != nullptr && previous != menu) DestroyMenu(previous);
}

}  // namespace qira::shell
