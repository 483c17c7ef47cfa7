#include "tools/windows/AboutDialog.h"

#include <shellapi.h>

#include <exception>
#include <new>
#include <string>

#include "shell/windows/AppState.h"
#include "tools/windows/AboutPages.h"
#include "tools/windows/Commands.h"
#include "tools/windows/ModalDialog.h"

namespace qira::tools {

namespace {

constexpr int kAboutDialog = 102;
constexpr int kProgramIcon = 101;
constexpr int kAboutText = 1001;
constexpr int kMainPageButton = 1002;
constexpr int kSupportText = 1003;
constexpr int kSubscribeButton = 1004;
constexpr int kSecondPageButton = 1005;

std::wstring aboutText(const AppState& app) {
    std::wstring text = shell::uiText(app, L"Zorv 0.0.8b 版", L"Zorv 0.0.8b");
    text += L"\r\n\r\n";
    text += shell::uiText(app, L"專為敦煌科技 Super A'Can 主機打造的 Windows 11 x64 原生模擬器。",
                          L"A native Windows 11 x64 emulator dedicated to the Funtech Super A'Can console.");
    text += L"\r\n\r\n";
    text += shell::uiText(app, L"這不是敦煌科技官方產品。", L"This is not an official Funtech product.");
    text += L"\r\n\r\n";
    text += shell::uiText(app, kAboutPages.creditChinese, kAboutPages.creditEnglish);
    return text;
}

void openLink(HWND dialog, const AppState& app, const wchar_t* address) {
    const HINSTANCE opened = ShellExecuteW(dialog, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(opened) > 32) return;
    MessageBoxW(dialog,
                shell::uiText(app, L"Windows 無法開啟此連結。請檢查預設瀏覽器設定。",
                              L"Windows could not open this link. Check the default browser settings."),
                shell::uiText(app, L"Zorv - 無法開啟連結", L"Zorv - Link could not be opened"), MB_OK | MB_ICONERROR);
}

}  // namespace

INT_PTR aboutDialogHandler(HWND dialog, UINT message, WPARAM wParam, LPARAM, void* state) {
    if (message == WM_INITDIALOG) {
        const AppState& app = *static_cast<const AppState*>(state);
        SetWindowTextW(dialog, shell::uiText(app, L"關於 Zorv", L"About Zorv"));
        SetDlgItemTextW(dialog, kAboutText, aboutText(app).c_str());
        SetDlgItemTextW(dialog, kMainPageButton,
                        shell::uiText(app, kAboutPages.mainTitleChinese, kAboutPages.mainTitleEnglish));
        SetDlgItemTextW(dialog, kSecondPageButton, kAboutPages.secondTitle);
        SetDlgItemTextW(dialog, kSupportText,
                        shell::uiText(app, L"如果願意支持我的話，也歡迎訂閱我的模擬器粉專",
                                      L"If you'd like to support my work, you're welcome to subscribe to my emulator "
                                      L"page."));
        SetDlgItemTextW(dialog, kSubscribeButton,
                        shell::uiText(app, L"訂閱粉專（可隨時取消）", L"Subscribe (cancel anytime)"));
        SetDlgItemTextW(dialog, IDOK, shell::uiText(app, L"關閉", L"Close"));
        HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, 16, 16,
                                 LR_SHARED);
        if (icon != nullptr) SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const auto* app = static_cast<const AppState*>(state);
    switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        case kMainPageButton: openLink(dialog, *app, kAboutPages.mainAddress); return TRUE;
        case kSecondPageButton: openLink(dialog, *app, kAboutPages.secondAddress); return TRUE;
        case kSubscribeButton: openLink(dialog, *app, kAboutPages.subscribeAddress); return TRUE;
        default: return FALSE;
    }
}

void runAboutDialog(AppState& app) {
    runModalDialog(app, kAboutDialog, aboutDialogHandler, &app);
}

}  // namespace qira::tools
