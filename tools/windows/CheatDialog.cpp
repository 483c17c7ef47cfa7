#include "tools/windows/CheatDialog.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/windows/WindowsMedia.h"
#include "shell/TextEncoding.h"
#include "shell/windows/AppState.h"
#include "shell/windows/Layout.h"
#include "shell/windows/Menu.h"
#include "shell/windows/WideText.h"
#include "tools/CheatDialogModel.h"
#include "tools/CheatEngine.h"
#include "tools/CheatFile.h"
#include "tools/windows/Commands.h"
#include "tools/windows/ModalDialog.h"

namespace qira::tools {

namespace {

using shell::asWide;
using shell::uiText;

// --- Texts and controls ------------------------------------------------------

std::wstring pick(const AppState& app, const TextPair& pair) {
    return uiText(app, asWide(pair.traditionalChinese.data()), asWide(pair.english.data()));
}

void setText(HWND dialog, int id, const std::wstring& text) { SetDlgItemTextW(dialog, id, text.c_str()); }
void setText(HWND dialog, int id, const std::u16string& text) { setText(dialog, id, shell::toWide(text)); }

// At most `characters` characters of a control's text.
std::u16string controlText(HWND dialog, int id, std::size_t characters) {
    std::vector<wchar_t> buffer(characters + 1, L'\0');
    const UINT length = GetDlgItemTextW(dialog, id, buffer.data(), static_cast<int>(buffer.size()));
    return shell::toUtf16(std::wstring_view(buffer.data(), length));
}

LRESULT sendItem(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
}

int comboIndex(HWND dialog, int id) { return static_cast<int>(sendItem(dialog, id, CB_GETCURSEL)); }

// The selected row of a list box, or nothing.
std::optional<std::size_t> selectedRow(HWND dialog, int id) {
    const LRESULT row = sendItem(dialog, id, LB_GETCURSEL);
    if (row == LB_ERR || row < 0) return std::nullopt;
    return static_cast<std::size_t>(row);
}

void warn(HWND dialog, const AppState& app, const std::wstring& text) {
    MessageBoxW(dialog, text.c_str(), pick(app, kCheatsCaption).c_str(), MB_OK | MB_ICONWARNING);
}

void warn(HWND dialog, const AppState& app, const wchar_t* traditionalChinese, const wchar_t* english) {
    warn(dialog, app, uiText(app, traditionalChinese, english));
}

CheatDialogSelections selections(HWND dialog) {
    return {comboIndex(dialog, kCheatSearchMode), comboIndex(dialog, kCheatWidth), comboIndex(dialog, kCheatFormat),
            comboIndex(dialog, kCheatCompare)};
}

bool bcdSelected(HWND dialog) { return comboIndex(dialog, kCheatFormat) == 1; }

WorkRamTarget workRam(AppState& app) { return workRamOf(app.session.get()); }

// The value edit serves exact searches, the compare combo fuzzy refines.
void enableForSearchMode(HWND dialog) {
    const bool fuzzy = comboIndex(dialog, kCheatSearchMode) == 1;
    EnableWindow(GetDlgItem(dialog, kCheatValue), fuzzy ? FALSE : TRUE);
    EnableWindow(GetDlgItem(dialog, kCheatCompare), fuzzy ? TRUE : FALSE);
}

// --- The lists ---------------------------------------------------------------

// Empties a list box and holds its drawing back while its rows are added;
// it is drawn once at the end (thousands of rows drawn one by one take
// seconds).
class ListRefill {
public:
    ListRefill(HWND dialog, int id) : list_(GetDlgItem(dialog, id)) {
        SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
        SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    }
    ~ListRefill() {
        SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list_, nullptr, TRUE);
    }
    ListRefill(const ListRefill&) = delete;
    ListRefill& operator=(const ListRefill&) = delete;

    void add(const std::wstring& row) { SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str())); }

private:
    HWND list_;
};

void refreshCandidateList(HWND dialog, AppState& app) {
    const CheatSearch& search = app.cheatSearch;
    {
        ListRefill list(dialog, kCheatCandidates);
        const WorkRamTarget ram = workRam(app);
        const std::size_t rows = std::min(search.candidates.size(), kMaxCandidateRows);
        for (std::size_t i = 0; i < rows; ++i) {
            const std::uint16_t offset = search.candidates[i].offset;
            const std::optional<std::uint32_t> value =
                readWorkRamValue(ram.bytes.data(), ram.bytes.size(), offset, search.width);
            if (value) list.add(shell::toWide(formatCandidateRow(offset, *value, search.width)));
        }
    }

    std::wstring count = uiText(app, L"候選位址：", L"Candidate addresses: ");
    count += std::to_wstring(search.candidates.size());
    if (search.candidates.size() > kMaxCandidateRows) {
        count += uiText(app, L"（清單顯示前 4096 筆，請繼續縮小範圍）", L" (showing first 4096; refine again) ");
    }
    setText(dialog, kCheatCandidateCount, count);
}

