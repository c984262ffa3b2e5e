// Works the installer's window as the clerk would, for tests/windows/run:
//   installerpage button    prints the caption of its default button (Next, Accept, Install, Finish)
//   installerpage press     presses that button
//   installerpage licence   prints the licence the page shows
// Ends with 1 when no installer window is open.
#include <cstdio>
#include <string>
#include <windows.h>

namespace {
HWND installer = nullptr;

BOOL CALLBACK findInstaller(HWND window, LPARAM)
{
    wchar_t name[64];
    GetClassNameW(window, name, 64);
    // The installer's frame: a dialog with a title and the default button.
    if (std::wstring(name) == L"#32770" && GetWindowTextLengthW(window) > 0 && GetDlgItem(window, IDOK)) {
        installer = window;
        return FALSE;
    }
    return TRUE;
}

void print(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    std::printf("%s\n", bytes.c_str());
}

// A rich text field gives its text to another process only through the clipboard.
BOOL CALLBACK printLicence(HWND window, LPARAM)
{
    wchar_t name[64];
    GetClassNameW(window, name, 64);
    if (std::wstring(name).rfind(L"RichEdit", 0) != 0)
        return TRUE;
    SendMessageW(window, EM_SETSEL, 0, -1);
    SendMessageW(window, WM_COPY, 0, 0);
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            print(static_cast<const wchar_t*>(GlobalLock(data)));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    return FALSE;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    EnumWindows(findInstaller, 0);
    if (!installer)
        return 1;
    const HWND button = GetDlgItem(installer, IDOK);
    if (command == "button") {
        wchar_t text[128];
        GetWindowTextW(button, text, 128);
        print(IsWindowEnabled(button) ? text : L"");
    } else if (command == "press") {
        SendMessageW(installer, WM_COMMAND, IDOK, 0);
    } else if (command == "licence") {
        EnumChildWindows(installer, printLicence, 0);
    } else {
        return 2;
    }
    return 0;
}
