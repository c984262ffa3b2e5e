// Saving on Windows: drive letters are the drives, a file is replaced as
// Windows does it, and a failure is told with Windows' own words while the
// window stays with what was typed.
#include "files.h"
#include "output/form3.h"
#include "savedfile.h"
#include "visit.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace {
QString windowsText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString words = QString::fromWCharArray(text, int(length)).trimmed();
    LocalFree(text);
    return words;
}

// What Windows itself says when that file is opened for writing (the test
// fails should it open).
QString windowsRefusal(const QString& path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return {};
    }
    return windowsText(error);
}

// A drive letter of the save window's list that this machine does not have.
QString missingDrive()
{
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter >= 'D'; --letter) {
        if (!(drives & (1u << (letter - 'A'))))
            return QString(QLatin1Char(letter)) + u':';
    }
    return {};
}

using visit::Visit;
} // namespace

class TestForm3Windows : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    // The folder as the clerk types it: its drive, and the rest in Windows' form.
    QString drive() const { return m_folder.path().left(2); }
    QString rest(const QString& name) const { return QDir::toNativeSeparators(m_folder.path().mid(2)) + u'\\' + name; }
    QString file(const QString& name) const { return m_folder.filePath(name + u".txt"_s); }

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(m_folder.path().at(1) == u':');
    }
    void cleanup()
    {
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
    }

    // The second save failed where a rename does not replace a file.
    void savingAgainReplacesTheFileAndLeavesNothingElse()
    {
        Visit visit(visit::english);
        visit.saveAs(drive(), rest(u"kosztorys"_s));
        QVERIFY(fileBytes(file(u"kosztorys"_s)).contains(savedTotal(platform::Language::English, u"600"_s)));
        visit::total(visit.main, {u"dach"_s});
        visit.saveAs(drive(), rest(u"kosztorys"_s));
        visit.saveAs(drive(), rest(u"kosztorys"_s));

        QCOMPARE(visit.desktop.warned, QStringList{});
        const QByteArray bytes = fileBytes(file(u"kosztorys"_s));
        QVERIFY2(bytes.contains(savedTotal(platform::Language::English, u"300"_s)), bytes.constData());
        QVERIFY(bytes.endsWith(".\r\n"));
        QCOMPARE(bytes.count("\r\n"), 7);
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{u"kosztorys.txt"_s});
        QVERIFY(!visit.forms.form3().isVisible());
    }

    void driveLettersAreTakenAsTheyAre_data()
    {
        QTest::addColumn<bool>("smallLetter");
        QTest::addColumn<bool>("forwardSlashes");
        QTest::addColumn<bool>("noLeadingSlash");
        QTest::newRow("C: and backslashes") << false << false << false;
        QTest::newRow("c: small") << true << false << false;
        QTest::newRow("forward slashes") << false << true << false;
        // The drive's root, not the folder the program was started in.
        QTest::newRow("C: and no leading backslash") << false << false << true;
        QTest::newRow("C: and no leading slash") << false << true << true;
    }
    void driveLettersAreTakenAsTheyAre()
    {
        QFETCH(bool, smallLetter);
        QFETCH(bool, forwardSlashes);
        QFETCH(bool, noLeadingSlash);
        QVERIFY(QDir(m_folder.path()).mkdir(u"oferty"_s));
        // Started in a folder of that drive, as from the Start menu in its own.
        QVERIFY(QDir(m_folder.path()).mkdir(u"program"_s));
        const QString started = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_folder.filePath(u"program"_s)));
        const auto back = qScopeGuard([&] { QDir::setCurrent(started); });
        QString typedDrive = smallLetter ? drive().toLower() : drive();
        QString typedRest = rest(u"oferty\\maj"_s);
        if (noLeadingSlash)
            typedRest.remove(0, 1);
        if (forwardSlashes)
            typedRest.replace(u'\\', u'/');

        Visit visit(visit::polish);
        visit.saveAs(typedDrive, typedRest);
        QCOMPARE(visit.desktop.warned, QStringList{});
        QVERIFY(fileBytes(m_folder.filePath(u"oferty/maj.txt"_s)).startsWith("Elektroniczny cennik"));
    }

    // The common failures (no disk in the drive, no such folder, the file
    // held by another program) in the program's words in the language
    // chosen; any other in Windows' own words for that very failure.
    void failuresAreToldInWindowsWordsAndLoseNothing_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name"); // in the temporary folder; "missing drive" has its own
        QTest::addColumn<QByteArray>("flag");
        QTest::addColumn<QString>("reason"); // empty: Windows' own words
        QTest::newRow("missing drive") << QString() << QByteArray(visit::german)
            << u"in diesem Laufwerk ist kein Datenträger, oder es gibt das Laufwerk nicht; bitte einen einlegen oder "
               "ein anderes Laufwerk wählen."_s;
        QTest::newRow("missing drive, in Polish") << QString() << QByteArray(visit::polish)
            << u"w tym napędzie nie ma nośnika albo nie ma takiego dysku; włóż nośnik albo wybierz inny dysk."_s;
        QTest::newRow("missing folder") << u"brak\\kosztorys"_s << QByteArray(visit::german)
            << u"diesen Ordner gibt es nicht; bitte Laufwerk und Pfad prüfen."_s;
        QTest::newRow("read-only file") << u"tylko"_s << QByteArray(visit::german) << QString();
        QTest::newRow("file open in another program") << u"otwarty"_s << QByteArray(visit::german)
            << u"die Datei wird von einem anderen Programm benutzt; bitte es schließen und noch einmal versuchen."_s;
        QTest::newRow("file open in another program, in English") << u"otwarty"_s << QByteArray(visit::english)
            << u"the file is in use by another program; close it and try again."_s;
        // clang-format on
    }
    void failuresAreToldInWindowsWordsAndLoseNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, flag);
        QFETCH(QString, reason);
        QString typedDrive = drive();
        QString typedRest = rest(name);
        if (name.isEmpty()) {
            typedDrive = missingDrive();
            if (typedDrive.isEmpty())
                QSKIP("every drive from D: to Q: is there");
            typedRest = u"\\kosztorys"_s;
        }
        const QString path = typedDrive + typedRest + u".txt"_s;
        const std::wstring native = QDir::toNativeSeparators(file(name)).toStdWString();
        const QByteArray old = "the old quote";
        const bool existing = name == u"tylko"_s || name == u"otwarty"_s;
        if (existing)
            QVERIFY(writeBytes(file(name), old));
        if (name == u"tylko"_s)
            QVERIFY(SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_READONLY));
        // Held open, and shared with no one, as an office program holds its document.
        HANDLE held = INVALID_HANDLE_VALUE;
        if (name == u"otwarty"_s) {
            held = CreateFileW(native.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            QVERIFY(held != INVALID_HANDLE_VALUE);
        }
        const auto release = qScopeGuard([&] {
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
            SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL);
        });
        const QString refusal = windowsRefusal(path);
        if (refusal.isEmpty())
            QSKIP("this user may write there all the same (Wine run by root ignores read-only files)");

        Visit visit(flag.constData());
        visit.saveAs(typedDrive, typedRest);

        const QString words = reason.isEmpty() ? refusal : reason;
        const QString message = flag == visit::polish ? u"Nie udało się zapisać pliku %1:\n%2"_s
            : flag == visit::english                  ? u"The file %1 could not be saved:\n%2"_s
                                                      : u"Die Datei %1 konnte nicht gespeichert werden:\n%2"_s;
        QCOMPARE(visit.desktop.warned, QStringList{message.arg(path, words)});
        QVERIFY(visit.forms.form3().isVisible());
        QCOMPARE(visit.forms.form3().controls().txtdysk->text(), typedRest);
        if (held != INVALID_HANDLE_VALUE) {
            CloseHandle(held);
            held = INVALID_HANDLE_VALUE;
        }
        if (existing)
            QCOMPARE(fileBytes(file(name)), old);
        // Nothing half-written is left beside it.
        SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL);
        const QStringList left = QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QVERIFY2(left == (existing ? QStringList{name + u".txt"_s} : QStringList{}), qPrintable(left.join(u", "_s)));
    }

    void aFolderOrADeviceOfThatNameIsLeftAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder") << u"teczka"_s;
        QTest::newRow("device") << u"NUL"_s;
        // Windows' devices, whatever the case, the extension and trailing spaces.
        QTest::newRow("console") << u"CON"_s;
        QTest::newRow("console, small letters") << u"con"_s;
        QTest::newRow("auxiliary") << u"AUX"_s;
        QTest::newRow("printer") << u"PRN"_s;
        QTest::newRow("serial port") << u"COM1"_s;
        QTest::newRow("last serial port") << u"com9"_s;
        QTest::newRow("printer port") << u"LPT1"_s;
        QTest::newRow("with an extension") << u"AUX.kopia"_s;
        QTest::newRow("with a trailing space") << u"LPT2 "_s;
    }
    void aFolderOrADeviceOfThatNameIsLeftAlone()
    {
        QFETCH(QString, name);
        // The save adds ".txt": a folder of that name, or a device.
        if (name == u"teczka"_s)
            QVERIFY(QDir(m_folder.path()).mkdir(u"teczka.txt"_s));
        Visit visit(visit::english);
        visit.saveAs(drive(), rest(name));
        QCOMPARE(visit.desktop.warned.size(), 1);
        QVERIFY2(visit.desktop.warned[0].endsWith(u"\nit is not a regular file."_s),
                 qPrintable(visit.desktop.warned[0]));
        QVERIFY(visit.forms.form3().isVisible());
        // Nothing was made beside it.
        const QStringList left =
            QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        QVERIFY2(left == (name == u"teczka"_s ? QStringList{u"teczka.txt"_s} : QStringList{}),
                 qPrintable(left.join(u", "_s)));
    }

    // The second opening starts in the drive list as the first did, its
    // text selected: "C:" typed there is the drive, not a path that would
    // save C:\C:.txt.
    void everyOpeningStartsInTheDriveList()
    {
        Visit visit(visit::english);
        visit.saveAs(drive(), rest(u"kosztorys"_s));
        QCOMPARE(visit.desktop.warned, QStringList{});
        Form3& save = visit.forms.form3();
        Ui::Form3& c = save.controls();
        // Saved again by Return in the path field, which has the keyboard as
        // the window is hidden.
        visit.main.controls().zapisz->trigger();
        c.txtdysk->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.txtdysk, Qt::Key_Return);
        QVERIFY(!save.isVisible());

        visit.main.controls().zapisz->trigger();
        QCOMPARE(save.focusWidget(), c.combo1);
        QCOMPARE(c.combo1->lineEdit()->selectedText(), drive());
        QTest::keyClicks(save.focusWidget(), u"C:"_s);
        QCOMPARE(c.combo1->currentText(), u"C:"_s);
        QCOMPARE(c.txtdysk->text(), rest(u"kosztorys"_s));
    }

    // A character Windows forbids in a name, beyond the drive's colon, is
    // refused in the program's words and nothing is written: "kosztorys:1"
    // would be a hidden stream of a file "kosztorys", which Explorer shows
    // empty.
    void charactersWindowsForbidsAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("character");
        QTest::newRow("a colon: a hidden stream") << u"kosztorys:1"_s << u":"_s;
        QTest::newRow("a question mark") << u"kosztorys?"_s << u"?"_s;
        QTest::newRow("a star") << u"kosztorys*"_s << u"*"_s;
        QTest::newRow("a quote") << u"\"oferta\""_s << u"\""_s;
        QTest::newRow("an angle bracket") << u"<oferta"_s << u"<"_s;
        QTest::newRow("a bar") << u"maj|czerwiec"_s << u"|"_s;
    }
    void charactersWindowsForbidsAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, character);
        Visit visit(visit::polish);
        visit.saveAs(drive(), rest(name));
        QCOMPARE(visit.desktop.warned,
                 QStringList{u"Nie udało się zapisać pliku %1:\nnazwa pliku nie może zawierać znaku „%2”; zmień ją i "
                             "zapisz jeszcze raz."_s.arg(drive() + rest(name) + u".txt"_s, character)});
        QVERIFY(visit.forms.form3().isVisible());
        const QStringList left =
            QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u", "_s)));
    }

    // The clerk is told in the language chosen.
    void aDeviceIsToldInTheLanguage_data()
    {
        QTest::addColumn<QByteArray>("flag");
        QTest::addColumn<QString>("why");
        QTest::newRow("Polish") << QByteArray(visit::polish) << u"\nto nie jest zwykły plik."_s;
        QTest::newRow("German") << QByteArray(visit::german) << u"\ndas ist keine gewöhnliche Datei."_s;
    }
    void aDeviceIsToldInTheLanguage()
    {
        QFETCH(QByteArray, flag);
        QFETCH(QString, why);
        Visit visit(flag.constData());
        visit.saveAs(drive(), rest(u"COM3"_s));
        QCOMPARE(visit.desktop.warned.size(), 1);
        QVERIFY2(visit.desktop.warned[0].endsWith(why), qPrintable(visit.desktop.warned[0]));
    }
};

QTEST_MAIN(TestForm3Windows)
#include "tst_form3_windows.moc"
