#include "tools/windows/SettingsDialogs.h"

namespace qira::tools {

void setSaveCancelTexts(HWND dialog, const AppState& app) {
    SetDlgItemTextW(dialog, IDOK, uiText(app, L"儲存", L"Save"));
    SetDlgItemTextW(dialog, IDCANCEL, uiText(app, L"取消", L"Cancel"));
}

void armCapture(HWND dialog, KeyCaptureSeam& seam, int buttonId) {
    seam.arm();
    SetDlgItemTextW(dialog, buttonId, L"...");
    SetFocus(dialog);
    SetTimer(dialog, kCaptureTimerId, kCapturePeriodMs, nullptr);
}

void disarmCapture(HWND dialog, KeyCaptureSeam& seam) {
    KillTimer(dialog, kCaptureTimerId);
    seam.disarm();
}

}  // namespace qira::tools
