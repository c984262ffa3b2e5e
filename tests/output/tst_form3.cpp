#include "boxes.h"
#include "discount/form4.h"
#include "files.h"
#include "home.h"
#include "output/estimatefile.h"
#include "output/form3.h"
#include "savedfile.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <qplatformdefs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
using visit::Visit;

// Runs a command, quietly; true when it exits 0.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

constexpr uid_t nobody = 65534; // another user, and the group of that name

// Runs a command as nobody; true when it exits 0.
bool runAsNobody(const QStringList& command)
{
    return run(QStringLiteral("setpriv"),
               QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s} + command);
}

// The test process (as root) acting as another user for a while: its
// effective user and group, and no other groups, as any user who is not root
// would be. For the user it already is, nothing changes.
class ActingAs {
public:
    ActingAs(uid_t user, gid_t group)
        : m_user(geteuid())
        , m_group(getegid())
        , m_groups(size_t(qMax(getgroups(0, nullptr), 0)))
        , m_switched(user != m_user || group != m_group)
    {
        m_groups.resize(size_t(qMax(getgroups(int(m_groups.size()), m_groups.data()), 0)));
        m_acting = !m_switched || (setgroups(0, nullptr) == 0 && setegid(group) == 0 && seteuid(user) == 0);
    }
    ~ActingAs()
    {
        if (m_switched
            && (seteuid(m_user) != 0 || setegid(m_group) != 0 || setgroups(m_groups.size(), m_groups.data()) != 0))
            qFatal("could not be root again");
    }
    bool acting() const { return m_acting; }

private:
    uid_t m_user;
    gid_t m_group;
    std::vector<gid_t> m_groups;
    bool m_switched;
    bool m_acting = false;
};

// A folder of the test's own with the rights given, such as a shared 1777
// folder like /tmp, owned by root or by nobody.
struct SharedFolder {
    QTemporaryDir dir;
    SharedFolder(mode_t mode, uid_t owner = geteuid(), const QString& under = QDir::tempPath())
        : dir(under + QStringLiteral("/tst_form3-XXXXXX"))
    {
        const QByteArray name = QFile::encodeName(dir.path());
        ok = dir.isValid() && chown(name.constData(), owner, owner == nobody ? nobody : getegid()) == 0
            && chmod(name.constData(), mode) == 0;
    }
    QString filePath(const QString& name) const { return dir.filePath(name); }
    bool ok = false;
};

// What makes a file the file it is, but its content: owner, group, rights,
// names and extended attributes, the access list among them.
QString identity(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    QT_STATBUF status;
    if (QT_LSTAT(name.constData(), &status) != 0)
        return QStringLiteral("missing");
    QString told = QStringLiteral("owner %1:%2 mode %3 names %4")
                       .arg(status.st_uid)
                       .arg(status.st_gid)
                       .arg(status.st_mode, 0, 8)
                       .arg(status.st_nlink);
    QByteArray names(64 * 1024, '\0');
    names.truncate(qMax<ssize_t>(llistxattr(name.constData(), names.data(), names.size()), 0));
    QList<QByteArray> sorted = names.split('\0');
    std::sort(sorted.begin(), sorted.end());
    for (const QByteArray& attribute : sorted) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(64 * 1024, '\0');
        value.truncate(
            qMax<ssize_t>(lgetxattr(name.constData(), attribute.constData(), value.data(), value.size()), 0));
        told += QStringLiteral(" %1=%2").arg(QString::fromLatin1(attribute), QString::fromLatin1(value.toHex()));
    }
    return told;
}

// Everything in a folder, hidden names too.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Runs setfacl or setfattr on a file. Without the tool the test fails, as
// scripts/deps test installs it; a file system that keeps no such thing
// skips the test. False when the test is to stop.
bool setAttributes(const QString& tool, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        QTest::qFail(qPrintable(tool + u" is missing: scripts/deps test installs it"_s), __FILE__, __LINE__);
        return false;
    }
    if (!run(tool, arguments)) {
        QTest::qSkip(qPrintable(tool + u" failed: this file system keeps no such attribute"_s), __FILE__, __LINE__);
        return false;
    }
    return true;
}

