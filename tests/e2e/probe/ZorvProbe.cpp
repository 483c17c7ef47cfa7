// The end-to-end tests' hand on Zorv's window: a console program that runs
// under the same Wine server as Zorv.exe and answers commands read from
// standard input, one per line, with one JSON line each on standard output.
//
//   ZorvProbe ZORV-EXE
//
// It works only with the windows of processes started from ZORV-EXE (the
// Windows path of the Zorv.exe that its caller started; the same file,
// however its path is spelt): another Zorv in the same Wine server, a
// player's game for one, is left alone.
//
//   wait-main MS            wait for the main window ("Zorv.main.window")
//   gone MS                 wait until the main window no longer exists
//   state                   title, client size, window rectangle, styles,
//                           status strip and FPS overlay texts and flags,
//                           the X window under Wine
//   boxes                   the visible dialogs of Zorv's process: handle,
//                           caption, text, buttons
//   press ID CAPTION-PREFIX click button ID of the first box whose caption
//                           starts with the prefix (any box when "*")
//   post MSG WPARAM LPARAM  PostMessageW to the main window (numbers may be
//                           hexadecimal with 0x)
//   send MSG WPARAM LPARAM  SendMessageW to the main window; answers the result
//   open-file PATH          fill the open-file dialog's name field and press
//                           Open
//   menu                    the menu bar's top-level item texts (only where
//                           the system lets one process read another's menu)
//   menu-compare A|B|...    draws a window of the main window's size and
//                           style with a menu bar of these items and compares
//                           its menu bar, pixel by pixel, with the main
//                           window's on the screen: the way to check another
//                           process's menu texts where they cannot be read
//   windows                 the top-level windows of Zorv's process: class,
//                           title, visible, screen rectangle (open menus
//                           are windows of the class "#32768")
//   text-widths A|B|...     the widths of these texts in the font of Zorv's
//                           status strip and menu overlay, and the system's
//                           menu bar height
//   cut-labels CAPTION-PREFIX the labels of that box that its controls cut:
//                           push buttons (wrapped when multi-line), group
//                           boxes and text controls whose text, in the
//                           dialogs' font, needs more room than the control
//                           has; every two visible controls that overlap
//                           (but a control inside its group box or
//                           text-less picture, and two text controls that
//                           share a row or column of pixels where neither
//                           draws any of its text: the rounding of two
//                           boxes that meet, answered apart as "touching");
//                           every visible control that reaches out of the
//                           box's client area; and, as "wrapped", every
//                           text control that shares its row with another
//                           control (a row's label or value) whose text
//                           does not fit its width on one line
//   controller-picture W H X,Y,W,H;...
//                           the input dialog's controller picture (bitmap
//                           104 of ZORV-EXE) stretched to W x H as the
//                           dialog draws it (HALFTONE): the pixels of each
//                           rectangle of it, as hex RGB, row by row
//   controls CAPTION-PREFIX the child controls of the first box whose
//                           caption starts with the prefix: id, class,
//                           text, visible, screen rectangle
//   focus CAPTION-PREFIX    bring the first box whose caption starts with
//                           the prefix ("main" for the main window) to the
//                           foreground, for real key presses (xdotool);
//                           answers its rectangle and its X window
//   others                  the number of main windows of other Zorv
//                           processes that the probe sees and leaves alone
//   quit
//
// A control of a dialog: the first visible dialog of Zorv's process whose
// caption starts with CAPTION-PREFIX, and its control number ID.
//   control ID CAPTION-PREFIX         the control's text and whether it is
//                                     enabled
//   set-text ID CAPTION-PREFIX<TAB>TEXT  WM_SETTEXT on the control
//   rows ID CAPTION-PREFIX            the rows of a list box or combo box and
//                                     its selected row (-1 for none)
//   first-rows ID N CAPTION-PREFIX    the same with at most the first N rows,
//                                     and the number of rows (for long lists)
//   select ID ROW CAPTION-PREFIX      selects the row of a list box or combo
//                                     box and tells the dialog, as a click
//                                     on the row does (LBN_SELCHANGE,
//                                     CBN_SELCHANGE)
// (click a button with "press ID CAPTION-PREFIX")
//
// Texts are UTF-8; JSON strings escape quotes, backslashes and controls.
//
// The answers state, boxes, windows, menu, others, controls, control, rows,
// first-rows, cut-labels and focus's rectangle each tell one moment of
// Zorv's windows (see steady below); one that never held still says
// "steady":false.

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The caption of a top-level window (kept by the system for every process).
std::wstring captionOf(HWND window) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, 1024);
    return buffer;
}

std::string json(const std::wstring& text) {
    std::string out = "\"";
    for (unsigned char c : utf8(text)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::wstring className(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

std::wstring windowText(HWND window) {
    wchar_t buffer[4096] = {};
    // Edit fields keep their text themselves: only WM_GETTEXT reads it
    // across processes. Every other window's text is its name, read without
    // a message, so that a window destroyed while it is asked (a dialog
    // that has just closed) costs nothing: a message sent to it would wait
    // out its whole time-out.
    const std::wstring cls = className(window);
    if (lstrcmpiW(cls.c_str(), L"Edit") == 0 || lstrcmpiW(cls.c_str(), L"ComboBox") == 0) {
        SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                            nullptr);
    } else {
        InternalGetWindowText(window, buffer, 4096);
    }
    return buffer;
}

// What tells one file from another: its volume and its index on it.
struct FileIdentity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool valid = false;
    bool operator==(const FileIdentity& other) const {
        return valid && other.valid && volume == other.volume && high == other.high && low == other.low;
    }
};

FileIdentity identityOf(const wchar_t* path) {
    FileIdentity id;
    HANDLE file = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info)) {
        id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, true};
    }
    CloseHandle(file);
    return id;
}

