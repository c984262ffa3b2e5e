#include "boxes.h"
#include "discount/form4.h"
#include "output/estimatefile.h"
#include "output/form3.h"
#include "home.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <qplatformdefs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray crlf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// A visit up to the main window with a total of 600, and a discount if a
// surname is given.
struct Visit {
    ScriptedDesktop desktop;
    Forms forms{desktop};
    Form2& main;

    explicit Visit(const char* flag = visit::polish, const QString& surname = {})
        : main(visit::openMainWindow(forms, flag))
    {
        visit::total(main, {u"dach"_s, u"maska"_s});
        if (!surname.isEmpty())
            visit::discount(forms, surname);
        desktop.told.clear();
    }

    // File, Save; then the drive and the path as typed, and the save button.
    void saveAs(const QString& drive, const QString& rest)
    {
        main.controls().zapisz->trigger();
        fillAndSave(drive, rest);
    }

    void fillAndSave(const QString& drive, const QString& rest)
    {
        Ui::Form3& c = forms.form3().controls();
        c.combo1->setEditText(drive);
        c.txtdysk->setText(rest);
        QTest::mouseClick(c.cmdzapisz, Qt::LeftButton);
    }
};

// Runs a command, quietly; true when it exits 0.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

class TestForm3 : public QObject {
    Q_OBJECT

    TemporaryHome m_home;

private slots:
    void init() { QVERIFY(m_home.isValid()); }
    void cleanup() { m_home.clear(); }

    void writesTheSevenLinesOfTheLanguage_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QStringList>("lines");
        // Heading, author, three empty lines, the total and the surname.
        const auto file = [](const char16_t* heading, const char16_t* author, const char16_t* total,
                             const char16_t* surname) {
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
        QTest::newRow("German, discount")
            << visit::german << "Dorańczyk"
            << file(u"Preisangebot von Auto Service Dralewin", u"Autor: Edmir Dralewin",
                    u"Zusammen Kosten mit Rabatt is 540 zlotys.", u"Preis berechnet fur Dorańczyk.");
        QTest::newRow("German, no discount window")
            << visit::german << ""
            << file(u"Preisangebot von Auto Service Dralewin", u"Autor: Edmir Dralewin",
                    u"Zusammen Kosten mit Rabatt is 600 zlotys.", u"Preis berechnet fur .");
    }
    void writesTheSevenLinesOfTheLanguage()
    {
        QFETCH(QString, flag);
        QFETCH(QString, surname);
        QFETCH(QStringList, lines);
        Visit visit(qPrintable(flag), surname);
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\kosztorys"));

        // CR LF after every line, UTF-8 without a byte-order mark.
        QCOMPARE(fileBytes(m_home.filePath(QStringLiteral("kosztorys.txt"))), crlf(lines));
        QVERIFY(!visit.forms.form3().isVisible());
        QVERIFY(visit.desktop.warned.isEmpty());
        QVERIFY(!visit.desktop.ended);
    }

    void savingAgainReplacesTheFile()
    {
        Visit visit;
        const QString path = m_home.filePath(QStringLiteral("kosztorys.txt"));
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
        visit.main.controls().zapisz->trigger();
        Ui::Form3& c = visit.forms.form3().controls();
        QCOMPARE(c.combo1->currentText(), QStringLiteral("C:"));
        QCOMPARE(c.txtdysk->text(), QStringLiteral("\\kosztorys"));
        QCOMPARE(c.cmdzapisz->text(), QStringLiteral("Save"));
    }