void refreshSavedCheatList(HWND dialog, AppState& app) {
    {
        ListRefill list(dialog, kCheatSavedList);
        for (const CheatEntry& entry : app.cheats) {
            std::wstring row = entry.locked == 1 ? uiText(app, L"[鎖定] ", L"[Locked] ")
                                                 : uiText(app, L"[未鎖定] ", L"[Unlocked] ");
            const shell::Utf16Result name = shell::utf8ToWide(entry.name);
            row += shell::toWide(name.ok && !name.text.empty() ? name.text : cheatAddressLabel(entry.offset));
            row += shell::toWide(formatSavedCheatRowTail(entry));
            list.add(row);
        }
    }
    for (const int id : {kCheatToggleLock, kCheatUpdate, kCheatRemove}) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

// The selected saved cheat's index, or nothing.
std::optional<std::size_t> selectedCheat(HWND dialog, const AppState& app) {
    const std::optional<std::size_t> row = selectedRow(dialog, kCheatSavedList);
    if (!row || *row >= app.cheats.size()) return std::nullopt;
    return row;
}

// The selected candidate's index, or nothing.
std::optional<std::size_t> selectedCandidate(HWND dialog, const AppState& app) {
    const std::optional<std::size_t> row = selectedRow(dialog, kCheatCandidates);
    if (!row || !isValidCandidateRow(app.cheatSearch, *row)) return std::nullopt;
    return row;
}

void onCandidateSelected(HWND dialog, AppState& app) {
    const std::optional<std::size_t> row = selectedCandidate(dialog, app);
    if (!row || !app.session) return;
    const CheatSearch& search = app.cheatSearch;
    const std::uint16_t offset = search.candidates[*row].offset;
    const WorkRamTarget ram = workRam(app);
    const std::optional<std::uint32_t> value = readWorkRamValue(ram.bytes.data(), ram.bytes.size(), offset, search.width);
    if (!value) return;
    setText(dialog, kCheatWriteValue, formatCheatValueForEdit(*value, search.width));
    setText(dialog, kCheatName, cheatAddressLabel(offset));
}

void onSavedCheatSelected(HWND dialog, AppState& app) {
    const std::optional<std::size_t> index = selectedCheat(dialog, app);
    if (!index) return;
    const CheatEntry& entry = app.cheats[*index];
    const shell::Utf16Result name = shell::utf8ToWide(entry.name);
    setText(dialog, kCheatName, name.ok ? name.text : std::u16string());
    setText(dialog, kCheatWriteValue, formatCheatValueForEdit(entry.value, entry.width));
    setText(dialog, kCheatToggleLock, entry.locked == 1 ? uiText(app, L"解除鎖定", L"Unlock") : uiText(app, L"鎖定", L"Lock"));
    for (const int id : {kCheatToggleLock, kCheatUpdate, kCheatRemove}) EnableWindow(GetDlgItem(dialog, id), TRUE);
}

void reselectSavedCheat(HWND dialog, AppState& app, std::size_t index) {
    refreshSavedCheatList(dialog, app);
    sendItem(dialog, kCheatSavedList, LB_SETCURSEL, index);
    onSavedCheatSelected(dialog, app);
}

// --- Saving ------------------------------------------------------------------

CheatSaveResult saveCheats(AppState& app) {
    state::WindowsAtomicWriteHost host;
    return saveCheatList(host, app.cheatFileState, app.settings.cheat, app.cheatsEnabled, app.cheatFilePath,
                         app.cheats);
}

// Every change of the list goes to the file at once; a file that exists but
// could not be loaded is kept, and the user told so once.
void saveCheatFileOrWarn(HWND dialog, AppState& app) {
    const CheatSaveResult saved = saveCheats(app);
    switch (saved.outcome) {
        case CheatSaveOutcome::Saved:
        case CheatSaveOutcome::KeptTold: return;
        case CheatSaveOutcome::KeptTellNow: {
            const std::wstring text = pick(app, kCheatFileKept) + saved.detail;
            MessageBoxW(dialog, text.c_str(), pick(app, kCheatFileKeptCaption).c_str(), MB_OK | MB_ICONWARNING);
            return;
        }
        case CheatSaveOutcome::Failed: break;
    }
    const std::wstring text = uiText(app, L"金手指已套用到目前遊戲，但 .cht 檔無法儲存：\n",
                                     L"The cheat was applied to the current game, but the .cht file could not be "
                                     L"saved:\n") +
                              saved.detail;
    MessageBoxW(dialog, text.c_str(), uiText(app, L"Zorv - .cht 未儲存", L"Zorv - .cht not saved"),
                MB_OK | MB_ICONWARNING);
}

// --- The buttons -------------------------------------------------------------

void runCheatSearch(HWND dialog, AppState& app, bool newSearch) {
    const std::u16string value = controlText(dialog, kCheatValue, kDialogNumberChars);
    const WorkRamTarget ram = workRam(app);
    const CheatSearchOutcome outcome =
        tools::runCheatSearch(app.cheatSearch, app.cheatDialogMemory, ram.bytes, {newSearch, selections(dialog), value});
    switch (outcome) {
        case CheatSearchOutcome::NoSession: return;
        case CheatSearchOutcome::Done: refreshCandidateList(dialog, app); return;
        case CheatSearchOutcome::ValueInvalid: warn(dialog, app, pick(app, kSearchValueInvalid)); return;
        case CheatSearchOutcome::BoundsCheck: warn(dialog, app, pick(app, kSearchBoundsCheck)); return;
        case CheatSearchOutcome::ModeOrWidthChanged: warn(dialog, app, pick(app, kSearchModeChanged)); return;
    }
}

void warnSelectCandidate(HWND dialog, const AppState& app) {
    warn(dialog, app, L"請先從候選位址清單選擇一筆。", L"Select one candidate address first.");
}

void writeCandidateOnce(HWND dialog, AppState& app) {
    const std::optional<std::size_t> row = selectedCandidate(dialog, app);
    if (!row || !app.session) return warnSelectCandidate(dialog, app);
    const unsigned width = app.cheatSearch.width;
    const std::optional<std::uint32_t> value =
        readDialogNumber(controlText(dialog, kCheatWriteValue, kDialogNumberChars), width, bcdSelected(dialog));
    if (!value) {
        return warn(dialog, app, L"要寫入的數值無效。十六進位請使用 0x 開頭。",
                    L"The value to write is invalid. Prefix hexadecimal values with 0x.");
    }
    CheatEntry entry;
    entry.offset = app.cheatSearch.candidates[*row].offset;
    entry.width = static_cast<std::uint8_t>(width);
    entry.value = *value;
    if (!writeCheatToWorkRam(entry, workRam(app))) {
        return warn(dialog, app, L"寫入要求超出遊戲的 64KB 工作記憶體。",
                    L"The write request is outside the game's 64 KiB work RAM.");
    }
    refreshCandidateList(dialog, app);
}

CheatEdits readEdits(HWND dialog, unsigned width) {
    return readCheatEdits(controlText(dialog, kCheatWriteValue, kDialogNumberChars),
                          controlText(dialog, kCheatName, kCheatNameChars), width, bcdSelected(dialog));
}

void addAndLockCheat(HWND dialog, AppState& app) {
    const std::optional<std::size_t> row = selectedCandidate(dialog, app);
    if (!row || !app.session) return warnSelectCandidate(dialog, app);
    const unsigned width = app.cheatSearch.width;
    const CheatEdits edits = readEdits(dialog, width);
    if (!edits.value) return warn(dialog, app, pick(app, edits.warning));
    const CheatEntry entry = cheatForCandidate(app.cheatSearch.candidates[*row].offset, width, edits);
    if (insertCheat(app.cheats, entry) == CheatInsert::ListFull) {
        return warn(dialog, app, L"這款遊戲的金手指清單已達安全上限。", L"This game's cheat list reached its safe limit.");
    }
    writeCheatToWorkRam(entry, workRam(app));
    saveCheatFileOrWarn(dialog, app);
    refreshSavedCheatList(dialog, app);
}

void toggleCheatLock(HWND dialog, AppState& app) {
    const std::optional<std::size_t> index = selectedCheat(dialog, app);
    if (!index) return;
    CheatEntry& entry = app.cheats[*index];
    entry.locked = entry.locked == 1 ? 0 : 1;
    // Unlocking leaves the bytes as the cheat last wrote them.
    if (entry.locked == 1 && app.session) writeCheatToWorkRam(entry, workRam(app));
    saveCheatFileOrWarn(dialog, app);
    reselectSavedCheat(dialog, app, *index);
}

void updateSavedCheat(HWND dialog, AppState& app) {
    const std::optional<std::size_t> index = selectedCheat(dialog, app);
    if (!index) return;
    CheatEntry& entry = app.cheats[*index];
    const CheatEdits edits = readEdits(dialog, entry.width);
    if (!edits.value) return warn(dialog, app, pick(app, edits.warning));
    updateCheat(entry, edits);
    if (entry.locked == 1 && app.session) writeCheatToWorkRam(entry, workRam(app));
    saveCheatFileOrWarn(dialog, app);
    reselectSavedCheat(dialog, app, *index);
}

void removeSavedCheat(HWND dialog, AppState& app) {
    const std::optional<std::size_t> index = selectedCheat(dialog, app);
    if (!index) return;
    // Work RAM keeps whatever the cheat last wrote.
    app.cheats.erase(app.cheats.begin() + static_cast<std::ptrdiff_t>(*index));
    saveCheatFileOrWarn(dialog, app);
    refreshSavedCheatList(dialog, app);
}

// --- Opening -----------------------------------------------------------------

void addItems(HWND dialog, int id, std::initializer_list<std::wstring> items) {
    for (const std::wstring& item : items) sendItem(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void initializeDialog(HWND dialog, AppState& app) {
    const std::wstring caption = L"Zorv - " + app.gameDisplayName + uiText(app, L" 金手指", L" Cheats");
    SetWindowTextW(dialog, caption.c_str());

    struct Label {
        int id;
        const wchar_t* traditionalChinese;
        const wchar_t* english;
    };
    static const Label kLabels[] = {
        {kCheatSearchLabel, L"搜尋：", L"Search:"},
        {kCheatWidthLabel, L"寬度：", L"Width:"},
        {kCheatFormatLabel, L"格式：", L"Format:"},
        {kCheatValueLabel, L"數值：", L"Value:"},
        {kCheatCompareLabel, L"比較：", L"Compare:"},
        {kCheatNewSearch, L"開始新搜尋", L"New Search"},
        {kCheatRefine, L"再次篩選", L"Refine"},
        {kCheatNameLabel, L"名稱：", L"Name:"},
        {kCheatWriteLabel, L"寫入：", L"Write:"},
        {kCheatWriteOnce, L"修改一次", L"Write Once"},
        {kCheatAddLock, L"加入並鎖定", L"Add + Lock"},
        {kCheatHint, L"只搜尋遊戲的 FC0000–FCFFFF（64KB）。輸入 10 會自動當十進位；十六進位請輸入 0x10。",
         L"Only game RAM FC0000-FCFFFF (64 KiB) is searched. 10 is decimal; use 0x10 for hex."},
        {kCheatSavedGroup, L"已保存的金手指", L"Saved Cheats"},
        {kCheatToggleLock, L"鎖定／解除鎖定", L"Lock / Unlock"},
        {kCheatUpdate, L"更新數值／名稱", L"Update Value / Name"},
        {kCheatRemove, L"刪除", L"Remove"},
        {IDOK, L"關閉", L"Close"},
    };
    for (const Label& label : kLabels) setText(dialog, label.id, uiText(app, label.traditionalChinese, label.english));

    addItems(dialog, kCheatSearchMode, {uiText(app, L"精準", L"Exact"), uiText(app, L"模糊", L"Fuzzy")});
    addItems(dialog, kCheatWidth, {L"8-bit", L"16-bit", L"32-bit"});
    addItems(dialog, kCheatFormat,
             {uiText(app, L"一般十進位", L"Normal decimal"), uiText(app, L"BCD 畫面數字", L"BCD displayed digits")});
    addItems(dialog, kCheatCompare,
             {uiText(app, L"有改變", L"Changed"), uiText(app, L"沒有改變", L"Unchanged"), uiText(app, L"增加", L"Increased"),
              uiText(app, L"減少", L"Decreased")});

    const CheatDialogSelections chosen = selectionsFromMemory(app.cheatDialogMemory);
    sendItem(dialog, kCheatSearchMode, CB_SETCURSEL, static_cast<WPARAM>(chosen.mode));
    sendItem(dialog, kCheatWidth, CB_SETCURSEL, static_cast<WPARAM>(chosen.width));
    sendItem(dialog, kCheatFormat, CB_SETCURSEL, static_cast<WPARAM>(chosen.format));
    sendItem(dialog, kCheatCompare, CB_SETCURSEL, static_cast<WPARAM>(chosen.comparison));

    // The edits hold no more than what is read from them.
    sendItem(dialog, kCheatValue, EM_SETLIMITTEXT, kDialogNumberChars);
    sendItem(dialog, kCheatWriteValue, EM_SETLIMITTEXT, kDialogNumberChars);
    sendItem(dialog, kCheatName, EM_SETLIMITTEXT, kCheatNameChars);
    setText(dialog, kCheatValue, std::wstring(L"0"));
    setText(dialog, kCheatWriteValue, std::wstring(L"0"));

    enableForSearchMode(dialog);
    refreshCandidateList(dialog, app);
    refreshSavedCheatList(dialog, app);
}

void onCommand(HWND dialog, AppState& app, int id, int code) {
    switch (id) {
        case kCheatNewSearch:
        case kCheatRefine:
            if (code == BN_CLICKED) runCheatSearch(dialog, app, id == kCheatNewSearch);
            return;
        case kCheatWriteOnce:
            if (code == BN_CLICKED) writeCandidateOnce(dialog, app);
            return;
        case kCheatAddLock:
            if (code == BN_CLICKED) addAndLockCheat(dialog, app);
            return;
        case kCheatToggleLock:
            if (code == BN_CLICKED) toggleCheatLock(dialog, app);
            return;
        case kCheatUpdate:
            if (code == BN_CLICKED) updateSavedCheat(dialog, app);
            return;
        case kCheatRemove:
            if (code == BN_CLICKED) removeSavedCheat(dialog, app);
            return;
        case kCheatSearchMode:
            if (code == CBN_SELCHANGE) enableForSearchMode(dialog);
            return;
        case kCheatCandidates:
            if (code == LBN_SELCHANGE) onCandidateSelected(dialog, app);
            return;
        case kCheatSavedList:
            if (code == LBN_SELCHANGE) onSavedCheatSelected(dialog, app);
            return;
        case IDOK:
        case IDCANCEL: EndDialog(dialog, id); return;
        default: return;
    }
}

}  // namespace

INT_PTR cheatDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void* state) {
    (void)lParam;
    auto* record = static_cast<CheatDialogRecord*>(state);
    if (record == nullptr || record->app == nullptr) return FALSE;
    switch (message) {
        case WM_INITDIALOG: initializeDialog(dialog, *record->app); return TRUE;
        case WM_COMMAND: onCommand(dialog, *record->app, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        default: return FALSE;
    }
}

void runCheatManagerDialog(AppState& app) {
    if (!app.settings.cheat || !app.session) return;
    CheatDialogRecord record{&app};
    ModalPause pause(app);
    showModalDialog(app, kCheatDialogResource, cheatDialogProc, &record);
    if (app.settings.cheat && app.session) applyLockedCheats(app.cheats, app.settings.cheat, workRam(app));
    // The list may have changed: lock-all is enabled only for a list that is
    // not empty.
    shell::refreshMenuState(app);
}

void lockAllCheats(AppState& app) {
    if (!app.settings.cheat) return;
    if (!app.session) {
        shell::showStatusMessage(app, uiText(app, L"無法鎖定金手指：目前沒有執行中的遊戲。",
                                             L"Cheats could not be locked: no game is running."));
        return;
    }
    if (app.cheats.empty()) {
        shell::showStatusMessage(app, uiText(app, L"目前沒有已保存的金手指可鎖定。", L"There are no saved cheats to lock."));
        return;
    }
    const std::size_t applied = lockAllCheats(app.cheats, workRam(app));
    const CheatSaveResult saved = saveCheats(app);
    shell::refreshMenuState(app);
    std::wstring text = uiText(app, L"已鎖定全部金手指：", L"All cheats locked: ");
    text += std::to_wstring(applied) + L"/" + std::to_wstring(app.cheats.size());
    switch (saved.outcome) {
        case CheatSaveOutcome::Saved:
        case CheatSaveOutcome::KeptTold: showOperationMessage(app, std::move(text)); return;
        case CheatSaveOutcome::KeptTellNow:
            shell::showStatusMessage(app, text + pick(app, kLockAllCheatFileKept) + saved.detail);
            return;
        case CheatSaveOutcome::Failed:
            shell::showStatusMessage(app, text + uiText(app, L"；但 .cht 無法儲存：", L"; but the .cht file could not be saved: ") +
                                              saved.detail);
            return;
    }
}

}  // namespace qira::tools