// The Zorv.exe this probe works for (from the command line), and its path.
FileIdentity targetExe;
std::wstring targetPath;

// Whether a process runs the probe's Zorv.exe.
bool isTargetProcess(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return false;
    wchar_t image[MAX_PATH * 4] = {};
    DWORD size = MAX_PATH * 4;
    const bool named = QueryFullProcessImageNameW(process, 0, image, &size) != 0;
    CloseHandle(process);
    return named && identityOf(image) == targetExe;
}

DWORD processOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// The main windows of every Zorv in this Wine server, the probe's own and
// those of other processes.
std::vector<HWND> zorvMainWindows() {
    std::vector<HWND> found;
    for (HWND w = FindWindowExW(nullptr, nullptr, L"Zorv.main.window", nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, L"Zorv.main.window", nullptr)) {
        found.push_back(w);
    }
    return found;
}

HWND mainWindow() {
    for (HWND w : zorvMainWindows()) {
        if (isTargetProcess(processOf(w))) return w;
    }
    return nullptr;
}

DWORD zorvProcess() {
    DWORD pid = 0;
    if (HWND w = mainWindow()) GetWindowThreadProcessId(w, &pid);
    return pid;
}

std::vector<HWND> children(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<HWND> topLevel() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The visible top-level dialogs (message boxes, the file dialog and Zorv's
// own dialogs) of the probe's Zorv, with or without its main window.
std::vector<HWND> dialogs() {
    std::vector<HWND> found;
    for (HWND w : topLevel()) {
        if (className(w) != L"#32770" || !IsWindowVisible(w)) continue;
        if (isTargetProcess(processOf(w))) found.push_back(w);
    }
    return found;
}

std::string rectJson(const RECT& r) {
    std::ostringstream out;
    out << "[" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "]";
    return out.str();
}

void reply(const std::string& line) {
    std::cout << line << std::endl;
}

// An answer about Zorv's windows reads each thing it tells in a call of its
// own (a window's client area, then its frame, then its style), while Zorv
// changes a window in steps (leaving fullscreen: its style, then its menu,
// then its place). One read may take its first parts before a step and the
// rest after it. The answer is read again until two reads in a row agree,
// which tells one moment; a window that never holds still for two reads
// gets the last one, marked "steady":false.
constexpr int kMostReads = 50;

// What `read` gives once two reads in a row agree (`held`), or its last
// read when they never do within kMostReads.
template <typename Read>
auto readSteadily(Read read, bool& held) {
    auto last = read();
    for (int reads = 1; reads < kMostReads; ++reads) {
        auto next = read();
        if (next == last) {
            held = true;
            return next;
        }
        last = std::move(next);
    }
    held = false;
    return last;
}

// A JSON answer read steadily.
template <typename Read>
std::string steady(Read read) {
    bool held = false;
    std::string answer = readSteadily(read, held);
    if (held || answer.size() < 2 || answer.front() != '{') return answer;
    return "{\"steady\":false," + answer.substr(1);
}

long long number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }

std::string lookState() {
    HWND w = mainWindow();
    if (w == nullptr) return "{\"ok\":false,\"error\":\"no main window\"}";
    RECT client{}, window{};
    GetClientRect(w, &client);
    GetWindowRect(w, &window);
    std::ostringstream out;
    out << "{\"ok\":true,\"title\":" << json(captionOf(w)) << ",\"client\":" << rectJson(client)
        << ",\"window\":" << rectJson(window) << ",\"style\":" << static_cast<unsigned long long>(GetWindowLongPtrW(w, GWL_STYLE))
        << ",\"exstyle\":" << static_cast<unsigned long long>(GetWindowLongPtrW(w, GWL_EXSTYLE))
        << ",\"enabled\":" << (IsWindowEnabled(w) ? "true" : "false");
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    out << ",\"screen\":" << rectJson(screen);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    out << ",\"clientOrigin\":[" << origin.x << "," << origin.y << "]";
    // The menu bar of a window of another process cannot be asked for its
    // place; it lies right above the client area.
    out << ",\"menuHeight\":" << (GetMenu(w) != nullptr ? GetSystemMetrics(SM_CYMENU) : 0);
    // Under Wine: the X window that shows the main window (0 elsewhere).
    out << ",\"xwindow\":" << reinterpret_cast<std::uintptr_t>(GetPropW(w, L"__wine_x11_whole_window"));
    for (HWND child : children(w)) {
        const std::wstring cls = className(child);
        const LONG_PTR ex = GetWindowLongPtrW(child, GWL_EXSTYLE);
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
        const char* visible = IsWindowVisible(child) ? "true" : "false";
        if (cls == L"Static" || cls == L"STATIC" || cls == L"static") {
            if ((ex & WS_EX_LAYERED) != 0) {
                out << ",\"status\":" << json(windowText(child)) << ",\"statusVisible\":" << visible
                    << ",\"statusRect\":" << rectJson(r);
            } else {
                out << ",\"surfaceVisible\":" << visible << ",\"surfaceRect\":" << rectJson(r);
            }
        } else if (cls == L"Zorv.fps.overlay") {
            out << ",\"fps\":" << json(windowText(child)) << ",\"fpsVisible\":" << visible << ",\"fpsRect\":" << rectJson(r);
        }
    }
    out << "}";
    return out.str();
}

std::string lookBoxes() {
    std::ostringstream out;
    out << "{\"ok\":true,\"boxes\":[";
    bool first = true;
    for (HWND box : dialogs()) {
        if (!first) out << ",";
        first = false;
        std::wstring text;
        std::ostringstream buttons;
        bool firstButton = true;
        for (HWND child : children(box)) {
            const std::wstring cls = className(child);
            if (GetDlgCtrlID(child) == 0xFFFF && (cls == L"Static" || cls == L"STATIC")) text += windowText(child);
            if (cls == L"Button" && IsWindowVisible(child)) {
                if (!firstButton) buttons << ",";
                firstButton = false;
                buttons << "[" << GetDlgCtrlID(child) << "," << json(windowText(child)) << "]";
            }
        }
        out << "{\"handle\":" << reinterpret_cast<std::uintptr_t>(box) << ",\"caption\":" << json(captionOf(box))
            << ",\"text\":" << json(text) << ",\"buttons\":["
            << buttons.str() << "]}";
    }
    out << "]}";
    return out.str();
}

void commandPress(const std::string& prefix, int id) {
    const std::wstring want = wide(prefix);
    for (HWND box : dialogs()) {
        const std::wstring caption = captionOf(box);
        if (prefix != "*" && caption.compare(0, want.size(), want) != 0) continue;
        HWND button = GetDlgItem(box, id);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return reply("{\"ok\":true,\"caption\":" + json(caption) + "}");
    }
    reply("{\"ok\":false,\"error\":\"no such box\"}");
}

HWND dialogNamed(const std::string& prefix) {
    const std::wstring want = wide(prefix);
    for (HWND box : dialogs()) {
        if (captionOf(box).compare(0, want.size(), want) == 0) return box;
    }
    return nullptr;
}

// The control, or null with the answer that says why not in `error`.
HWND controlOf(const std::string& prefix, int id, std::string& error) {
    HWND box = dialogNamed(prefix);
    if (box == nullptr) {
        error = "{\"ok\":false,\"error\":\"no such dialog\"}";
        return nullptr;
    }
    HWND control = GetDlgItem(box, id);
    if (control == nullptr) error = "{\"ok\":false,\"error\":\"no such control\"}";
    return control;
}

bool isComboBox(HWND control) {
    const std::wstring cls = className(control);
    return cls == L"ComboBox" || cls == L"COMBOBOX";
}

std::string lookControl(const std::string& prefix, int id) {
    std::string error;
    HWND control = controlOf(prefix, id, error);
    if (control == nullptr) return error;
    return "{\"ok\":true,\"text\":" + json(windowText(control)) +
           ",\"enabled\":" + (IsWindowEnabled(control) ? "true" : "false") + "}";
}

void commandSetText(const std::string& prefix, int id, const std::string& text) {
    std::string error;
    HWND control = controlOf(prefix, id, error);
    if (control == nullptr) return reply(error);
    const std::wstring value = wide(text);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()), SMTO_ABORTIFHUNG, 2000, &result);
    reply(result ? "{\"ok\":true}" : "{\"ok\":false,\"error\":\"WM_SETTEXT failed\"}");
}