    void driveListIsFilledOnce()
    {
        Visit visit;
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
        QPointer<Form3> first = &visit.forms.form3();
        first->controls().combo1->setEditText(QStringLiteral("D:"));
        first->controls().txtdysk->setText(QStringLiteral("\\oferta"));
        QVERIFY(first->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(visit.main.isVisible());

        visit.main.controls().zapisz->trigger();
        Ui::Form3& c = visit.forms.form3().controls();
        QCOMPARE(c.combo1->count(), 16);
        QCOMPARE(c.combo1->currentText(), QString());
        QCOMPARE(c.txtdysk->text(), QStringLiteral("\\"));
    }

    void buttonSpeaksTheLanguage_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Polish") << visit::polish << "Zapisz";
        QTest::newRow("English") << visit::english << "Save";
        QTest::newRow("German") << visit::german << "Speichern";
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
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("path");
        QTest::newRow("C: is home") << "C:" << "\\kosztorys.txt" << "/home/ania/kosztorys.txt";
        QTest::newRow("small c") << "c:" << "\\kosztorys.txt" << "/home/ania/kosztorys.txt";
        QTest::newRow("sub folder") << "C:" << "\\oferty\\maj\\kosztorys.txt" << "/home/ania/oferty/maj/kosztorys.txt";
        QTest::newRow("forward slashes") << "C:" << "/oferty/kosztorys.txt" << "/home/ania/oferty/kosztorys.txt";
        QTest::newRow("no separator after drive") << "C:" << "kosztorys.txt" << "/home/ania/kosztorys.txt";
        QTest::newRow("other drive") << "D:" << "\\kosztorys.txt" << "/mnt/d/kosztorys.txt";
        QTest::newRow("first drive") << "A:" << "\\k.txt" << "/mnt/a/k.txt";
        QTest::newRow("drive typed with folder") << "E:\\oferty" << "\\k.txt" << "/mnt/e/oferty/k.txt";
        QTest::newRow("no drive") << "" << "\\kosztorys.txt" << "/home/ania/kosztorys.txt";
        QTest::newRow("no drive, relative") << "" << "oferty\\kosztorys.txt" << "/home/ania/oferty/kosztorys.txt";
        QTest::newRow("typed folder") << "/media/usb" << "\\kosztorys.txt" << "/media/usb/kosztorys.txt";
        QTest::newRow("typed relative folder") << "pendrive" << "\\k.txt" << "/home/ania/pendrive/k.txt";
    }
    void pathResolution()
    {
        QFETCH(QString, drive);
        QFETCH(QString, rest);
        QFETCH(QString, path);
        QCOMPARE(resolveSavePath(drive, rest, QStringLiteral("/home/ania")), path);
    }

