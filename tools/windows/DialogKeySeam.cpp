#include "tools/windows/DialogKeySeam.h"

#include <commctrl.h>

namespace qira::tools {

namespace {

constexpr UINT_PTR kSeamSubclassId = 0x5EA4;

SeamMessage classify(UINT message) {
    switch (message) {
        case WM_GETDLGCODE: return SeamMessage::DialogCode;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: return SeamMessage::KeyDown;
        case WM_KEYUP:
        case WM_SYSKEYUP: return SeamMessage::KeyUp;
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR: return SeamMessage::Character;
        default: return SeamMessage::Other;
    }
}

LRESULT CALLBACK seamButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR data) {
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(button, seamButtonProc, id);
        return DefSubclassProc(button, message, wParam, lParam);
    }
    auto* seam = reinterpret_cast<KeyCaptureSeam*>(data);
    switch (seam->route(classify(message), static_cast<std::uint32_t>(wParam))) {
        case SeamAction::WantAllKeys: return DefSubclassProc(button, message, wParam, lParam) | DLGC_WANTALLKEYS;
        case SeamAction::Forward: SendMessageW(GetParent(button), message, wParam, lParam); return 0;
        case SeamAction::Swallow: return 0;
        case SeamAction::Default: break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

bool isButton(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpiW(name, L"Button") == 0;
}

}  // namespace

void attachKeyCaptureSeam(HWND dialog, KeyCaptureSeam& seam) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (isButton(child)) SetWindowSubclass(child, seamButtonProc, kSeamSubclassId, reinterpret_cast<DWORD_PTR>(&seam));
    }
}

bool answerDialogCode(HWND dialog, KeyCaptureSeam& seam, UINT message, WPARAM wParam) {
    if (message != WM_GETDLGCODE) return false;
    if (seam.route(SeamMessage::DialogCode, static_cast<std::uint32_t>(wParam)) != SeamAction::WantAllKeys) return false;
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, DLGC_WANTALLKEYS);
    return true;
}

}  // namespace qira::tools