std::string lookRows(const std::string& prefix, int id, long long limit = -1) {
    std::string error;
    HWND control = controlOf(prefix, id, error);
    if (control == nullptr) return error;
    const bool combo = isComboBox(control);
    const auto ask = [control](UINT message, WPARAM wParam, LPARAM lParam) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(control, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &result);
        return static_cast<LRESULT>(result);
    };
    const LRESULT count = ask(combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    std::ostringstream out;
    out << "{\"ok\":true,";
    if (limit >= 0) out << "\"count\":" << count << ",";
    out << "\"selected\":" << ask(combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0) << ",\"rows\":[";
    const LRESULT shown = limit >= 0 && limit < count ? static_cast<LRESULT>(limit) : count;
    for (LRESULT i = 0; i < shown; ++i) {
        const LRESULT length = ask(combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring row(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
        ask(combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row.data()));
        row.resize(row.find(L'\0'));
        out << (i ? "," : "") << json(row);
    }
    out << "]}";
    return out.str();
}

void commandSelect(const std::string& prefix, int id, long long row) {
    std::string error;
    HWND control = controlOf(prefix, id, error);
    if (control == nullptr) return reply(error);
    const bool combo = isComboBox(control);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(row), 0, SMTO_ABORTIFHUNG,
                        2000, &result);
    const WORD code = combo ? CBN_SELCHANGE : LBN_SELCHANGE;
    PostMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    reply("{\"ok\":true}");
}

void commandOpenFile(const std::string& path) {
    for (HWND box : dialogs()) {
        // The file-name field: the combo box cmb13 (0x47C) with its edit, or
        // the edit edt1 (0x480) of older dialogs.
        HWND field = nullptr;
        if (HWND combo = GetDlgItem(box, 0x47C)) {
            field = FindWindowExW(combo, nullptr, L"Edit", nullptr);
            if (field == nullptr) field = combo;
        }
        if (field == nullptr) field = GetDlgItem(box, 0x480);
        if (field == nullptr) continue;
        const std::wstring name = wide(path);
        SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        return reply("{\"ok\":true,\"caption\":" + json(captionOf(box)) + "}");
    }
    reply("{\"ok\":false,\"error\":\"no file dialog\"}");
}