// The helper program, copied where another user may run it.
QString helperIn(const QString& folder)
{
    const QString copy = folder + QStringLiteral("/savehelper");
    if (!QFileInfo::exists(copy)) {
        QFile::copy(QStringLiteral(SAVEHELPER), copy);
        QFile::setPermissions(copy,
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                  | QFile::ExeGroup);
    }
    return copy;
}

// strace attached to this process while it saves: the named system call
// fails (or kills) as told, on the one file or folder given (-P). Ended by
// its process id when the save is done, which lets the process go on.
class Injected {
public:
    Injected(const QString& inject, const QString& path)
    {
        m_strace.setReadChannel(QProcess::StandardError);
        m_strace.start(u"strace"_s,
                       {u"-o"_s, u"/dev/null"_s, u"-e"_s, u"inject="_s + inject, u"-P"_s, path, u"-p"_s,
                        QString::number(getpid())});
        QByteArray said;
        while (!said.contains("attached") && m_strace.waitForReadyRead(10000))
            said += m_strace.readAll();
        m_attached = said.contains("attached");
        if (!m_attached)
            m_why = QString::fromLocal8Bit(said).trimmed();
    }
    ~Injected()
    {
        m_strace.terminate();
        m_strace.waitForFinished(10000);
    }
    bool attached() const { return m_attached; }
    QString why() const { return m_why; }

private:
    QProcess m_strace;
    bool m_attached = false;
    QString m_why;
};

// A read lease on the file, as a file server holds one for its client, never
// given up: the lease's break signal is ignored.
class HeldLease {
public:
    explicit HeldLease(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        m_held = m_fd >= 0 && ::sigaction(SIGRTMIN + 2, &ignore, nullptr) == 0
            && ::fcntl(m_fd, F_SETSIG, SIGRTMIN + 2) == 0 && ::fcntl(m_fd, F_SETLEASE, F_RDLCK) == 0;
    }
    ~HeldLease()
    {
        if (m_fd >= 0) {
            ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
            ::close(m_fd);
        }
    }
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

// The copy of a file's old content a save left beside it.
QString copyIn(const QString& folder)
{
    const QStringList copies = QDir(folder).entryList({u".cennik-*~"_s}, QDir::Files | QDir::Hidden);
    return copies.size() == 1 ? folder + u'/' + copies[0] : QString();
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
        // clang-format off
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
        // clang-format on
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
        // clang-format off
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("rest"); // %1 is the temporary home
        QTest::addColumn<QString>("path"); // the file the user meant
        QTest::newRow("missing drive") << "Q:" << "\\kosztorys" << "/mnt/q/kosztorys.txt";
        QTest::newRow("missing folder") << "C:" << "\\brak\\kosztorys" << "%1/brak/kosztorys.txt";
        QTest::newRow("parent is a file") << "C:" << "\\plik\\kosztorys" << "%1/plik/kosztorys.txt";
        QTest::newRow("name too long") << "C:" << u"\\"_s + QString(300, u'k')
                                       << u"%1/"_s + QString(300, u'k') + u".txt"_s;
        // clang-format on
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
            // A file the user may write is written where it lies even in a
            // folder that may not be changed: read-only, both.
            QVERIFY(QFile::setPermissions(place + QStringLiteral("/kosztorys.txt"), QFile::ReadOwner));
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
        while (filler.write(block) == block.size()) { }
        filler.close();

        Visit visit(visit::german);
        visit.saveAs(QStringLiteral("C:"), QStringLiteral("\\full\\kosztorys"));
        const QByteArray kept = fileBytes(target);
        const QStringList left = QDir(disk).entryList(QDir::Files);
        run(QStringLiteral("umount"), {disk});

        QCOMPARE(visit.desktop.warned.size(), 1);
        QVERIFY(visit.desktop.warned[0].startsWith(
            QStringLiteral("Die Datei %1 konnte nicht gespeichert werden").arg(target)));
        QVERIFY(visit.forms.form3().isVisible());
        QCOMPARE(kept, QByteArray("old quote"));
        QCOMPARE(left, (QStringList{u"filler"_s, u"kosztorys.txt"_s})); // no temporary file left behind
    }