    void failuresAreReportedAndLoseNothing_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("rest"); // %1 is the temporary home
        QTest::addColumn<QString>("path"); // the file the user meant
        QTest::newRow("missing drive") << "Q:" << "\\kosztorys" << "/mnt/q/kosztorys.txt";
        QTest::newRow("missing folder") << "C:" << "\\brak\\kosztorys" << "%1/brak/kosztorys.txt";
        QTest::newRow("parent is a file") << "C:" << "\\plik\\kosztorys" << "%1/plik/kosztorys.txt";
        QTest::newRow("name too long") << "C:" << u"\\"_s + QString(300, u'k')
                                       << u"%1/"_s + QString(300, u'k') + u".txt"_s;
    }
    void failuresAreReportedAndLoseNothing()
    {
        QFETCH(QString, drive);
        QFETCH(QString, rest);
        QFETCH(QString, path);
        path = path.arg(m_home.path());
        if (drive == QLatin1String("Q:") && QFileInfo::exists(QStringLiteral("/mnt/q")))
            QSKIP("/mnt/q exists on this machine");
        QVERIFY(writeBytes(m_home.filePath(QStringLiteral("plik")), "a file, not a folder"));

        Visit visit(visit::english);
        visit.desktop.answers = {true, true};
        visit.main.controls().zakoncz->trigger(); // saving for quitting
        visit.fillAndSave(drive, rest);

        QCOMPARE(visit.desktop.warned.size(), 1);
        QVERIFY2(visit.desktop.warned[0].startsWith(QStringLiteral("The file %1 could not be saved:\n").arg(path)),
                 qPrintable(visit.desktop.warned[0]));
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
        if (geteuid() == 0) {
            // Permissions do not stop root; a read-only mount does.
            mounted = run(QStringLiteral("mount"), {u"--bind"_s, u"-o"_s, u"ro"_s, place, place})
                && run(QStringLiteral("mount"), {u"-o"_s, u"remount,bind,ro"_s, place});
            if (!mounted)
                QSKIP("running as root where a read-only mount cannot be made");
        } else {
            QVERIFY(QFile::setPermissions(place, QFile::ReadOwner | QFile::ExeOwner));
        }

        Visit visit;
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\ro\\kosztorys"));
        const QByteArray kept = fileBytes(place + QStringLiteral("/kosztorys.txt"));
        if (mounted)
            run(QStringLiteral("umount"), {place});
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
        if (!run(QStringLiteral("mount"), {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, disk}))
            QSKIP("a small disk cannot be mounted here (needs root and the right to mount)");
        const QString target = disk + QStringLiteral("/kosztorys.txt");
        QVERIFY(writeBytes(target, "old quote"));
        // Fill the disk to the last block.
        QFile filler(disk + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();

        Visit visit(visit::german);
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\full\\kosztorys"));
        const QByteArray kept = fileBytes(target);
        const QStringList left = QDir(disk).entryList(QDir::Files);
        run(QStringLiteral("umount"), {disk});

        QCOMPARE(visit.desktop.warned.size(), 1);
        QVERIFY(visit.desktop.warned[0].startsWith(QStringLiteral("Die Datei %1 konnte nicht gespeichert werden").arg(target)));
        QVERIFY(visit.forms.form3().isVisible());
        QCOMPARE(kept, QByteArray("old quote"));
        QCOMPARE(left, (QStringList{u"filler"_s, u"kosztorys.txt"_s})); // no temporary file left behind
    }

    // Only a regular file is ever replaced: a folder, a device node or a pipe
    // of that name, or a link to one, is left as it was, and the user is told.
    void targetsThatAreNoFileAreLeftAsTheyWere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("linked"); // the name is a link to it
        for (const char* kind : {"device", "pipe", "folder"}) {
            QTest::addRow("%s", kind) << kind << false;
            QTest::addRow("link to a %s", kind) << kind << true;
        }
    }
    void targetsThatAreNoFileAreLeftAsTheyWere()
    {
        QFETCH(QString, kind);
        QFETCH(bool, linked);
        const QString thing = m_home.filePath(QStringLiteral("thing"));
        const QByteArray name = QFile::encodeName(thing);
        if (kind == QLatin1String("device")) {
            // The same device as /dev/null, made in the test's own folder.
            if (mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("device nodes cannot be made here (needs root)");
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(mkfifo(name.constData(), 0666), 0);
        } else {
            QVERIFY(QDir().mkdir(thing));
        }
        const QString path = m_home.filePath(QStringLiteral("kosztorys.txt"));
        if (linked)
            QVERIFY(QFile::link(thing, path));
        else
            QVERIFY(QFile::rename(thing, path));
        QT_STATBUF before;
        QCOMPARE(QT_LSTAT(QFile::encodeName(path).constData(), &before), 0);

        Visit visit(visit::english);
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\kosztorys"));

        QCOMPARE(visit.desktop.warned,
                 QStringList{QStringLiteral("The file %1 could not be saved:\nit is not a regular file.").arg(path)});
        QVERIFY(visit.forms.form3().isVisible());
        QT_STATBUF after;
        QCOMPARE(QT_LSTAT(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        if (linked)
            QCOMPARE(QFileInfo(path).symLinkTarget(), thing);
        const QStringList left = QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), linked ? 2 : 1); // no temporary file left behind
    }

    void aLinkToAFileIsWrittenThrough()
    {
        const QString file = m_home.filePath(QStringLiteral("oferty/kosztorys-maj.txt"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(writeBytes(file, "old quote"));
        QVERIFY(QFile::link(QStringLiteral("oferty/kosztorys-maj.txt"), m_home.filePath(QStringLiteral("kosztorys.txt"))));
        Visit visit;
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\kosztorys"));
        QVERIFY(visit.desktop.warned.isEmpty());
        QVERIFY(QFileInfo(m_home.filePath(QStringLiteral("kosztorys.txt"))).isSymLink());
        QVERIFY(fileBytes(file).startsWith("Elektroniczny cennik"));
    }

    // Every legal name saves, and saves again over itself, still replacing the
    // old file at once.
    void longNamesSaveAgainAndAgain_data()
    {
        QTest::addColumn<QString>("name"); // without ".txt"
        QTest::newRow("249 bytes") << QString(245, u'k');
        QTest::newRow("250 bytes") << QString(246, u'k');
        QTest::newRow("255 bytes") << QString(251, u'k');
        QTest::newRow("254 bytes of Polish letters") << QString(125, u'ż');
    }
    void longNamesSaveAgainAndAgain()
    {
        QFETCH(QString, name);
        Visit visit(visit::english);
        visit.saveAs(QStringLiteral("C:"), QLatin1Char('\\') + name);
        visit.main.controls().dach->click();
        visit.main.controls().Command1->click();
        visit.saveAs(QStringLiteral("C:"), QLatin1Char('\\') + name);
        QCOMPARE(visit.desktop.warned, QStringList{});
        const QString path = m_home.filePath(name + QStringLiteral(".txt"));
        QVERIFY(fileBytes(path).contains("Total within benefit is 300 zlotys.\r\n"));
        QCOMPARE(QDir(m_home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    }

    void failureIsARealBox()
    {
        platform::Desktop desktop;
        Forms forms(desktop);
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok), BoxAnswerer::press(QMessageBox::Ok)});
        Form2& main = visit::openMainWindow(forms, visit::polish);
        main.controls().zapisz->trigger();
        forms.form3().controls().combo1->setEditText(QStringLiteral("C:"));
        forms.form3().controls().txtdysk->setText(QStringLiteral("\\brak\\kosztorys"));
        QTest::mouseClick(forms.form3().controls().cmdzapisz, Qt::LeftButton);
        QVERIFY(answerer.done());
        QVERIFY(answerer.texts.value(1).startsWith(
            QStringLiteral("Nie udało się zapisać pliku %1/brak/kosztorys.txt").arg(m_home.path())));
        QVERIFY(forms.form3().isVisible());
    }
};

QTEST_MAIN(TestForm3)
#include "tst_form3.moc"