std::string lookMenu() {
    HWND w = mainWindow();
    HMENU menu = w != nullptr ? GetMenu(w) : nullptr;
    std::ostringstream out;
    out << "{\"ok\":" << (menu != nullptr ? "true" : "false") << ",\"items\":[";
    const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        out << (i ? "," : "") << json(text);
    }
    out << "]}";
    return out.str();
}

std::string lookWindows() {
    const DWORD pid = zorvProcess();
    std::ostringstream out;
    out << "{\"ok\":true,\"windows\":[";
    bool first = true;
    for (HWND w : topLevel()) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != pid) continue;
        RECT r{};
        GetWindowRect(w, &r);
        out << (first ? "" : ",") << "{\"class\":" << json(className(w)) << ",\"title\":" << json(captionOf(w))
            << ",\"visible\":" << (IsWindowVisible(w) ? "true" : "false") << ",\"rect\":" << rectJson(r) << "}";
        first = false;
    }
    out << "]}";
    return out.str();
}

// The texts of a list written A|B|...
std::vector<std::wstring> splitItems(const std::string& items) {
    std::vector<std::wstring> texts;
    std::size_t start = 0;
    while (start <= items.size()) {
        std::size_t end = items.find('|', start);
        if (end == std::string::npos) end = items.size();
        texts.push_back(wide(items.substr(start, end - start)));
        start = end + 1;
    }
    return texts;
}

// Zorv's font: Segoe UI at 14 pixels (or what the system puts in its place).
void commandTextWidths(const std::string& items) {
    HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    std::ostringstream out;
    out << "{\"ok\":true,\"menuHeight\":" << GetSystemMetrics(SM_CYMENU) << ",\"widths\":[";
    bool first = true;
    for (const std::wstring& text : splitItems(items)) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        out << (first ? "" : ",") << size.cx;
        first = false;
    }
    out << "]}";
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (font != nullptr) DeleteObject(font);
    reply(out.str());
}

// The `rows` rows right above the client area of a window (its menu bar),
// as the screen shows them: 32-bit pixels, row by row.
std::vector<std::uint32_t> captureMenuBand(HWND window, int rows, int& width, int& height) {
    POINT client{0, 0};
    ClientToScreen(window, &client);
    RECT clientRect{};
    GetClientRect(window, &clientRect);
    width = clientRect.right;
    height = rows;
    std::vector<std::uint32_t> pixels;
    if (width <= 0 || height <= 0) return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, client.x, client.y - height, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

LRESULT CALLBACK referenceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

void commandMenuCompare(const std::string& items) {
    HWND zorv = mainWindow();
    if (zorv == nullptr) return reply("{\"ok\":false,\"error\":\"no main window\"}");
    static bool registered = false;
    if (!registered) {
        WNDCLASSW cls{};
        cls.lpfnWndProc = referenceProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        cls.lpszClassName = L"ZorvProbe.reference";
        RegisterClassW(&cls);
        registered = true;
    }
    HMENU bar = CreateMenu();
    for (const std::wstring& text : splitItems(items)) {
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), text.c_str());
    }
    // The main window's frame, styles and title, of one moment.
    struct Look {
        RECT frame{};
        DWORD style = 0;
        DWORD exStyle = 0;
        std::wstring title;
        bool operator==(const Look& other) const {
            return EqualRect(&frame, &other.frame) && style == other.style && exStyle == other.exStyle &&
                   title == other.title;
        }
    };
    bool held = false;
    const Look look = readSteadily(
        [zorv] {
            Look now;
            GetWindowRect(zorv, &now.frame);
            now.style = static_cast<DWORD>(GetWindowLongPtrW(zorv, GWL_STYLE));
            now.exStyle = static_cast<DWORD>(GetWindowLongPtrW(zorv, GWL_EXSTYLE));
            now.title = captionOf(zorv);
            return now;
        },
        held);
    const RECT& frame = look.frame;
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    const int y = screen.bottom - (frame.bottom - frame.top) / 2;
    HWND reference = CreateWindowExW(look.exStyle, L"ZorvProbe.reference", look.title.c_str(),
                                     look.style & ~WS_VISIBLE, 0, y, frame.right - frame.left,
                                     frame.bottom - frame.top, nullptr, bar, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(reference, SW_SHOWNOACTIVATE);
    UpdateWindow(reference);
    DrawMenuBar(reference);
    // Only the menu bar is compared: the captions differ (Zorv's window is
    // the active one). The reference shows the same items at the same
    // width, so Zorv's bar takes as many rows, which only the reference's
    // own process can ask for.
    MENUBARINFO barInfo{};
    barInfo.cbSize = sizeof(barInfo);
    const int rows = GetMenuBarInfo(reference, OBJID_MENU, 0, &barInfo) ? barInfo.rcBar.bottom - barInfo.rcBar.top : 0;
    // The screen is looked at until the two bars are the same, or until
    // both have been drawn and stayed as they are for a second (a window
    // that has just appeared may not be drawn yet, and a loaded machine can
    // take its time over it).
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<std::uint32_t> expected;
    std::vector<std::uint32_t> actual;
    // A bar with its texts on it is never one flat colour.
    const auto drawn = [](const std::vector<std::uint32_t>& band) {
        return std::any_of(band.begin(), band.end(), [&](std::uint32_t p) { return p != band.front(); });
    };
    const auto same = [&] {
        if (w1 != w2 || h1 != h2 || expected.size() != actual.size()) return false;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if ((expected[i] & 0xFFFFFF) != (actual[i] & 0xFFFFFF)) return false;
        }
        return true;
    };
    const ULONGLONG start = GetTickCount64();
    ULONGLONG lastChange = start;
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        Sleep(50);
        std::vector<std::uint32_t> nextExpected = captureMenuBand(reference, rows, w1, h1);
        std::vector<std::uint32_t> nextActual = captureMenuBand(zorv, rows, w2, h2);
        const ULONGLONG now = GetTickCount64();
        if (nextExpected != expected || nextActual != actual) lastChange = now;
        expected = std::move(nextExpected);
        actual = std::move(nextActual);
        if (rows <= 0 || same()) break;
        if (drawn(expected) && drawn(actual) && now - lastChange >= 1000) break;
        if (now - start >= 15000) break;
    }
    DestroyWindow(reference);
    std::size_t differing = 0;
    if (w1 == w2 && h1 == h2) {
        for (std::size_t i = 0; i < expected.size(); ++i) differing += (expected[i] & 0xFFFFFF) != (actual[i] & 0xFFFFFF);
    }
    std::ostringstream out;
    out << "{\"ok\":" << (rows > 0 ? "true" : "false") << ",\"same\":"
        << ((rows > 0 && w1 == w2 && h1 == h2 && differing == 0) ? "true" : "false")
        << ",\"differing\":" << differing << ",\"size\":[" << w1 << "," << h1 << "," << w2 << "," << h2 << "]}";
    reply(out.str());
}

