// Works the installer's window as the clerk would, for tests/windows/run:
//   installerpage await CAPTION SECONDS   waits until the page whose default button
//                                         (Next, Accept, Install, Finish) reads CAPTION
//                                         can be pressed; ends with 1, saying what the
//                                         button reads, if it has not after SECONDS
//   installerpage press                   presses that button
//   installerpage licence                 prints the licence the page shows
// Ends with 1 when no installer window is open.
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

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

HWND findInstallerWindow()
{
    installer = nullptr;
    EnumWindows(findInstaller, 0);
    return installer;
}

// The default button's caption while it can be pressed, else nothing.
std::wstring buttonCaption()
{
    if (!findInstallerWindow())
        return {};
    const HWND button = GetDlgItem(installer, IDOK);
    wchar_t text[128];
    if (!IsWindowEnabled(button) || !GetWindowTextW(button, text, 128))
        return {};
    return text;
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
    if (wcsncmp(name, L"RichEdit", 8) != 0)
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

int main()
{
    // The captions in the installer's language, whatever the code page.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"await" && argc > 3) {
        // Looked for in this one process, a few times a second: quick when
        // the page comes, however long starting a program takes here.
        const std::wstring wanted = argv[2];
        const ULONGLONG until = GetTickCount64() + ULONGLONG(_wtoi(argv[3])) * 1000;
        while (buttonCaption() != wanted) {
            if (GetTickCount64() >= until) {
                print(buttonCaption());
                return 1;
            }
            Sleep(100);
        }
        return 0;
    }
    if (!findInstallerWindow())
        return 1;
    if (command == L"press") {
        SendMessageW(installer, WM_COMMAND, IDOK, 0);
    } else if (command == L"licence") {
        EnumChildWindows(installer, printLicence, 0);
    } else {
        return 2;
    }
    return 0;
}
