// Replacing a file's content as Windows does it safely: the new content is
// written to a file of its own in the same folder and flushed to the disk,
// and only then takes the name. ReplaceFileW keeps what belongs to the file
// (its security settings, attributes, creation time and short name); a name
// that is new is given with MoveFileExW. Until then the old file is whole.
#include "filereplace.h"
#include "windowserror.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <windows.h>

namespace platform {

namespace {
std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Windows keeps these names for its devices whatever the extension and
// trailing spaces ("con.txt" is the console, "LPT1 .txt" the printer port):
// opening one reaches the device, and no file of that name can be made.
bool isDeviceName(const QString& fileName)
{
    QStringView base = QStringView(fileName).left(fileName.indexOf(QLatin1Char('.')));
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (base.compare(QLatin1String(device), Qt::CaseInsensitive) == 0)
            return true;
    }
    return base.size() == 4
        && (base.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)
            || base.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive))
        && base[3] >= QLatin1Char('1') && base[3] <= QLatin1Char('9');
}

// A failure with Windows' own words, and for the common ones the number the
// save window tells in the clerk's words: no disk in the drive (or no such
// drive), a folder of the path missing, the file held by another program.
ReplaceResult failed(DWORD error, const std::wstring& file)
{
    ReplaceResult result{ReplaceResult::Outcome::Failed, windowsErrorText(error)};
    switch (error) {
    case ERROR_NOT_READY:
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST:
        result.error = ENODEV;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: {
        // A drive that is not there says only that the path is not found.
        const std::wstring root = file.substr(0, 3);
        const bool noDrive =
            root.size() == 3 && root[1] == L':' && GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES;
        result.error = noDrive ? ENODEV : ENOENT;
        break;
    }
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        result.error = EBUSY;
        break;
    default:
        break;
    }
    return result;
}

class Handle {
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    bool close()
    {
        if (!valid())
            return true;
        const bool closed = CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};
} // namespace

ReplaceResult replaceFile(const QString& path, const QByteArray& bytes)
{
    using Outcome = ReplaceResult::Outcome;
    // The system would end the name at a NUL and save to another file.
    if (path.contains(QChar(u'\0')))
        return {Outcome::BadName, {}};
    if (isDeviceName(QFileInfo(path).fileName()))
        return {Outcome::NotAFile, {}};
    const std::wstring target = native(QFileInfo(path).absoluteFilePath());

    // What is there now: nothing, a file, or something that is no file (a
    // folder, a device such as CON or LPT1); a link is followed to its file.
    bool exists = false;
    std::wstring file = target;
    {
        Handle current(CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (current.valid()) {
            BY_HANDLE_FILE_INFORMATION information;
            if (GetFileType(current.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(current.get(), &information)
                || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                return {Outcome::NotAFile, {}};
            exists = true;
            if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                wchar_t final[MAX_PATH * 4];
                const DWORD length = GetFinalPathNameByHandleW(current.get(), final, DWORD(std::size(final)),
                                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
                if (length == 0 || length >= std::size(final))
                    return failed(GetLastError(), file);
                file.assign(final, length);
            }
        } else {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND)
                return failed(error, file);
        }
    }

    // A file another program holds open without sharing it, or one that may
    // not be written, is told before anything is written beside it: a
    // replace that fails on it may leave a file of its own behind.
    if (exists) {
        const Handle writable(CreateFileW(file.c_str(), GENERIC_WRITE | DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!writable.valid())
            return failed(GetLastError(), file);
    }

    // The new content under a name of its own in the same folder.
    const QString folder = QFileInfo(QString::fromStdWString(file)).absolutePath();
    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int tries = 0; created == INVALID_HANDLE_VALUE; ++tries) {
        temporary = native(QDir(folder).filePath(
            QStringLiteral(".cennik-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || tries == 10))
            return failed(GetLastError(), file);
    }
    Handle handle(created);
    const auto fail = [&](DWORD error) {
        handle.close();
        DeleteFileW(temporary.c_str());
        return failed(error, file);
    };
    DWORD written = 0;
    if (!WriteFile(handle.get(), bytes.constData(), DWORD(bytes.size()), &written, nullptr)
        || written != DWORD(bytes.size()))
        return fail(GetLastError());
    // A full disk can show only here; the old file is still whole.
    if (!FlushFileBuffers(handle.get()))
        return fail(GetLastError());
    if (!handle.close())
        return fail(GetLastError());

    if (exists) {
        if (!ReplaceFileW(file.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return fail(GetLastError());
    } else {
        // Should a file of that name appear meanwhile, ours is the newer.
        if (!MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return fail(GetLastError());
    }
    return {Outcome::Written, {}};
}

} // namespace platform