HWND boxWithCaption(const std::string& prefix) {
    const std::wstring want = wide(prefix);
    for (HWND box : dialogs()) {
        const std::wstring caption = captionOf(box);
        if (prefix == "*" || caption.compare(0, want.size(), want) == 0) return box;
    }
    return nullptr;
}

std::string lookControls(const std::string& prefix) {
    HWND box = boxWithCaption(prefix);
    if (box == nullptr) return "{\"ok\":false,\"error\":\"no such box\"}";
    std::ostringstream out;
    out << "{\"ok\":true,\"caption\":" << json(captionOf(box)) << ",\"controls\":[";
    bool first = true;
    for (HWND child : children(box)) {
        if (GetParent(child) != box) continue;
        RECT r{};
        GetWindowRect(child, &r);
        out << (first ? "" : ",") << "{\"id\":" << GetDlgCtrlID(child) << ",\"class\":" << json(className(child))
            << ",\"text\":" << json(windowText(child)) << ",\"visible\":" << (IsWindowVisible(child) ? "true" : "false")
            << ",\"rect\":" << rectJson(r) << "}";
        first = false;
    }
    out << "]}";
    return out.str();
}

// The room a label needs beyond its text: a push button's frame and the
// inset of its text, a group box's line either side of its title.
constexpr int kButtonTextInset = 6;
constexpr int kGroupTitleInset = 16;

// A control that other controls sit in by design: a group box, or a text
// control without text (a frame or a picture).
bool isContainer(HWND control) {
    const std::wstring cls = className(control);
    const LONG style = static_cast<LONG>(GetWindowLongPtrW(control, GWL_STYLE));
    if (lstrcmpiW(cls.c_str(), L"Button") == 0) return (style & BS_TYPEMASK) == BS_GROUPBOX;
    return lstrcmpiW(cls.c_str(), L"Static") == 0 && windowText(control).empty();
}

bool contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Whether a control's text needs more room than the control has; `need`
// and `have` get the sizes compared.
bool textIsCut(HWND child, HDC dc, RECT& need, RECT& have) {
    const std::wstring text = windowText(child);
    if (text.empty()) return false;
    const std::wstring cls = className(child);
    const LONG style = static_cast<LONG>(GetWindowLongPtrW(child, GWL_STYLE));
    GetClientRect(child, &have);
    need = RECT{0, 0, have.right, 0};
    if (lstrcmpiW(cls.c_str(), L"Button") == 0) {
        const LONG kind = style & BS_TYPEMASK;
        if ((kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) && (style & BS_MULTILINE) != 0) {
            // Wrapped at the words, as the button draws it.
            need.right = have.right - kButtonTextInset;
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_CALCRECT | DT_WORDBREAK);
            need.right += kButtonTextInset;
            return need.right > have.right || need.bottom > have.bottom;
        }
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        need.right = size.cx + (kind == BS_GROUPBOX ? kGroupTitleInset : kButtonTextInset);
        need.bottom = size.cy;
        if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_GROUPBOX) {
            return need.right > have.right || (kind != BS_GROUPBOX && need.bottom > have.bottom);
        }
        return false;
    }
    if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
        const LONG kind = style & SS_TYPEMASK;
        const bool wraps = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
        if ((wraps || kind == SS_LEFTNOWORDWRAP || kind == SS_SIMPLE) && (style & SS_ELLIPSISMASK) == 0) {
            UINT format = DT_CALCRECT | DT_EXPANDTABS | ((style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0U);
            format |= wraps ? DT_WORDBREAK : DT_SINGLELINE;
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, format);
            return need.right > have.right || need.bottom > have.bottom;
        }
    }
    return false;
}

// How a "Static" control draws its text (the format of DrawTextW), or 0 for
// one that draws no text of its own or draws it in a way not followed here.
UINT staticTextFormat(HWND control) {
    if (lstrcmpiW(className(control).c_str(), L"Static") != 0 || windowText(control).empty()) return 0;
    const LONG style = static_cast<LONG>(GetWindowLongPtrW(control, GWL_STYLE));
    if ((style & (SS_CENTERIMAGE | SS_ELLIPSISMASK)) != 0) return 0;
    UINT format = 0;
    switch (style & SS_TYPEMASK) {
        case SS_LEFT: format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK; break;
        case SS_CENTER: format = DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK; break;
        case SS_RIGHT: format = DT_RIGHT | DT_EXPANDTABS | DT_WORDBREAK; break;
        case SS_LEFTNOWORDWRAP: format = DT_LEFT | DT_EXPANDTABS; break;
        case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
        default: return 0;
    }
    return (style & SS_NOPREFIX) != 0 ? format | DT_NOPREFIX : format;
}