    // Only a regular file is ever replaced: a folder, a device node or a pipe
    // of that name, or a link to one, is left as it was, and the user is told.
    void targetsThatAreNoFileAreLeftAsTheyWere_data()
    {
        // clang-format off
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("linked"); // the name is a link to it
        for (const char* kind : {"device", "pipe", "folder"}) {
            QTest::addRow("%s", kind) << kind << false;
            QTest::addRow("link to a %s", kind) << kind << true;
        }
        // clang-format on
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
        const QStringList left =
            QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), linked ? 2 : 1); // no temporary file left behind
    }

    void aLinkToAFileIsWrittenThrough()
    {
        const QString file = m_home.filePath(QStringLiteral("oferty/kosztorys-maj.txt"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(writeBytes(file, "old quote"));
        QVERIFY(
            QFile::link(QStringLiteral("oferty/kosztorys-maj.txt"), m_home.filePath(QStringLiteral("kosztorys.txt"))));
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
        // clang-format off
        QTest::addColumn<QString>("name"); // without ".txt"
        QTest::newRow("249 bytes") << QString(245, u'k');
        QTest::newRow("250 bytes") << QString(246, u'k');
        QTest::newRow("255 bytes") << QString(251, u'k');
        QTest::newRow("254 bytes of Polish letters") << QString(125, u'ż');
        // clang-format on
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
        QVERIFY(fileBytes(path).contains(savedTotal(platform::Language::English, u"300"_s)));
        QCOMPARE(QDir(m_home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    }

    // A link is followed only where the system's protection for shared
    // folders would follow it, whatever its setting: in a sticky folder
    // anyone may write, another user's link is refused unless that user owns
    // the folder. A link to nothing never makes a file.
    void linksAreFollowedOnlyWhereTheSystemWould_data()
    {
        // clang-format off
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<bool>("folderIsTheirs"); // the shared folder is nobody's, not the user's
        QTest::addColumn<bool>("linkIsTheirs");   // nobody planted the link
        QTest::addColumn<bool>("dangling");       // it leads nowhere
        QTest::addColumn<bool>("onTheWay");       // the link is a folder of the path, not the file
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("refusal"); // empty: written through
        const QString refused = u"it is another user's link in a shared folder, which is not followed."_s;
        QTest::newRow("another user's link in a sticky folder")
            << 01777u << false << true << false << false << visit::english << refused;
        QTest::newRow("another user's dangling link in a sticky folder")
            << 01777u << false << true << true << false << visit::polish
            << u"to dowiązanie innego użytkownika we wspólnym folderze; program za nim nie idzie."_s;
        QTest::newRow("another user's link as a folder on the way")
            << 01777u << false << true << false << true << visit::german
            << u"das ist eine Verknüpfung eines anderen Benutzers in einem gemeinsamen Ordner, der nicht gefolgt wird."_s;
        QTest::newRow("the folder owner's link in a sticky folder")
            << 01777u << true << true << false << false << visit::english << QString();
        QTest::newRow("another user's link in a folder that is not sticky")
            << 0777u << false << true << false << false << visit::english << QString();
        QTest::newRow("the user's own link in a sticky folder")
            << 01777u << false << false << false << false << visit::english << QString();
        QTest::newRow("the user's own dangling link")
            << 01777u << false << false << true << false << visit::english
            << u"it is a link to a file that does not exist."_s;
        QTest::newRow("the user's own dangling link, in German")
            << 0755u << false << false << true << false << visit::german
            << u"das ist eine Verknüpfung auf eine Datei, die es nicht gibt."_s;
        // clang-format on
    }
    void linksAreFollowedOnlyWhereTheSystemWould()
    {
        QFETCH(uint, folderMode);
        QFETCH(bool, folderIsTheirs);
        QFETCH(bool, linkIsTheirs);
        QFETCH(bool, dangling);
        QFETCH(bool, onTheWay);
        QFETCH(QString, flag);
        QFETCH(QString, refusal);
        if (geteuid() != 0 && (folderIsTheirs || linkIsTheirs))
            QSKIP("another user's link or folder needs the test to run as root");
        // The user's own file elsewhere, which only the user may read.
        const QString own = m_home.filePath(QStringLiteral("oferty/kosztorys.txt"));
        QVERIFY(QDir().mkpath(QFileInfo(own).path()));
        QVERIFY(writeBytes(own, "the user's own quote"));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner));
        const QString target = dangling ? m_home.filePath(QStringLiteral("oferty/nowy.txt")) : own;

        SharedFolder shared(folderMode, folderIsTheirs ? nobody : geteuid());
        QVERIFY(shared.ok);
        const QString link =
            onTheWay ? shared.filePath(QStringLiteral("oferty")) : shared.filePath(QStringLiteral("kosztorys.txt"));
        const QString linked = onTheWay ? QFileInfo(own).path() : target;
        if (linkIsTheirs)
            QVERIFY(runAsNobody({u"ln"_s, u"-s"_s, linked, link}));
        else
            QVERIFY(QFile::link(linked, link));

        Visit visit(qPrintable(flag));
        visit.saveAs(shared.dir.path(), onTheWay ? u"\\oferty\\kosztorys"_s : u"\\kosztorys"_s);

        const QString path = onTheWay ? shared.filePath(QStringLiteral("oferty/kosztorys.txt")) : link;
        if (refusal.isEmpty()) {
            QCOMPARE(visit.desktop.warned, QStringList{});
            QVERIFY(fileBytes(own).startsWith(savedHeading(platform::Language::English)));
        } else {
            QCOMPARE(visit.desktop.warned.size(), 1);
            const QString prefix = visit.desktop.warned[0].section(u'\n', 0, 0);
            QVERIFY2(prefix.contains(path), qPrintable(visit.desktop.warned[0]));
            QCOMPARE(visit.desktop.warned[0].section(u'\n', 1), refusal);
            QVERIFY(visit.forms.form3().isVisible());
            QCOMPARE(fileBytes(own), QByteArray("the user's own quote"));
        }
        QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("oferty/nowy.txt"))));
        QCOMPARE(QFileInfo(link).symLinkTarget(), linked);
        QCOMPARE(QFile::permissions(own) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }

    // A saved-over file stays the same file: its owner, group, rights, access
    // list, extended attributes and other names. Where the folder may not be
    // changed but the file may be written, the file is written where it lies.
    void aSavedOverFileStaysTheFile_data()
    {
        // clang-format off
        QTest::addColumn<QString>("kind");
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<bool>("clerkIsNobody"); // the user saving is not root and owns nothing here
        QTest::newRow("a file of the user's own") << "own" << 0755u << false;
        QTest::newRow("another owner and group") << "owner" << 0755u << false;
        QTest::newRow("an access list") << "acl" << 0755u << false;
        QTest::newRow("an extended attribute") << "xattr" << 0755u << false;
        QTest::newRow("a second hard link") << "hardlink" << 0755u << false;
        QTest::newRow("a folder the user may not change") << "writable" << 0755u << true;
        QTest::newRow("a sticky folder, another owner's writable file") << "writable" << 01777u << true;
        // clang-format on
    }
    void aSavedOverFileStaysTheFile()
    {
        QFETCH(QString, kind);
        QFETCH(uint, folderMode);
        QFETCH(bool, clerkIsNobody);
        if (geteuid() != 0 && (clerkIsNobody || kind == QLatin1String("owner")))
            QSKIP("another user needs the test to run as root");
        SharedFolder shared(folderMode);
        QVERIFY(shared.ok);
        const QString path = shared.filePath(QStringLiteral("kosztorys.txt"));
        const QString other = shared.filePath(QStringLiteral("kopia.txt"));
        QVERIFY(writeBytes(path,
                           "old quote, longer than the new one will be........................................"
                           "......................................................................................"
                           "......................................................................................"));
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(chmod(name.constData(), 0640), 0);
        if (kind == QLatin1String("owner")) {
            QCOMPARE(chown(name.constData(), nobody, nobody), 0);
        } else if (kind == QLatin1String("acl")) {
            if (!setAttributes(QStringLiteral("setfacl"), {u"-m"_s, u"u:nobody:rw-,g::r--"_s, path}))
                return;
        } else if (kind == QLatin1String("xattr")) {
            if (!setAttributes(QStringLiteral("setfattr"),
                               {u"-n"_s, u"user.cennik.note"_s, u"-v"_s, u"lakiernia"_s, path}))
                return;
        } else if (kind == QLatin1String("hardlink")) {
            QCOMPARE(::link(name.constData(), QFile::encodeName(other).constData()), 0);
        } else if (kind == QLatin1String("writable")) {
            QCOMPARE(chmod(name.constData(), 0666), 0);
        }
        const QString before = identity(path);

        Visit visit(visit::english);
        visit.main.controls().zapisz->trigger();
        {
            ActingAs clerk(clerkIsNobody ? nobody : geteuid(), clerkIsNobody ? nobody : getegid());
            QVERIFY(clerk.acting());
            visit.fillAndSave(shared.dir.path(), QStringLiteral("\\kosztorys"));
        }

        QCOMPARE(visit.desktop.warned, QStringList{});
        const QByteArray saved = fileBytes(path);
        QVERIFY2(saved.startsWith(savedHeading(platform::Language::English))
                     && saved.endsWith(savedSurname(platform::Language::English, {})),
                 saved.constData());
        QCOMPARE(identity(path), before);
        if (kind == QLatin1String("hardlink"))
            QCOMPARE(fileBytes(other), saved);
        QCOMPARE(entries(shared.dir.path()).size(), kind == QLatin1String("hardlink") ? 2 : 1);
    }

    // The new content is never readable by anyone the final file would not
    // let read it: another user who opens every file the moment it appears in
    // a shared folder gets none of them while a 0600 file is saved over.
    void nobodyReadsTheNewContentEarly()
    {
        if (geteuid() != 0)
            QSKIP("the reader is another user, which needs the test to run as root");
        SharedFolder shared(01777);
        QVERIFY(shared.ok);
        const QString path = shared.filePath(QStringLiteral("kosztorys.txt"));
        QVERIFY(writeBytes(path, "old quote"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        SharedFolder tools(0755);
        QVERIFY(tools.ok);
        QProcess reader;
        reader.start(QStringLiteral("setpriv"),
                     {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s, helperIn(tools.dir.path()),
                      u"watch"_s, shared.dir.path()});
        QVERIFY(reader.waitForReadyRead(10000));
        QCOMPARE(reader.readLine(), QByteArray("watching\n"));

        const mode_t mask = umask(022);
        Visit visit;
        for (int save = 0; save < 200; ++save)
            visit.saveAs(shared.dir.path(), QStringLiteral("\\kosztorys"));
        umask(mask);
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(10000));

        QCOMPARE(visit.desktop.warned, QStringList{});
        const QStringList counts = QString::fromLatin1(reader.readAll().trimmed()).split(QStringLiteral(" of "));
        QCOMPARE(counts.size(), 2);
        QVERIFY2(counts[1].toInt() > 0, "the reader saw no file appear: the test proves nothing");
        QCOMPARE(counts[0].toInt(), 0);
        QCOMPARE(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }

    // What went wrong while saving is told in the clerk's terms, and a save
    // whose new content is in place is not told as one that did not happen.
    // One row a message; %1 is the file, %2 the copy of its old content.
    void saveProblemsAreToldInTheClerksWords_data()
    {
        // clang-format off
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("told");    // an OK box: the file was saved
        QTest::addColumn<QString>("content"); // the file afterwards: old or new
        QTest::newRow("another user's file in a shared folder")
            << "planted" << visit::polish
            << u"Nie udało się zapisać pliku %1:\nto plik innego użytkownika we wspólnym folderze; program go nie nadpisuje."_s
            << false << "old";
        QTest::newRow("the file system does not allow it")
            << "immutable" << visit::english
            << u"The file %1 could not be saved:\nthe disk's file system does not allow this."_s << false << "old";
        QTest::newRow("the folder changed while saving")
            << "name taken away" << visit::german
            << u"Die Datei %1 konnte nicht gespeichert werden:\nder Ordner hat sich beim Speichern geändert."_s
            << false << "old";
        QTest::newRow("another program holds the file")
            << "lease" << visit::polish
            << u"Nie udało się zapisać pliku %1:\nplik ciągle się zmienia albo trzyma go inny program; spróbuj jeszcze raz."_s
            << false << "old";
        QTest::newRow("saved, but the disk did not confirm it")
            << "folder sync fails" << visit::english
            << u"The file %1 was saved, but the disk did not confirm it:\nInput/output error"_s << false << "new";
        QTest::newRow("the old content could not be put back")
            << "put back fails" << visit::german
            << u"Die Datei %1 konnte nicht gespeichert werden:\nInput/output error\nDer bisherige Inhalt ist in %2 aufbewahrt."_s
            << false << "torn";
        QTest::newRow("an earlier save was cut short")
            << "killed earlier" << visit::english
            << u"The file %1 was saved. An earlier save of it was cut short; the content it had before is kept in %2."_s
            << true << "new";
        // clang-format on
    }
    void saveProblemsAreToldInTheClerksWords()
    {
        QFETCH(QString, situation);
        QFETCH(QString, flag);
        QFETCH(QString, message);
        QFETCH(bool, told);
        QFETCH(QString, content);
        if (geteuid() != 0)
            QSKIP("another user's file, a file flag, a lease and strace's injection need the test to run as root");
        SharedFolder folder(situation == u"planted"_s ? 01777 : 0755);
        QVERIFY(folder.ok);
        const QString path = folder.filePath(u"kosztorys.txt"_s);
        const QByteArray name = QFile::encodeName(path);
        // Longer than the new quote, so that the old length must be cut.
        const QByteArray old = "old quote" + QByteArray(400, '.') + "\r\n";
        QVERIFY(writeBytes(path, old));
        const bool inPlace = situation == u"put back fails"_s || situation == u"killed earlier"_s;
        if (inPlace)
            QCOMPARE(::link(name.constData(), QFile::encodeName(folder.filePath(u"kopia.txt"_s)).constData()), 0);
        if (situation == u"planted"_s) {
            QCOMPARE(chown(name.constData(), nobody, nobody), 0);
        } else if (situation == u"immutable"_s && !run(u"chattr"_s, {u"+i"_s, path})) {
            QSKIP("this file system keeps no such flag");
        } else if (situation == u"killed earlier"_s) {
            QProcess strace;
            strace.start(u"strace"_s,
                         {u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"inject=ftruncate:signal=SIGKILL"_s,
                          u"-P"_s, path, QStringLiteral(SAVEHELPER), u"once"_s, path, u"cut short"_s});
            QVERIFY(strace.waitForFinished(60000));
            QVERIFY2(!copyIn(folder.dir.path()).isEmpty(), "the killed save left no copy: the test proves nothing");
        }

        Visit visit(qPrintable(flag));
        visit.main.controls().zapisz->trigger();
        {
            std::optional<Injected> injected;
            if (situation == u"name taken away"_s)
                injected.emplace(u"renameat,renameat2:error=ENOENT"_s, folder.dir.path());
            else if (situation == u"folder sync fails"_s)
                injected.emplace(u"fsync:error=EIO"_s, folder.dir.path());
            else if (situation == u"put back fails"_s)
                injected.emplace(u"ftruncate:error=EIO"_s, path);
            if (injected && !injected->attached())
                QSKIP(qPrintable(u"strace may not attach here: "_s + injected->why()));
            std::optional<HeldLease> lease;
            if (situation == u"lease"_s) {
                lease.emplace(path);
                if (!lease->held())
                    QSKIP("this file system gives no leases");
                // Held past the wait: the wait is made nothing, not waited out.
                platform::setLeaseWait(std::chrono::milliseconds(0));
            }
            visit.fillAndSave(folder.dir.path(), u"\\kosztorys"_s);
            platform::setLeaseWait(std::chrono::seconds(5));
        }
        run(u"chattr"_s, {u"-i"_s, path});

        const QString kept = copyIn(folder.dir.path());
        const QString expected = message.contains(u"%2"_s) ? message.arg(path, kept) : message.arg(path);
        QCOMPARE(told ? visit.desktop.told : visit.desktop.warned, QStringList{expected});
        QCOMPARE(told ? visit.desktop.warned : visit.desktop.told, QStringList{});
        QCOMPARE(visit.forms.form3().isVisible(), !told);
        const QByteArray saved = fileBytes(path);
        if (content == u"old"_s)
            QCOMPARE(saved, old);
        else if (content == u"new"_s)
            QVERIFY2(saved.startsWith(savedHeading(platform::Language::English)), saved.constData());
        if (!kept.isEmpty())
            QCOMPARE(fileBytes(kept), old);
    }

    // A new file gets the rights any new file gets there: 0666 less the
    // umask, or what the folder's default access list gives.
    void aNewFileGetsTheUsualRights_data()
    {
        // clang-format off
        QTest::addColumn<uint>("mask");
        QTest::addColumn<QString>("defaults"); // the folder's default access list, for setfacl -d -m
        QTest::newRow("umask 022") << 022u << QString();
        QTest::newRow("umask 077") << 077u << QString();
        QTest::newRow("a default access list") << 022u << u"u::rwx,u:nobody:rw-,g::r-x,o::---"_s;
        // clang-format on
    }
    void aNewFileGetsTheUsualRights()
    {
        QFETCH(uint, mask);
        QFETCH(QString, defaults);
        SharedFolder folder(0755);
        QVERIFY(folder.ok);
        if (!defaults.isEmpty()
            && !setAttributes(QStringLiteral("setfacl"), {u"-d"_s, u"-m"_s, defaults, folder.dir.path()}))
            return;
        const mode_t was = umask(mask);
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("usual.txt")), "made as any program makes a file"));
        Visit visit;
        visit.saveAs(folder.dir.path(), QStringLiteral("\\kosztorys"));
        umask(was);
        QCOMPARE(visit.desktop.warned, QStringList{});
        QCOMPARE(identity(folder.filePath(QStringLiteral("kosztorys.txt"))),
                 identity(folder.filePath(QStringLiteral("usual.txt"))));
    }

    // A save killed at any moment leaves the old file or the new one, never a
    // mix, and no temporary file: none is left once the next save is done,
    // nor what the earlier versions left.
    void aKilledSaveLeavesNoTemporaryFile()
    {
        // In memory where the system has it: a kill lands between the save's
        // calls as it does on a disk, without waiting for the disk's syncs
        // three hundred times.
        const QString memory = QStringLiteral("/dev/shm");
        SharedFolder folder(0755, geteuid(), QFileInfo(memory).isWritable() ? memory : QDir::tempPath());
        QVERIFY(folder.ok);
        const QString path = folder.filePath(QStringLiteral("kosztorys.txt"));
        QVERIFY(writeBytes(path, "old quote\r\n"));
        const QSet<QByteArray> whole{"old quote\r\n", "first\r\n", "second, longer than the first\r\n"};
        QProcess saver;
        saver.start(QStringLiteral(SAVEHELPER),
                    {u"kills"_s, u"300"_s, path, u"first"_s, u"second, longer than the first"_s});
        QVERIFY(saver.waitForFinished(120000));
        QCOMPARE(saver.exitCode(), 0);
        const QList<QByteArray> afterKills = saver.readAllStandardOutput().split('\n');
        QCOMPARE(afterKills.size(), 301);
        int torn = 0;
        for (const QByteArray& content : afterKills.first(300))
            torn += whole.contains(QByteArray::fromHex(content)) ? 0 : 1;
        const QStringList left = entries(folder.dir.path());
        qInfo("left right after the kills: %s", qPrintable(left.join(u' ')));
        QCOMPARE(torn, 0);
        // What the earlier versions left, an hour ago, goes too.
        QFile earlier(folder.filePath(QStringLiteral(".cennik-0123abcd")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        QVERIFY(earlier.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        earlier.close();

        Visit visit;
        visit.saveAs(folder.dir.path(), QStringLiteral("\\kosztorys"));
        QCOMPARE(visit.desktop.warned, QStringList{});
        QCOMPARE(entries(folder.dir.path()), QStringList{u"kosztorys.txt"_s});
    }

    // Once the file is in place its folder is synced too, so that a power
    // cut cannot undo a save already reported: read from the system calls of
    // a save, new and over an old file.
    void theFolderIsSyncedAfterTheFileIsInPlace_data()
    {
        // clang-format off
        QTest::addColumn<bool>("existing");
        QTest::newRow("a new file") << false;
        QTest::newRow("over an old file") << true;
        // clang-format on
    }
    void theFolderIsSyncedAfterTheFileIsInPlace()
    {
        QFETCH(bool, existing);
        SharedFolder folder(0755);
        QVERIFY(folder.ok);
        const QString path = folder.filePath(QStringLiteral("kosztorys.txt"));
        if (existing)
            QVERIFY(writeBytes(path, "old quote"));
        const QString log = folder.filePath(QStringLiteral("calls"));
        QProcess strace;
        // The leak detector of the error-detecting build cannot work under
        // a tracer; the other tests run the helper with it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        strace.setProcessEnvironment(environment);
        strace.start(QStringLiteral("strace"),
                     {u"-f"_s, u"-y"_s, u"-qq"_s, u"-o"_s, log, u"-e"_s,
                      u"trace=fsync,fdatasync,rename,renameat,renameat2,link,linkat"_s, QStringLiteral(SAVEHELPER),
                      u"once"_s, path, u"new quote"_s});
        if (!strace.waitForFinished(60000) || strace.exitCode() != 0) {
            const QByteArray error = strace.readAllStandardError();
            if (error.contains("ptrace(PTRACE_") && error.contains("Operation not permitted"))
                QSKIP("strace may not trace here");
            QFAIL(qPrintable(u"strace or the save failed: "_s + QString::fromLocal8Bit(error)));
        }
        QCOMPARE(fileBytes(path), QByteArray("new quote\r\n"));
        const QStringList calls = QString::fromLocal8Bit(fileBytes(log)).split(u'\n');
        qsizetype placed = -1;
        for (qsizetype at = 0; at < calls.size(); ++at) {
            if (calls[at].contains(QRegularExpression(QStringLiteral("\\b(rename|link)\\w*\\(.*\\) += 0$"))))
                placed = at;
        }
        QVERIFY2(placed >= 0, qPrintable(calls.join(u'\n')));
        const QRegularExpression folderSync(
            QStringLiteral("fsync\\(\\d+<%1>\\) += 0$").arg(QRegularExpression::escape(folder.dir.path())));
        bool synced = false;
        for (qsizetype at = placed + 1; at < calls.size(); ++at)
            synced = synced || calls[at].contains(folderSync);
        QVERIFY2(synced, qPrintable(calls.join(u'\n')));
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
        const QString path = resolveSavePath(QStringLiteral("C:"), QStringLiteral("\\kosztorys.txt"));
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
        if (getpwuid(unknown))
            QSKIP("user 54321 is known here");
        Visit visit(qPrintable(flag));
        visit.main.controls().zapisz->trigger();
        qunsetenv("HOME");
        {
            ActingAs stranger(unknown, unknown);
            QVERIFY(stranger.acting());
            visit.fillAndSave(QStringLiteral("C:"), QStringLiteral("\\kosztorys"));
        }
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QCOMPARE(visit.desktop.warned, QStringList{message});
        QVERIFY(visit.forms.form3().isVisible());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/kosztorys.txt")));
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
