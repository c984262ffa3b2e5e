/*
 * Exercises the save window end to end against real files. A typical test builds a Visit, which
 * runs the program's windows over a scripted desktop, types a drive and a path and saves. It then
 * compares the bytes on disk, the messages the desktop received and whether the window stayed
 * open. Path resolution and the check of typed paths are also called directly from tables. Faults
 * are produced with mounts, file flags, leases and errors injected through strace, and a test
 * skips itself where it lacks root or a tool. HOME and the lease wait belong to the whole process,
 * so a test that changes one puts it back for those that follow.
 */
#include "boxes.h"
#include "command.h"
#include "discount/form4.h"
#include "files.h"
#include "home.h"
#include "keptcopies.h"
#include "lease.h"
#include "otheruser.h"
#include "output/estimatefile.h"
#include "output/form3.h"
#include "savedfile.h"
#include "scripteddesktop.h"
#include "strace.h"
#include "visit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
using visit::Visit;

// The copy of a file's old content a save left beside it, where there is
// one alone.
QString copyIn(const QString& folder)
{
    // The result is empty both when no copy exists and when there are several, so a caller that
    // needs a copy has to check for an empty name, and an unexpected second copy shows up as a
    // missing one.
    const QStringList copies = keptCopiesIn(folder);
    return copies.size() == 1 ? copies[0] : QString();
}
} // namespace

// QtTest runs the private slots as tests in the order they are declared. A slot ending in _data is
// not a test of its own: it fills the table for the slot of the same name, which then runs once a
// row, with init before and cleanup after every row. A helper must therefore stay out of the
// private slots section, or it would be run as a test.
class TestForm3 : public QObject {
    Q_OBJECT

    TemporaryHome m_home;

public:
    // What goes wrong in a save the clerk is told of.
    enum class Problem {
        // These values drive saveProblemsAreToldInTheClerksWords: some are set up on disk before
        // the save and the others are arranged around it. A new value needs a case in that test's
        // switch and, if it acts during the save, a branch where the faults are injected.
        Planted,           // another user's file in a shared folder
        Immutable,         // the file is immutable (chattr +i)
        NameTakenAway,     // the scratch file's name is taken away before the rename
        Lease,             // another program's lease, held past the wait
        FolderSyncFails,   // the folder's sync fails once the file is in place
        DiskFailsAtRename, // the disk fails at the rename, and the scratch name cannot be removed
        PutBackFails,      // written where it lies (a second link), cutting the length and putting back fail
        NoCopy,            // a folder that takes no new names, and no kept folder
        KilledEarlier,     // an earlier save of the file was killed while writing it where it lies
    };
    Q_ENUM(Problem)
    // The file afterwards: its old content, the new, or torn (its old content
    // then in a copy).
    enum class Content { Old, New, Torn };
    Q_ENUM(Content)

private slots:
    // A failed check here keeps the test function from running, so no test saves into a home that
    // could not be set up.
    void init() { QVERIFY(m_home.isValid()); }
    // Runs after failed and skipped rows too. Tests that list the whole home, such as
    // pathsThatNameNoFileAreRefused, count on finding nothing there from an earlier row.
    void cleanup() { m_home.clear(); }

    void writesTheSevenLinesOfTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        // An empty surname means that the discount window is not used in that row. The total then
        // stays at 600, while a row with a surname expects 540, a tenth less.
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QStringList>("lines");
        // Heading, author, three empty lines, the total and the surname.
        const auto file = [](const char16_t* heading, const char16_t* author, const char16_t* total,
                             const char16_t* surname) {
            // Each {} is an empty string and so an empty line: two heading lines, three empty
            // ones, the total and the surname make the seven lines.
            return QStringList{QString::fromUtf16(heading), QString::fromUtf16(author), {}, {}, {},
                               QString::fromUtf16(total), QString::fromUtf16(surname)};
        };
        QTest::newRow("Polish, discount")
            << visit::polish << "Kwastor"
            << file(u"Elektroniczny cennik Auto Serwis Dralewin", u"Autor: Edmir Dralewin",
                    u"Suma za naprawy, które wybrałeś po odjęciu rabatu to 540 złotych.",
                    u"Kwota została obliczona dla nazwiska Kwastor.");
        QTest::newRow("Polish, no discount window")
            << visit::polish << ""
            << file(u"Elektroniczny cennik Auto Serwis Dralewin", u"Autor: Edmir Dralewin",
                    u"Suma za naprawy, które wybrałeś po odjęciu rabatu to 600 złotych.",
                    u"Kwota została obliczona dla nazwiska .");
        QTest::newRow("English, discount")
            << visit::english << "Hollweder"
            << file(u"Electronic Proces of Auto Service Dralewin", u"Author: Edmir Dralewin",
                    u"Total within benefit is 540 zlotys.", u"The price for Hollweder.");
        // The ń lies outside Latin-1, so this row also fails if the surname is written in a
        // one-byte Western encoding instead of UTF-8.
        QTest::newRow("German, discount")
            << visit::german << "Dorańczyk"
            << file(u"Preisangebot von Auto Service Dralewin", u"Autor: Edmir Dralewin",
                    u"Zusammen Kosten mit Rabatt is 540 zlotys.", u"Preis berechnet fur Dorańczyk.");
        QTest::newRow("German, no discount window")
            << visit::german << ""
            << file(u"Preisangebot von Auto Service Dralewin", u"Autor: Edmir Dralewin",
                    u"Zusammen Kosten mit Rabatt is 600 zlotys.", u"Preis berechnet fur .");
        // clang-format on
    }
    void writesTheSevenLinesOfTheLanguage()
    {
        QFETCH(QString, flag);
        QFETCH(QString, surname);
        QFETCH(QStringList, lines);
        Visit visit(qPrintable(flag));
        if (!surname.isEmpty())
            visit.discount(surname);
        visit.desktop.told.clear();
        // The path is typed without an extension; the save adds .txt, which is why the file looked
        // for below is kosztorys.txt in the temporary home.
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\kosztorys"));

        // CR LF after every line, UTF-8 without a byte-order mark.
        QCOMPARE(fileBytes(m_home.filePath(QStringLiteral("kosztorys.txt"))), crlf(lines));
        // A successful save hides the window without a warning, and a save asked for by File, Save
        // must not end the program as one asked for by File, Quit may.
        QVERIFY(!visit.forms.form3().isVisible());
        QVERIFY(visit.desktop.warned.isEmpty());
        QVERIFY(!visit.desktop.ended);
    }

    void savingAgainReplacesTheFile()
    {
        Visit visit;
        const QString path = m_home.filePath(QStringLiteral("kosztorys.txt"));
        // The file starts out longer than a quote and without any line end. Two saves that
        // appended would leave 14 line ends and a file still beginning with x, so the count of 7
        // and the heading at the start together show that the content was replaced.
        QVERIFY(writeBytes(path, QByteArray(5000, 'x')));
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\kosztorys"));
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\kosztorys"));
        const QByteArray bytes = fileBytes(path);
        QCOMPARE(bytes.count("\r\n"), 7);
        QVERIFY(bytes.startsWith("Elektroniczny cennik"));
    }

    void windowKeepsDriveAndPathAfterASave()
    {
        Visit visit(visit::english);
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\kosztorys"));
        // The save hid the window but did not destroy it, so Forms::form3() hands back the same
        // object and its fields still hold what was typed.
        visit.main.controls().zapisz->trigger();
        Ui::Form3& c = visit.forms.form3().controls();
        QCOMPARE(c.combo1->currentText(), QStringLiteral("C:"));
        QCOMPARE(c.txtdysk->text(), QStringLiteral("\\kosztorys"));
        QCOMPARE(c.cmdzapisz->text(), QStringLiteral("Save"));
    }

    // Each opening puts the keyboard in the drive list, its text selected,
    // whatever held it when the window was hidden: typed as the first time,
    // "C:" goes into the drive list, not into the path field (which saved
    // C:\C:.txt and let the rest of the keys fall through to the price list).
    void everyOpeningStartsInTheDriveList_data()
    {
        QTest::addColumn<QString>("heldAtHiding"); // the control that had the keyboard when it was hidden
        QTest::addColumn<int>("key");              // the key that saved there
        QTest::newRow("the path field, Return") << u"txtdysk"_s << int(Qt::Key_Return);
        QTest::newRow("the save button, Space") << u"cmdzapisz"_s << int(Qt::Key_Space);
    }
    void everyOpeningStartsInTheDriveList()
    {
        QFETCH(QString, heldAtHiding);
        QFETCH(int, key);
        Visit visit(visit::english);
        visit.main.controls().zapisz->trigger();
        Form3& save = visit.forms.form3();
        Ui::Form3& c = save.controls();
        // focusWidget() gives the child that holds or would get the keyboard within this window,
        // so the check does not depend on the window being the active one on the test machine.
        QCOMPARE(save.focusWidget(), c.combo1);
        c.combo1->setEditText(u"C:"_s);
        c.txtdysk->setText(u"\\kosztorys"_s);
        auto* held = visit::named<QWidget>(save, heldAtHiding);
        QVERIFY(held);
        // The keyboard is moved away from the drive list on purpose before saving. Without this
        // the second opening could find the focus in the right place merely because it had not
        // moved.
        held->setFocus(Qt::TabFocusReason);
        QTest::keyClick(held, Qt::Key(key));
        QVERIFY(!save.isVisible());
        // Shows that the key really saved; a window hidden for another reason would make the
        // second half of the test meaningless.
        QVERIFY(QFile::exists(m_home.filePath(u"kosztorys.txt"_s)));

        visit.main.controls().zapisz->trigger();
        QCOMPARE(save.focusWidget(), c.combo1);
        QCOMPARE(c.combo1->lineEdit()->selectedText(), u"C:"_s);
        // The keys go to whichever control has the focus, not to the drive list by name, so a
        // wrong focus shows up as a changed path field. With the old text selected, D: replaces
        // it; unselected, the list would read something like C:D:.
        QTest::keyClicks(save.focusWidget(), u"D:"_s);
        QCOMPARE(c.combo1->currentText(), u"D:"_s);
        QCOMPARE(c.txtdysk->text(), u"\\kosztorys"_s);
    }

    void driveListIsFilledOnce()
    {
        Visit visit;
        // If each opening filled the list again, three openings would give 48 entries instead of
        // 16. The entries run from A: to Q: without B:.
        for (int i = 0; i < 3; ++i)
            visit.main.controls().zapisz->trigger();
        QComboBox* drives = visit.forms.form3().controls().combo1;
        QStringList entries;
        for (int i = 0; i < drives->count(); ++i)
            entries << drives->itemText(i);
        QCOMPARE(entries,
                 (QStringList{u"A:"_s, u"C:"_s, u"D:"_s, u"E:"_s, u"F:"_s, u"G:"_s, u"H:"_s, u"I:"_s, u"J:"_s, u"K:"_s,
                              u"L:"_s, u"M:"_s, u"N:"_s, u"O:"_s, u"P:"_s, u"Q:"_s}));
    }

    void closeBoxDiscardsTheWindow()
    {
        Visit visit;
        visit.main.controls().zapisz->trigger();
        // A QPointer turns null when its object is destroyed, which lets the test see the deletion
        // without touching a dangling pointer.
        QPointer<Form3> first = &visit.forms.form3();
        first->controls().combo1->setEditText(QStringLiteral("D:"));
        first->controls().txtdysk->setText(QStringLiteral("\\oferta"));
        QVERIFY(first->close());
        // The window deletes itself through a deferred delete, which waits for an event loop that
        // the test does not run. Delivering that event by hand makes the deletion happen now;
        // without it the pointer below would still be set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(visit.main.isVisible());

        visit.main.controls().zapisz->trigger();
        // Forms also holds this window in a QPointer, so after the deletion form3() builds a new
        // one. The D: and \oferta typed above are gone: the drive is empty and the path is back to
        // a lone backslash.
        Ui::Form3& c = visit.forms.form3().controls();
        QCOMPARE(c.combo1->count(), 16);
        QCOMPARE(c.combo1->currentText(), QString());
        QCOMPARE(c.txtdysk->text(), QStringLiteral("\\"));
    }

    void buttonSpeaksTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Polish") << visit::polish << "Zapisz";
        QTest::newRow("English") << visit::english << "Save";
        QTest::newRow("German") << visit::german << "Speichern";
        // clang-format on
    }
    void buttonSpeaksTheLanguage()
    {
        QFETCH(QString, flag);
        QFETCH(QString, caption);
        Visit visit(qPrintable(flag));
        visit.main.controls().zapisz->trigger();
        QCOMPARE(visit.forms.form3().controls().cmdzapisz->text(), caption);
    }

    void pathResolution_data()
    {
        // clang-format off
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("path");
        // The path already carries its .txt here, because resolveSavePath maps names and adds no
        // extension. C: stands for the home folder and another letter for a folder under /mnt in
        // lower case, so D: with \kosztorys.txt gives /mnt/d/kosztorys.txt.
        QTest::newRow("C: is home") << "C:" << "\\kosztorys.txt" << "/home/ania/kosztorys.txt";
        QTest::newRow("small c") << "c:" << "\\kosztorys.txt" << "/home/ania/kosztorys.txt";
        QTest::newRow("sub folder") << "C:" << "\\oferty\\maj\\kosztorys.txt" << "/home/ania/oferty/maj/kosztorys.txt";
        QTest::newRow("forward slashes") << "C:" << "/oferty/kosztorys.txt" << "/home/ania/oferty/kosztorys.txt";
        QTest::newRow("no separator after drive") << "C:" << "kosztorys.txt" << "/home/ania/kosztorys.txt";
        QTest::newRow("other drive") << "D:" << "\\kosztorys.txt" << "/mnt/d/kosztorys.txt";
        QTest::newRow("first drive") << "A:" << "\\k.txt" << "/mnt/a/k.txt";
        // The drive box can be typed into, so it may hold more than a letter. The folder typed
        // after E: is kept and the path is joined to it: /mnt/e, then oferty, then k.txt.
        QTest::newRow("drive typed with folder") << "E:\\oferty" << "\\k.txt" << "/mnt/e/oferty/k.txt";
        QTest::newRow("no drive") << "" << "\\kosztorys.txt" << "/home/ania/kosztorys.txt";
        QTest::newRow("no drive, relative") << "" << "oferty\\kosztorys.txt" << "/home/ania/oferty/kosztorys.txt";
        QTest::newRow("typed folder") << "/media/usb" << "\\kosztorys.txt" << "/media/usb/kosztorys.txt";
        // Text that is neither a drive letter nor an absolute path counts from the home folder, as
        // does an empty drive box.
        QTest::newRow("typed relative folder") << "pendrive" << "\\k.txt" << "/home/ania/pendrive/k.txt";
        // clang-format on
    }
    void pathResolution()
    {
        QFETCH(QString, drive);
        QFETCH(QString, rest);
        QFETCH(QString, path);
        // The home is handed over as an argument, so the expected paths hold on any machine and
        // /home/ania need not exist.
        QCOMPARE(resolveSavePath(drive, rest, QStringLiteral("/home/ania")), path);
    }

    // What keeps a typed path from naming a file, found before anything is
    // saved: a NUL, or no name but ".txt". Every other path is drive + path +
    // ".txt" as typed.
    void typedPathsThatNameNoFile_data()
    {
        // clang-format off
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("problem"); // TypedPathProblem::Kind
        // The column is a plain int, so the kinds are converted once here and the checked kind is
        // converted in the test.
        const int none = int(TypedPathProblem::Kind::None);
        const int character = int(TypedPathProblem::Kind::ForbiddenCharacter);
        const int noName = int(TypedPathProblem::Kind::NoName);
        QTest::newRow("a NUL pasted into the path") << "C:" << u"\\.bashrc"_s + QChar(u'\0') + u" oferta"_s << character;
        QTest::newRow("a NUL in a typed drive") << u"/media"_s + QChar(u'\0') << "\\k" << character;
        QTest::newRow("the path field empty") << "C:" << "" << noName;
        QTest::newRow("a lone backslash") << "C:" << "\\" << noName;
        QTest::newRow("a lone slash") << "" << "/" << noName;
        QTest::newRow("nothing at all") << "" << "" << noName;
        // With .txt added, this would be a file called just .txt inside oferty, which is hidden
        // and has no name of its own.
        QTest::newRow("ending in a backslash") << "C:" << "\\oferty\\" << noName;
        QTest::newRow("a typed drive with a folder, the path empty") << "E:\\oferty\\" << "" << noName;
        QTest::newRow("a name") << "C:" << "\\kosztorys" << none;
        QTest::newRow("a name with a space") << "C:" << "\\ oferta" << none;
        // An empty path field is not refused by itself. Here drive, path and extension join to
        // /media/usb.txt, which has a name, whereas C: with an empty path leaves just the
        // extension.
        QTest::newRow("a typed folder, the path empty") << "/media/usb" << "" << none;
        QTest::newRow("no separator after the drive") << "C:" << "kosztorys" << none;
        // clang-format on
    }
    void typedPathsThatNameNoFile()
    {
        QFETCH(QString, drive);
        QFETCH(QString, path);
        QFETCH(int, problem);
        QCOMPARE(int(checkTypedPath(drive, path).kind), problem);
    }

    // A typed path that names no file is refused with a message, and nothing
    // is saved: not a file the name was cut to, nor a hidden ".txt". One row a
    // message.
    void pathsThatNameNoFileAreRefused_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("message"); // %1 is the home folder
        QTest::newRow("a NUL pasted into the path")
            << u"\\.bashrc"_s + QChar(u'\0') + u" oferta"_s << visit::english
            << u"The file C:\\.bashrc\uFFFD oferta.txt could not be saved:\nthe path holds an invisible character "
               "(perhaps pasted with the text) that no file name may hold; type the path again."_s;
        QTest::newRow("a lone backslash")
            << "\\" << visit::polish
            << u"Nie udało się zapisać pliku C:\\.txt:\nnie podano nazwy pliku; wpisz ją w polu ścieżki, np. \\kosztorys."_s;
        // clang-format on
    }
    void pathsThatNameNoFileAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, flag);
        QFETCH(QString, message);
        // The first row's path reads \.bashrc, a NUL, then more text. A system call that takes the
        // name as a C string would stop at the NUL and mean .bashrc, so that file is put there to
        // show any such write.
        QVERIFY(writeBytes(m_home.filePath(u".bashrc"_s), "the shell's own file"));
        Visit visit(qPrintable(flag));
        visit.desktop.answers = {true, true};
        // Going through File, Quit makes the refusal matter more: a save that did not happen must
        // not let the program end, which is checked below by the ended flag.
        visit.main.controls().zakoncz->trigger(); // saving for quitting
        visit.fillAndSave(u"C:"_s, path);

        QCOMPARE(visit.desktop.warned, QStringList{message});
        QVERIFY(visit.forms.form3().isVisible());
        // The field keeps exactly what was typed, NUL included, so the clerk can correct it; the
        // replacement character appears in the message, not in the field.
        QCOMPARE(visit.forms.form3().controls().txtdysk->text(), path);
        QVERIFY(!visit.desktop.ended);
        QCOMPARE(fileBytes(m_home.filePath(u".bashrc"_s)), QByteArray("the shell's own file"));
        // Hidden entries are listed too, because a file called .txt would otherwise go unseen.
        QCOMPARE(QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u".bashrc"_s});
    }

    void failuresAreReportedAndLoseNothing_data()
    {
        // clang-format off
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("rest"); // %1 is the temporary home
        QTest::addColumn<QString>("path"); // the file the user meant
        QTest::newRow("missing drive") << "Q:" << "\\kosztorys" << "/mnt/q/kosztorys.txt";
        QTest::newRow("missing folder") << "C:" << "\\brak\\kosztorys" << "%1/brak/kosztorys.txt";
        QTest::newRow("parent is a file") << "C:" << "\\plik\\kosztorys" << "%1/plik/kosztorys.txt";
        // 300 characters are more than the 255 bytes that common Linux file systems allow for one
        // name, so the system itself refuses the file.
        QTest::newRow("name too long") << "C:" << u"\\"_s + QString(300, u'k')
                                       << u"%1/"_s + QString(300, u'k') + u".txt"_s;
        // clang-format on
    }
    void failuresAreReportedAndLoseNothing()
    {
        QFETCH(QString, drive);
        QFETCH(QString, rest);
        QFETCH(QString, path);
        // The temporary home differs from run to run, so the table holds a placeholder that is
        // filled in here. The row for drive Q: has none and stays as it is.
        path.replace(u"%1"_s, m_home.path());
        if (drive == QLatin1String("Q:") && QFileInfo::exists(QStringLiteral("/mnt/q")))
            QSKIP("/mnt/q exists on this machine");
        // This regular file stands where the row "parent is a file" expects a folder. It is
        // written for every row, and the other rows ignore it.
        QVERIFY(writeBytes(m_home.filePath(QStringLiteral("plik")), "a file, not a folder"));

        Visit visit(visit::english);
        visit.desktop.answers = {true, true};
        visit.main.controls().zakoncz->trigger(); // saving for quitting
        visit.fillAndSave(drive, rest);

        QCOMPARE(visit.desktop.warned.size(), 1);
        QVERIFY2(visit.desktop.warned[0].startsWith(QStringLiteral("The file %1 could not be saved:\n").arg(path)),
                 qPrintable(visit.desktop.warned[0]));
        // The fixed words around the path take 30 characters: 9 for "The file " and 21 for " could
        // not be saved:" with its line break. A longer message therefore has a reason after it,
        // whose wording is not fixed here.
        QVERIFY(visit.desktop.warned[0].size() > path.size() + 30); // the system's reason follows
        QVERIFY(visit.forms.form3().isVisible());
        QCOMPARE(visit.forms.form3().controls().txtdysk->text(), rest);
        QVERIFY(!visit.desktop.ended);
        QVERIFY(!QFileInfo::exists(path));
    }

    void aReadOnlyPlaceIsReportedAndTheOldFileKept()
    {
        const QString place = m_home.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(place));
        QVERIFY(writeBytes(place + QStringLiteral("/kosztorys.txt"), "old quote"));
        bool mounted = false;
        // The two branches make the same situation in different ways, and mounted remembers which
        // one has to be undone.
        if (geteuid() == 0) {
            // Permissions do not stop root; a read-only mount does.
            mounted = commandRuns({QStringLiteral("mount"), u"--bind"_s, u"-o"_s, u"ro"_s, place, place})
                && commandRuns({QStringLiteral("mount"), u"-o"_s, u"remount,bind,ro"_s, place});
            if (!mounted)
                QSKIP("running as root where a read-only mount cannot be made");
        } else {
            // A file the user may write is written where it lies even in a
            // folder that may not be changed: read-only, both.
            QVERIFY(QFile::setPermissions(place + QStringLiteral("/kosztorys.txt"), QFile::ReadOwner));
            QVERIFY(QFile::setPermissions(place, QFile::ReadOwner | QFile::ExeOwner));
        }

        Visit visit;
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\ro\\kosztorys"));
        // The file is read before the place is made writable again, and the place is restored
        // before the first comparison. A failed QCOMPARE returns from the function at once, so a
        // check placed earlier could leave a read-only folder or a mount behind.
        const QByteArray kept = fileBytes(place + QStringLiteral("/kosztorys.txt"));
        if (mounted)
            commandError({QStringLiteral("umount"), place});
        else
            QFile::setPermissions(place, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(visit.desktop.warned.size(), 1);
        QVERIFY(visit.forms.form3().isVisible());
        QCOMPARE(kept, QByteArray("old quote"));
    }

    void aFullDiskIsReportedAndTheOldFileKept()
    {
        const QString disk = m_home.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(disk));
        // A tmpfs of 64 KiB can be filled in a moment and holds nothing but this test's files, so
        // no real disk is filled.
        if (!commandRuns({QStringLiteral("mount"), u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, disk}))
            QSKIP("a small disk cannot be mounted here (needs root and the right to mount)");
        const QString target = disk + QStringLiteral("/kosztorys.txt");
        QVERIFY(writeBytes(target, "old quote"));
        // Fill the disk to the last block.
        QFile filler(disk + QStringLiteral("/filler"));
        // Unbuffered, so that write() reports what the disk took. With Qt's buffer in between, the
        // loop could go on after the disk was full.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, 'f');
        // Writes 1 KiB at a time until a write fails or comes up short, which means that no room
        // is left for a new copy of the quote.
        while (filler.write(block) == block.size()) { }
        filler.close();

        Visit visit(visit::german);
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\full\\kosztorys"));
        // Content and listing are collected while the disk is still mounted, because after the
        // unmount the folder shows what lay beneath it. The checks follow the unmount so that a
        // failing one does not leave the disk mounted.
        const QByteArray kept = fileBytes(target);
        const QStringList left = QDir(disk).entryList(QDir::Files);
        commandError({QStringLiteral("umount"), disk});

        QCOMPARE(visit.desktop.warned.size(), 1);
        QVERIFY(visit.desktop.warned[0].startsWith(
            QStringLiteral("Die Datei %1 konnte nicht gespeichert werden").arg(target)));
        QVERIFY(visit.forms.form3().isVisible());
        QCOMPARE(kept, QByteArray("old quote"));
        QCOMPARE(left, (QStringList{u"filler"_s, u"kosztorys.txt"_s})); // no temporary file left behind
    }

    // A name that is no regular file is told as such, and the window stays
    // for another name.
    void aTargetThatIsNoFileIsTold()
    {
        const QString path = m_home.filePath(QStringLiteral("kosztorys.txt"));
        // Opening a FIFO for writing normally blocks until someone reads it. A save that opened
        // the name without looking at its type first could hang here instead of reporting.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0666), 0);

        Visit visit(visit::english);
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\kosztorys"));

        QCOMPARE(visit.desktop.warned,
                 QStringList{QStringLiteral("The file %1 could not be saved:\nit is not a regular file.").arg(path)});
        QVERIFY(visit.forms.form3().isVisible());
        struct stat status { };
        // lstat looks at the name itself. The FIFO must still be there: a save that renamed a new
        // file over it would have succeeded and lost it.
        QCOMPARE(lstat(QFile::encodeName(path).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }

    // A link that is not followed is told, why in the clerk's words: another
    // user's link in a shared folder, and a link to nothing.
    void linksNotFollowedAreTold_data()
    {
        // clang-format off
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<bool>("linkIsTheirs"); // nobody planted the link
        QTest::addColumn<bool>("dangling");     // it leads nowhere
        QTest::addColumn<bool>("onTheWay");     // the link is a folder of the path, not the file
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("another user's link in a sticky folder")
            << 01777u << true << false << false << visit::english
            << u"it is another user's link in a shared folder, which is not followed."_s;
        QTest::newRow("another user's dangling link in a sticky folder")
            << 01777u << true << true << false << visit::polish
            << u"to dowiązanie innego użytkownika we wspólnym folderze; program za nim nie idzie."_s;
        QTest::newRow("another user's link as a folder on the way")
            << 01777u << true << false << true << visit::german
            << u"das ist eine Verknüpfung eines anderen Benutzers in einem gemeinsamen Ordner, der nicht gefolgt wird."_s;
        QTest::newRow("the user's own dangling link")
            << 01777u << false << true << false << visit::english
            << u"it is a link to a file that does not exist."_s;
        QTest::newRow("the user's own dangling link, in German")
            << 0755u << false << true << false << visit::german
            << u"das ist eine Verknüpfung auf eine Datei, die es nicht gibt."_s;
        // clang-format on
    }
    void linksNotFollowedAreTold()
    {
        QFETCH(uint, folderMode);
        QFETCH(bool, linkIsTheirs);
        QFETCH(bool, dangling);
        QFETCH(bool, onTheWay);
        QFETCH(QString, flag);
        QFETCH(QString, refusal);
        // Creating a link that belongs to another user means running ln as that user, which takes
        // root. The rows with the user's own link run without it.
        if (geteuid() != 0 && linkIsTheirs)
            QSKIP("another user's link needs the test to run as root");
        const QString own = m_home.filePath(QStringLiteral("oferty/kosztorys.txt"));
        QVERIFY(QDir().mkpath(QFileInfo(own).path()));
        QVERIFY(writeBytes(own, "the user's own quote"));
        // There are three targets: the folder itself when the link is part of the way, a name that
        // does not exist in an existing folder when it dangles, and otherwise the user's real
        // quote, whose content is compared at the end.
        const QString linked = onTheWay ? QFileInfo(own).path()
            : dangling                  ? m_home.filePath(QStringLiteral("oferty/nowy.txt"))
                                        : own;
        SharedFolder shared(folderMode);
        QVERIFY(shared.ok);
        const QString link = shared.filePath(onTheWay ? u"oferty"_s : u"kosztorys.txt"_s);
        if (linkIsTheirs)
            QVERIFY(commandRuns(asNobody({u"ln"_s, u"-s"_s, linked, link})));
        else
            QVERIFY(QFile::link(linked, link));

        Visit visit(qPrintable(flag));
        visit.saveAs(shared.dir.path(), onTheWay ? u"\\oferty\\kosztorys"_s : u"\\kosztorys"_s);

        // The message has to name the file as the clerk typed it, through the link, and not the
        // place the link leads to.
        const QString path = onTheWay ? shared.filePath(QStringLiteral("oferty/kosztorys.txt")) : link;
        QCOMPARE(visit.desktop.warned.size(), 1);
        // The first line of the warning names the file and the rest is the reason. They are
        // checked apart, so the table holds the reasons without the sentence around them.
        const QString prefix = visit.desktop.warned[0].section(u'\n', 0, 0);
        QVERIFY2(prefix.contains(path), qPrintable(visit.desktop.warned[0]));
        QCOMPARE(visit.desktop.warned[0].section(u'\n', 1), refusal);
        QVERIFY(visit.forms.form3().isVisible());
        QCOMPARE(fileBytes(own), QByteArray("the user's own quote"));
    }

    // What went wrong while saving is told in the clerk's terms, and a save
    // whose new content is in place is not told as one that did not happen.
    // One row a message; %1 is the file, %2 the copy of its old content.
    void saveProblemsAreToldInTheClerksWords_data()
    {
        // clang-format off
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("told");    // an OK box: the file was saved
        QTest::addColumn<Content>("content");
        QTest::newRow("another user's file in a shared folder")
            << Problem::Planted << visit::polish
            << u"Nie udało się zapisać pliku %1:\nto plik innego użytkownika we wspólnym folderze; program go nie nadpisuje."_s
            << false << Content::Old;
        QTest::newRow("the file system does not allow it")
            << Problem::Immutable << visit::english
            << u"The file %1 could not be saved:\nthe disk's file system does not allow this."_s << false << Content::Old;
        QTest::newRow("the folder changed while saving")
            << Problem::NameTakenAway << visit::german
            << u"Die Datei %1 konnte nicht gespeichert werden:\nder Ordner hat sich beim Speichern geändert."_s
            << false << Content::Old;
        QTest::newRow("another program holds the file")
            << Problem::Lease << visit::polish
            << u"Nie udało się zapisać pliku %1:\nplik ciągle się zmienia albo trzyma go inny program; spróbuj jeszcze raz."_s
            << false << Content::Old;
        QTest::newRow("saved, but the disk did not confirm it")
            << Problem::FolderSyncFails << visit::english
            << u"The file %1 was saved, but the disk did not confirm it:\nthe disk reported a read or write error (it may "
               "be damaged or was removed)."_s
            << false << Content::New;
        // In this row and the next but one the save fails at different points. A failed rename
        // leaves the old file whole, while a failed cut in a file written where it lies can leave
        // it mixed, so that message also names the copy.
        QTest::newRow("the disk failed at the rename")
            << Problem::DiskFailsAtRename << visit::polish
            << u"Plik %1 mógł nie zostać zapisany; plik nie pokazuje nowej treści:\ndysk zgłosił błąd odczytu lub zapisu "
               "(może jest uszkodzony albo został odłączony).\nSprawdź, czy dysk jest nadal podłączony, otwórz plik i "
               "zobacz, czy zawiera nowy kosztorys; jeśli nie, zapisz jeszcze raz."_s
            << false << Content::Old;
        QTest::newRow("the old content could not be put back")
            << Problem::PutBackFails << visit::german
            << u"Die Datei %1 konnte nicht gespeichert werden:\nder Datenträger meldete einen Lese- oder Schreibfehler "
               "(vielleicht ist er beschädigt oder wurde entfernt).\nDer bisherige Inhalt ist in %2 aufbewahrt."_s
            << false << Content::Torn;
        QTest::newRow("no copy of the old content anywhere")
            << Problem::NoCopy << visit::german
            << u"Die Datei %1 konnte nicht gespeichert werden:\nvon seinem bisherigen Inhalt konnte vorher keine Kopie "
               "abgelegt werden (weder daneben noch im Benutzerordner), daher blieb die Datei unverändert; bitte Platz "
               "schaffen oder unter einem anderen Namen speichern."_s
            << false << Content::Old;
        QTest::newRow("an earlier save was cut short")
            << Problem::KilledEarlier << visit::english
            << u"The file %1 was saved. An earlier save of it was cut short; what the file held before that save is "
               "kept in:\n%2\nCheck it; once checked, it may be deleted."_s
            << true << Content::New;
        // clang-format on
    }
    void saveProblemsAreToldInTheClerksWords()
    {
        QFETCH(Problem, problem);
        QFETCH(QString, flag);
        QFETCH(QString, message);
        QFETCH(bool, told);
        QFETCH(Content, content);
        if (geteuid() != 0)
            QSKIP("another user's file, a file flag, a lease and strace's injection need the test to run as root");
        // The sticky, shared folder is needed for another user's file alone; the remaining
        // problems use an ordinary folder so that its rules do not get in their way.
        SharedFolder folder(problem == Problem::Planted ? 01777 : 0755);
        QVERIFY(folder.ok);
        const QString path = folder.filePath(u"kosztorys.txt"_s);
        const QByteArray name = QFile::encodeName(path);
        // Longer than the new quote, so that the old length must be cut.
        const QByteArray old = "old quote" + QByteArray(400, '.') + "\r\n";
        QVERIFY(writeBytes(path, old));
        // With a second hard link to the file, the save writes into the existing file instead of
        // renaming a new one over it. Both of these problems happen on that route, at the call
        // that cuts the file's length.
        const bool inPlace = problem == Problem::PutBackFails || problem == Problem::KilledEarlier;
        if (inPlace)
            QCOMPARE(::link(name.constData(), QFile::encodeName(folder.filePath(u"kopia.txt"_s)).constData()), 0);
        switch (problem) {
        case Problem::Planted:
            QCOMPARE(chown(name.constData(), nobody, nobody), 0);
            break;
        case Problem::Immutable:
            if (!commandRuns({u"chattr"_s, u"+i"_s, path}))
                QSKIP("this file system keeps no such flag");
            break;
        case Problem::NoCopy:
            // A folder that takes no new names, and no kept folder in the
            // home: the file would be written where it lies with no copy.
            if (!commandRuns({u"chattr"_s, u"+i"_s, folder.dir.path()}))
                QSKIP("this file system keeps no such flag");
            // /dev/null is no folder, so nothing can be created beneath it, not even by root. That
            // closes the second place for a copy, after the folder itself was closed with the flag
            // above.
            qputenv("XDG_STATE_HOME", "/dev/null/state");
            break;
        case Problem::KilledEarlier: {
            QProcess strace;
            strace.setProcessEnvironment(tracedEnvironment());
            // The helper runs the same save in its own process, and strace kills it when it
            // reaches the call that cuts the length. Doing this in the test's own process would
            // end the test.
            const QStringList command = injecting(u"ftruncate:signal=SIGKILL"_s, path, u"/dev/null"_s,
                                                  {QStringLiteral(SAVEHELPER), u"once"_s, path, u"cut short"_s});
            strace.start(command.first(), command.mid(1));
            QVERIFY(strace.waitForFinished(60000));
            QVERIFY2(!copyIn(folder.dir.path()).isEmpty(), "the killed save left no copy: the test proves nothing");
            break;
        }
        case Problem::NameTakenAway:
        case Problem::Lease:
        case Problem::FolderSyncFails:
        case Problem::DiskFailsAtRename:
        case Problem::PutBackFails:
            // Nothing to prepare on disk: these faults must be active while the save runs, so they
            // are set up just around it below.
            break; // as the save runs
        }

        Visit visit(qPrintable(flag));
        // The window is opened before any fault is active, so that the fault meets the save and
        // not the opening.
        visit.main.controls().zapisz->trigger();
        {
            // The injection and the lease are objects of this inner block. They are destroyed at
            // its closing brace, so the checks that follow read the files after the fault is over.
            std::optional<Injected> injected;
            if (problem == Problem::NameTakenAway)
                injected.emplace(u"renameat,renameat2:error=ENOENT"_s, folder.dir.path());
            else if (problem == Problem::DiskFailsAtRename)
                // The temporary name cannot be removed either, as from a
                // stick pulled.
                injected.emplace(u"renameat,renameat2,unlinkat:error=EIO"_s, folder.dir.path());
            else if (problem == Problem::FolderSyncFails)
                injected.emplace(u"fsync:error=EIO"_s, folder.dir.path());
            else if (problem == Problem::PutBackFails)
                injected.emplace(u"ftruncate:error=EIO"_s, path);
            // Being forbidden to trace is a limit of the machine and skips the row; any other
            // failure to attach is an error in the set-up and fails it. Going on without the
            // injection would test an ordinary save.
            if (injected && !injected->attached()) {
                if (injected->notPermitted())
                    QSKIP(qPrintable(u"strace may not attach here: "_s + injected->why()));
                QFAIL(qPrintable(u"strace did not attach: "_s + injected->why()));
            }
            std::optional<Lease> lease;
            if (problem == Problem::Lease) {
                // The skip for a file system without leases comes before the wait is changed, so a
                // skipped row leaves the wait as it was.
                lease.emplace(path, Lease::WhenBroken::Held);
                if (!lease->taken())
                    QSKIP("this file system gives no leases");
                // Held past the wait: the wait is made nothing, not waited out.
                platform::setLeaseWait(std::chrono::milliseconds(0));
            }
            visit.fillAndSave(folder.dir.path(), u"\\kosztorys"_s);
            // The wait holds for the whole process, so it is set to five seconds after every row.
            // Left at nothing, later saves would give up on a leased file at once.
            platform::setLeaseWait(std::chrono::seconds(5));
        }
        // Both flags are taken off whatever the problem was, and the result is ignored, since most
        // rows never set them. A file or folder still immutable could not be deleted afterwards.
        commandError({u"chattr"_s, u"-i"_s, path});
        commandError({u"chattr"_s, u"-i"_s, folder.dir.path()});
        qunsetenv("XDG_STATE_HOME");

        const QString kept = copyIn(folder.dir.path());
        // The copy's name is passed only to a message that has a place for it. The two-argument
        // form fills both places in one go, so a percent sign within the path is not taken for a
        // place.
        const QString expected = message.contains(u"%2"_s) ? message.arg(path, kept) : message.arg(path);
        // A message must arrive by one way and leave the other empty: a saved file with something
        // to add is told, and the rest are warnings. The row where the folder's sync fails is a
        // warning although the new content is in place, so its window stays open too.
        QCOMPARE(told ? visit.desktop.told : visit.desktop.warned, QStringList{expected});
        QCOMPARE(told ? visit.desktop.warned : visit.desktop.told, QStringList{});
        QCOMPARE(visit.forms.form3().isVisible(), !told);
        const QByteArray saved = fileBytes(path);
        switch (content) {
        case Content::Old:
            QCOMPARE(saved, old);
            break;
        case Content::New:
            // The two rows that expect new content are both in English, hence the fixed language
            // here. A new row in another language would need its own heading.
            QVERIFY2(saved.startsWith(savedHeading(platform::Language::English)), saved.constData());
            break;
        case Content::Torn:
            break; // neither, or either: the copy holds the old content
        }
        // Whenever one copy was left, it must hold the old content byte for byte, also in the row
        // where the file itself is torn and cannot be checked.
        if (!kept.isEmpty())
            QCOMPARE(fileBytes(kept), old);
        if (problem == Problem::DiskFailsAtRename) {
            // What the failed save could not remove goes at the next save in
            // that folder, by the same program.
            visit.desktop.warned.clear();
            // The injection has ended, so this save succeeds. The listing includes hidden files,
            // and finding the quote alone shows that the leftover scratch file was removed as
            // well.
            visit.fillAndSave(folder.dir.path(), u"\\kosztorys"_s);
            QCOMPARE(visit.desktop.warned, QStringList());
            QCOMPARE(QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"kosztorys.txt"_s});
        }
        if (told) {
            // Told once: the next save says nothing of it.
            visit.desktop.told.clear();
            visit.saveAs(folder.dir.path(), u"\\kosztorys"_s);
            QCOMPARE(visit.desktop.told, QStringList());
            QCOMPARE(visit.desktop.warned, QStringList());
            // Telling of the copy does not delete it: the same copy is still there after the
            // second save and remains the clerk's to remove.
            QCOMPARE(copyIn(folder.dir.path()), kept);
        }
    }

    // The system's reason for the common failures comes in the chosen
    // language, whatever the desktop's: one row a reason, the failure
    // injected where the folder is first looked in, or a folder missing.
    void systemReasonsAreToldInTheChosenLanguage_data()
    {
        // clang-format off
        QTest::addColumn<int>("error"); // injected; 0: the path's folder is missing
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no space") << ENOSPC << visit::german
            << u"der Datenträger ist voll; bitte Platz schaffen oder auf einem anderen Datenträger speichern."_s;
        QTest::newRow("read-only") << EROFS << visit::polish
            << u"dysk jest tylko do odczytu (może zabezpieczony przed zapisem); zapisz na innym dysku."_s;
        QTest::newRow("no such folder") << 0 << visit::english
            << u"there is no such folder; check the drive and the path."_s;
        QTest::newRow("access denied") << EACCES << visit::german
            << u"hier darf nicht geschrieben werden; bitte woanders speichern oder um Zugriff bitten."_s;
        QTest::newRow("busy") << EBUSY << visit::english
            << u"the file is in use by another program; close it and try again."_s;
        QTest::newRow("name too long") << ENAMETOOLONG << visit::polish
            << u"nazwa pliku albo ścieżka jest za długa; wybierz krótszą."_s;
        QTest::newRow("no medium") << ENOMEDIUM << visit::polish
            << u"w tym napędzie nie ma nośnika albo nie ma takiego dysku; włóż nośnik albo wybierz inny dysk."_s;
        // clang-format on
    }
    void systemReasonsAreToldInTheChosenLanguage()
    {
        QFETCH(int, error);
        QFETCH(QString, flag);
        QFETCH(QString, reason);
        // The row for the missing folder injects nothing and so also runs without root.
        if (geteuid() != 0 && error != 0)
            QSKIP("strace's injection needs the test to run as root");
        SharedFolder folder(0755);
        QVERIFY(folder.ok);
        Visit visit(qPrintable(flag));
        visit.main.controls().zapisz->trigger();
        {
            std::optional<Injected> injected;
            if (error != 0) {
                // strace knows the error by its name.
                injected.emplace(u"newfstatat:error="_s + QString::fromLatin1(strerrorname_np(error)) + u":when=1"_s,
                                 folder.dir.path());
                if (!injected->attached()) {
                    if (injected->notPermitted())
                        QSKIP(qPrintable(u"strace may not attach here: "_s + injected->why()));
                    QFAIL(qPrintable(u"strace did not attach: "_s + injected->why()));
                }
            }
            // For error 0 the path goes through a folder that was never created, so the system
            // gives the reason by itself.
            visit.fillAndSave(folder.dir.path(), error == 0 ? u"\\brak\\kosztorys"_s : u"\\kosztorys"_s);
        }
        QCOMPARE(visit.desktop.warned.size(), 1);
        // Everything after the first line break is the reason. Comparing it whole would expose the
        // system's own text, which follows the locale of the machine and not the chosen flag.
        QCOMPARE(visit.desktop.warned[0].section(u'\n', 1), reason);
        QVERIFY(visit.forms.form3().isVisible());
        // The folder began empty and must end empty: a refused save leaves neither a quote nor a
        // hidden scratch file.
        QCOMPARE(QDir(folder.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A name the disk forbids is told as the name: a FAT stick, through
    // FUSE as a desktop mounts one, takes no colon.
    void aNameTheDiskForbidsIsToldAsTheName()
    {
        QTemporaryDir place;
        QVERIFY(place.isValid());
        const QString image = place.filePath(u"fat.img"_s);
        const QString stick = place.filePath(u"stick"_s);
        QVERIFY(QDir().mkpath(stick));
        QFile file(image);
        // The image is a plain file stretched to 8 MiB, so no real device is needed for the FAT
        // file system.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(8 * 1024 * 1024));
        file.close();
        if (geteuid() != 0 || !commandRuns({u"mkfs.vfat"_s, image})
            || !commandRuns({u"fusefat"_s, u"-o"_s, u"rw+"_s, image, stick}))
            QSKIP("a FAT stick cannot be mounted here (needs root, mkfs.vfat and fusefat)");

        Visit visit(visit::english);
        visit.saveAs(stick, u"\\oferta:maj"_s);
        // Listed while the stick is mounted, then unmounted before the comparisons, so that a
        // failed one does not leave a mount inside the temporary folder.
        const QStringList left = QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        commandError({u"umount"_s, stick});

        QCOMPARE(visit.desktop.warned,
                 QStringList{u"The file %1/oferta:maj.txt could not be saved:\nthe disk does not allow a file named "
                             "\"oferta:maj.txt\"; choose a name without characters such as : ? * \" < > | and not "
                             "ending in a dot or a space."_s.arg(stick)});
        QVERIFY(visit.forms.form3().isVisible());
        QCOMPARE(left, QStringList());
    }

    // C: is the home folder; with HOME unset or empty, the one the system's
    // user list gives.
    void homeComesFromTheUserListWithoutHOME_data()
    {
        // clang-format off
        QTest::addColumn<bool>("unset");
        QTest::newRow("HOME unset") << true;
        QTest::newRow("HOME empty") << false;
        // clang-format on
    }
    void homeComesFromTheUserListWithoutHOME()
    {
        QFETCH(bool, unset);
        const passwd* user = getpwuid(geteuid());
        if (!user || QByteArray(user->pw_dir).isEmpty() || QByteArray(user->pw_dir) == "/")
            QSKIP("this user has no home in the user list");
        if (unset)
            qunsetenv("HOME");
        else
            qputenv("HOME", "");
        // Called without a home this time, so the function has to find one itself, which is what
        // this test is about.
        const QString path = resolveSavePath(QStringLiteral("C:"), QStringLiteral("\\kosztorys.txt"));
        // HOME is put back before the comparison, because a failed one returns at once and the
        // following tests would then save outside the temporary home.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QCOMPARE(path, QFile::decodeName(user->pw_dir) + QStringLiteral("/kosztorys.txt"));
    }

    // With no home at all, C: is not taken for the root folder: the user is
    // told, in the language chosen.
    void noHomeIsToldNotTheRootFolder_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("message");
        QTest::newRow("Polish") << visit::polish
                                << u"Nie udało się zapisać pliku C:\\kosztorys.txt:\nnie wiadomo, gdzie jest folder domowy (dysk C:)."_s;
        QTest::newRow("English") << visit::english
                                 << u"The file C:\\kosztorys.txt could not be saved:\nthe home folder (drive C:) is not known."_s;
        QTest::newRow("German")
            << visit::german
            << u"Die Datei C:\\kosztorys.txt konnte nicht gespeichert werden:\nder Benutzerordner (Laufwerk C:) ist nicht bekannt."_s;
        // clang-format on
    }
    void noHomeIsToldNotTheRootFolder()
    {
        QFETCH(QString, flag);
        QFETCH(QString, message);
        // A user the system's user list does not know.
        constexpr uid_t unknown = 54321;
        if (geteuid() != 0)
            QSKIP("acting as a user the system does not know needs the test to run as root");
        // The test depends on a user without an entry in the list; where this number has one, a
        // home would be found and the message would not come.
        if (getpwuid(unknown))
            QSKIP("user 54321 is known here");
        Visit visit(qPrintable(flag));
        // The windows are built and opened under the normal user with HOME set, so that the
        // missing home concerns the save alone.
        visit.main.controls().zapisz->trigger();
        qunsetenv("HOME");
        {
            // The change of user is limited to this block; the checks and the restoring of HOME
            // run after the object is destroyed.
            ActingAs stranger(unknown, unknown);
            QVERIFY(stranger.acting());
            visit.fillAndSave(QStringLiteral("C:"), QStringLiteral("\\kosztorys"));
        }
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // The message shows the path as typed, C:\kosztorys.txt, since without a home there is no
        // real path to show.
        QCOMPARE(visit.desktop.warned, QStringList{message});
        QVERIFY(visit.forms.form3().isVisible());
        // This is where the file would land if an unknown home were treated as an empty text:
        // nothing, followed by /kosztorys.txt.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/kosztorys.txt")));
    }

    void failureIsARealBox()
    {
        // Uses the real desktop in place of the scripted one, so that the warning opens an actual
        // message box.
        platform::Desktop desktop;
        Forms forms(desktop);
        // A message box blocks its caller until it is answered, so the answers are prepared before
        // the first window opens. The first OK is for the start message that asks for a language,
        // the second for the failed save.
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok), BoxAnswerer::press(QMessageBox::Ok)});
        Form2& main = visit::openMainWindow(forms, visit::polish);
        main.controls().zapisz->trigger();
        forms.form3().controls().combo1->setEditText(QStringLiteral("C:"));
        forms.form3().controls().txtdysk->setText(QStringLiteral("\\brak\\kosztorys"));
        QTest::mouseClick(forms.form3().controls().cmdzapisz, Qt::LeftButton);
        QVERIFY(answerer.done());
        // Index 1 is the second box. value() returns an empty text if that box never came, so the
        // check fails instead of reading past the end of the list.
        QVERIFY(answerer.texts.value(1).startsWith(
            QStringLiteral("Nie udało się zapisać pliku %1/brak/kosztorys.txt").arg(m_home.path())));
        QVERIFY(forms.form3().isVisible());
    }
};

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it has to be
// included after the definition; without that include the test does not link.
QTEST_MAIN(TestForm3)
#include "tst_form3.moc"