// Whether a control shares its row with another shown control beside it
// (their rows overlap, their columns do not): a label or a value of a row,
// which reads on one line.
bool besideAnother(HWND control, const std::vector<HWND>& shown) {
    RECT a{};
    GetWindowRect(control, &a);
    for (HWND other : shown) {
        RECT b{};
        if (other == control || GetWindowRect(other, &b) == FALSE) continue;
        if (a.top < b.bottom && b.top < a.bottom && (a.right <= b.left || b.right <= a.left)) return true;
    }
    return false;
}

// Whether a text control's text, on one line in the font selected into
// `dc`, is wider than the control (so that it wraps or is cut); `need` and
// `have` get the widths compared.
bool textLeavesItsLine(HWND control, HDC dc, long& need, long& have) {
    const UINT format = staticTextFormat(control);
    if (format == 0) return false;
    const std::wstring text = windowText(control);
    RECT client{};
    GetClientRect(control, &client);
    RECT line{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &line,
              DT_CALCRECT | DT_SINGLELINE | (format & (DT_EXPANDTABS | DT_NOPREFIX)));
    need = line.right - line.left;
    have = client.right - client.left;
    return need > have;
}

// A 32-bit top-down bitmap of w x h pixels in a memory device context,
// released at its end.
class PixelCanvas {
public:
    PixelCanvas(int w, int h) : width_(w) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        ReleaseDC(nullptr, screen);
        if (dc_ != nullptr && bitmap_ != nullptr) previous_ = SelectObject(dc_, bitmap_);
    }
    ~PixelCanvas() {
        if (previous_ != nullptr) SelectObject(dc_, previous_);
        if (bitmap_ != nullptr) DeleteObject(bitmap_);
        if (dc_ != nullptr) DeleteDC(dc_);
    }
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;
    bool ok() const { return previous_ != nullptr && bits_ != nullptr; }
    HDC dc() const { return dc_; }
    // The pixel at (x, y) as 0xRRGGBB, once the drawing is done (GdiFlush).
    std::uint32_t at(int x, int y) const {
        return static_cast<const std::uint32_t*>(bits_)[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF;
    }

private:
    int width_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    void* bits_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// Whether a text control's text, drawn as the control draws it (`format`)
// in the font selected into `measure`, puts any ink in `area` (screen
// coordinates). What cannot be drawn counts as ink.
bool textInkIn(HWND control, UINT format, HDC measure, const RECT& area) {
    RECT client{};
    GetClientRect(control, &client);
    POINT origin{0, 0};
    ClientToScreen(control, &origin);
    RECT local = area;
    OffsetRect(&local, -origin.x, -origin.y);
    if (IntersectRect(&local, &local, &client) == FALSE) return false;
    PixelCanvas canvas(client.right, client.bottom);
    if (!canvas.ok()) return true;
    const HGDIOBJ font = SelectObject(canvas.dc(), GetCurrentObject(measure, OBJ_FONT));
    PatBlt(canvas.dc(), 0, 0, client.right, client.bottom, WHITENESS);
    SetTextColor(canvas.dc(), RGB(0, 0, 0));
    SetBkMode(canvas.dc(), TRANSPARENT);
    const std::wstring text = windowText(control);
    DrawTextW(canvas.dc(), text.c_str(), static_cast<int>(text.size()), &client, format);
    GdiFlush();
    SelectObject(canvas.dc(), font);
    for (int y = local.top; y < local.bottom; ++y) {
        for (int x = local.left; x < local.right; ++x) {
            if (canvas.at(x, y) != 0xFFFFFF) return true;
        }
    }
    return false;
}

// Two text controls that share one row or column of pixels and draw none of
// their text there: boxes that meet in dialog units, rounded to pixels
// apart.
bool touchThroughRounding(HWND a, HWND b, HDC measure, const RECT& common) {
    if (common.right - common.left > 1 && common.bottom - common.top > 1) return false;
    const UINT formatA = staticTextFormat(a);
    const UINT formatB = staticTextFormat(b);
    return formatA != 0 && formatB != 0 && !textInkIn(a, formatA, measure, common) &&
           !textInkIn(b, formatB, measure, common);
}

std::string lookCutLabels(const std::string& prefix) {
    HWND box = boxWithCaption(prefix);
    if (box == nullptr) return "{\"ok\":false,\"error\":\"no such box\"}";
    HDC dc = GetDC(box);
    // Zorv's dialogs ask for Segoe UI at 9 points; the system's substitute,
    // if any, is what both the dialog and this measure get.
    HFONT font = CreateFontW(-MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    std::vector<HWND> shown;
    for (HWND child : children(box)) {
        if (GetParent(child) == box && IsWindowVisible(child)) shown.push_back(child);
    }
    std::ostringstream cut;
    for (HWND child : shown) {
        RECT need{};
        RECT have{};
        if (!textIsCut(child, dc, need, have)) continue;
        cut << (cut.tellp() > 0 ? "," : "") << "{\"id\":" << GetDlgCtrlID(child)
            << ",\"text\":" << json(windowText(child)) << ",\"need\":[" << need.right << "," << need.bottom
            << "],\"have\":[" << have.right << "," << have.bottom << "]}";
    }
    // The labels and values of rows that do not fit on their line.
    std::ostringstream wrapped;
    for (HWND child : shown) {
        long need = 0;
        long have = 0;
        if (!besideAnother(child, shown) || !textLeavesItsLine(child, dc, need, have)) continue;
        wrapped << (wrapped.tellp() > 0 ? "," : "") << "{\"id\":" << GetDlgCtrlID(child)
                << ",\"text\":" << json(windowText(child)) << ",\"need\":" << need << ",\"have\":" << have << "}";
    }
    // Every two controls that cover each other (but a control inside its
    // group box or picture), and every control that reaches out of the
    // dialog's client area.
    std::ostringstream overlaps;
    std::ostringstream touching;
    std::ostringstream outside;
    RECT client{};
    GetClientRect(box, &client);
    MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&client), 2);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        RECT a{};
        GetWindowRect(shown[i], &a);
        if (!contains(client, a)) {
            outside << (outside.tellp() > 0 ? "," : "") << "{\"id\":" << GetDlgCtrlID(shown[i])
                    << ",\"text\":" << json(windowText(shown[i])) << ",\"rect\":" << rectJson(a) << "}";
        }
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            RECT b{};
            GetWindowRect(shown[j], &b);
            RECT common{};
            if (IntersectRect(&common, &a, &b) == FALSE) continue;
            if ((isContainer(shown[i]) && contains(a, b)) || (isContainer(shown[j]) && contains(b, a))) continue;
            std::ostringstream& list = touchThroughRounding(shown[i], shown[j], dc, common) ? touching : overlaps;
            list << (list.tellp() > 0 ? "," : "") << "{\"ids\":[" << GetDlgCtrlID(shown[i]) << ","
                 << GetDlgCtrlID(shown[j]) << "],\"texts\":[" << json(windowText(shown[i])) << ","
                 << json(windowText(shown[j])) << "],\"size\":[" << common.right - common.left << ","
                 << common.bottom - common.top << "]}";
        }
    }
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    if (font != nullptr) DeleteObject(font);
    return "{\"ok\":true,\"caption\":" + json(captionOf(box)) + ",\"cut\":[" + cut.str() + "],\"overlaps\":[" +
           overlaps.str() + "],\"touching\":[" + touching.str() + "],\"outside\":[" + outside.str() +
           "],\"wrapped\":[" + wrapped.str() + "]}";
}

// The input dialog's controller picture, as it draws it at w x h.
void commandControllerPicture(const std::string& args) {
    std::istringstream in(args);
    std::string w, h, list;
    in >> w >> h >> list;
    const int width = static_cast<int>(number(w));
    const int height = static_cast<int>(number(h));
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        return reply("{\"ok\":false,\"error\":\"bad size\"}");
    }
    std::vector<RECT> rects;
    std::istringstream parts(list);
    std::string part;
    while (std::getline(parts, part, ';')) {
        RECT r{};
        long x = 0, y = 0, rw = 0, rh = 0;
        if (std::sscanf(part.c_str(), "%ld,%ld,%ld,%ld", &x, &y, &rw, &rh) != 4 || x < 0 || y < 0 || rw < 0 ||
            rh < 0 || x + rw > width || y + rh > height) {
            return reply("{\"ok\":false,\"error\":\"bad rectangle\"}");
        }
        SetRect(&r, x, y, x + rw, y + rh);
        rects.push_back(r);
    }
    HMODULE module = LoadLibraryExW(targetPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HBITMAP picture = module == nullptr ? nullptr
                                        : static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(104), IMAGE_BITMAP,
                                                                          0, 0, LR_CREATEDIBSECTION));
    BITMAP info{};
    PixelCanvas canvas(width, height);
    HDC source = CreateCompatibleDC(canvas.dc());
    const bool drawn = picture != nullptr && GetObjectW(picture, sizeof info, &info) != 0 && canvas.ok() &&
                       source != nullptr;
    if (drawn) {
        const HGDIOBJ previous = SelectObject(source, picture);
        SetStretchBltMode(canvas.dc(), HALFTONE);
        SetBrushOrgEx(canvas.dc(), 0, 0, nullptr);
        StretchBlt(canvas.dc(), 0, 0, width, height, source, 0, 0, info.bmWidth,
                   info.bmHeight < 0 ? -info.bmHeight : info.bmHeight, SRCCOPY);
        GdiFlush();
        SelectObject(source, previous);
    }
    if (source != nullptr) DeleteDC(source);
    if (picture != nullptr) DeleteObject(picture);
    if (module != nullptr) FreeLibrary(module);
    if (!drawn) return reply("{\"ok\":false,\"error\":\"no picture\"}");
    std::string out = "{\"ok\":true,\"pixels\":[";
    char hex[8];
    for (std::size_t n = 0; n < rects.size(); ++n) {
        out += n == 0 ? "\"" : ",\"";
        for (int y = rects[n].top; y < rects[n].bottom; ++y) {
            for (int x = rects[n].left; x < rects[n].right; ++x) {
                std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(canvas.at(x, y)));
                out += hex;
            }
        }
        out += "\"";
    }
    reply(out + "]}");
}

void commandFocus(const std::string& prefix) {
    HWND target = prefix == "main" ? mainWindow() : boxWithCaption(prefix);
    if (target == nullptr) return reply("{\"ok\":false,\"error\":\"no such window\"}");
    const BOOL done = SetForegroundWindow(target);
    reply(steady([&] {
        RECT r{};
        GetWindowRect(target, &r);
        return std::string("{\"ok\":") + (done ? "true" : "false") + ",\"rect\":" + rectJson(r) + ",\"xwindow\":" +
               std::to_string(reinterpret_cast<std::uintptr_t>(GetPropW(target, L"__wine_x11_whole_window"))) + "}";
    }));
}

std::string lookOthers() {
    int others = 0;
    for (HWND w : zorvMainWindows()) others += isTargetProcess(processOf(w)) ? 0 : 1;
    return "{\"ok\":true,\"others\":" + std::to_string(others) + "}";
}

bool waitFor(bool wantMain, long long ms) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (;;) {
        const bool exists = mainWindow() != nullptr;
        if (exists == wantMain) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
}

}  // namespace

int main() {
    // The path as the wide command line has it (any characters).
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        std::cerr << "usage: ZorvProbe ZORV-EXE\n";
        return 2;
    }
    targetExe = identityOf(argv[1]);
    targetPath = argv[1];
    if (!targetExe.valid) {
        std::cerr << "ZorvProbe: cannot open " << utf8(argv[1]) << "\n";
        return 2;
    }
    LocalFree(argv);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "quit") break;
        if (command == "wait-main" || command == "gone") {
            std::string ms;
            in >> ms;
            const bool ok = waitFor(command == "wait-main", number(ms));
            reply(ok ? "{\"ok\":true}" : "{\"ok\":false,\"error\":\"timeout\"}");
        } else if (command == "state") {
            reply(steady(lookState));
        } else if (command == "boxes") {
            reply(steady(lookBoxes));
        } else if (command == "press") {
            std::string id;
            std::string prefix;
            in >> id;
            std::getline(in, prefix);
            if (!prefix.empty() && prefix.front() == ' ') prefix.erase(0, 1);
            commandPress(prefix, static_cast<int>(number(id)));
        } else if (command == "post" || command == "send") {
            std::string m, wp, lp;
            in >> m >> wp >> lp;
            HWND w = mainWindow();
            if (w == nullptr) {
                reply("{\"ok\":false,\"error\":\"no main window\"}");
                continue;
            }
            const auto msg = static_cast<UINT>(number(m));
            const auto wParam = static_cast<WPARAM>(number(wp));
            const auto lParam = static_cast<LPARAM>(number(lp));
            if (command == "post") {
                reply(PostMessageW(w, msg, wParam, lParam) ? "{\"ok\":true}" : "{\"ok\":false}");
            } else {
                DWORD_PTR result = 0;
                const LRESULT sent = SendMessageTimeoutW(w, msg, wParam, lParam, SMTO_NORMAL, 20000, &result);
                reply(std::string("{\"ok\":") + (sent ? "true" : "false") + ",\"result\":" + std::to_string(result) + "}");
            }
        } else if (command == "open-file") {
            std::string path;
            std::getline(in, path);
            if (!path.empty() && path.front() == ' ') path.erase(0, 1);
            commandOpenFile(path);
        } else if (command == "menu-compare") {
            std::string items;
            std::getline(in, items);
            if (!items.empty() && items.front() == ' ') items.erase(0, 1);
            commandMenuCompare(items);
        } else if (command == "text-widths") {
            std::string items;
            std::getline(in, items);
            if (!items.empty() && items.front() == ' ') items.erase(0, 1);
            commandTextWidths(items);
        } else if (command == "menu") {
            reply(steady(lookMenu));
        } else if (command == "windows") {
            reply(steady(lookWindows));
        } else if (command == "others") {
            reply(steady(lookOthers));
        } else if (command == "controller-picture") {
            std::string args;
            std::getline(in, args);
            commandControllerPicture(args);
        } else if (command == "controls" || command == "focus" || command == "cut-labels") {
            std::string prefix;
            std::getline(in, prefix);
            if (!prefix.empty() && prefix.front() == ' ') prefix.erase(0, 1);
            if (command == "controls") {
                reply(steady([&] { return lookControls(prefix); }));
            } else if (command == "cut-labels") {
                reply(steady([&] { return lookCutLabels(prefix); }));
            } else {
                commandFocus(prefix);
            }
        } else if (command == "control" || command == "rows") {
            std::string id, prefix;
            in >> id;
            std::getline(in, prefix);
            if (!prefix.empty() && prefix.front() == ' ') prefix.erase(0, 1);
            const int control = static_cast<int>(number(id));
            if (command == "control") {
                reply(steady([&] { return lookControl(prefix, control); }));
            } else {
                reply(steady([&] { return lookRows(prefix, control); }));
            }
        } else if (command == "set-text") {
            std::string id, rest;
            in >> id;
            std::getline(in, rest);
            if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
            const std::size_t tab = rest.find('\t');
            if (tab == std::string::npos) {
                reply("{\"ok\":false,\"error\":\"no tab before the text\"}");
                continue;
            }
            commandSetText(rest.substr(0, tab), static_cast<int>(number(id)), rest.substr(tab + 1));
        } else if (command == "select" || command == "first-rows") {
            std::string id, row, prefix;
            in >> id >> row;
            std::getline(in, prefix);
            if (!prefix.empty() && prefix.front() == ' ') prefix.erase(0, 1);
            if (command == "select") {
                commandSelect(prefix, static_cast<int>(number(id)), number(row));
            } else {
                const int control = static_cast<int>(number(id));
                const long long limit = number(row);
                reply(steady([&] { return lookRows(prefix, control, limit); }));
            }
        } else {
            reply("{\"ok\":false,\"error\":\"unknown command\"}");
        }
    }
    return 0;
}
