// platform::replaceFile() on the disks a shop saves to, in the situations
// that matter, each read back from the disk: one table of cases. The disks
// are made here (FAT, exFAT and NTFS images through FUSE, a bindfs mount, a
// tmpfs) where the machine allows it; a row on a disk that could not be made
// is skipped, saying why. A save killed or failed at a named system call runs
// in the save tests' second process under strace. Then what a save keeps of
// the file and of the names around it, and who may read it meanwhile.
#include "command.h"
#include "filereplace.h"
#include "files.h"
#include "keptcopies.h"
#include "lease.h"
#include "otheruser.h"
#include "strace.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;
using Outcome = platform::ReplaceResult::Outcome;

namespace {
const QByteArray oldContent = "old quote, longer than the new one, so that it must be cut........\r\n";
const QByteArray newContent = "new quote\r\n";

// Everything in a folder, hidden names too.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What makes a file the file it is, but its content: owner, group, rights,
// names and extended attributes, the access list among them.
QString identity(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    if (::lstat(name.constData(), &status) != 0)
        return u"missing"_s;
    QString told = u"owner %1:%2 mode %3 names %4"_s.arg(status.st_uid)
                       .arg(status.st_gid)
                       .arg(status.st_mode, 0, 8)
                       .arg(status.st_nlink);
    QByteArray names(64 * 1024, '\0');
    names.truncate(qMax<ssize_t>(::llistxattr(name.constData(), names.data(), names.size()), 0));
    QList<QByteArray> sorted = names.split('\0');
    std::sort(sorted.begin(), sorted.end());
    for (const QByteArray& attribute : sorted) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(64 * 1024, '\0');
        value.truncate(
            qMax<ssize_t>(::lgetxattr(name.constData(), attribute.constData(), value.data(), value.size()), 0));
        told += u" %1=%2"_s.arg(QString::fromLatin1(attribute), QString::fromLatin1(value.toHex()));
    }
    return told;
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
    if (!commandError(QStringList{tool} + arguments).isEmpty()) {
        QTest::qSkip(qPrintable(tool + u" failed: this file system keeps no such attribute"_s), __FILE__, __LINE__);
        return false;
    }
    return true;
}

int outcomeOf(const QString& path, const QByteArray& bytes, QString* kept = nullptr, QStringList* cutShort = nullptr)
{
    const platform::ReplaceResult result = platform::replaceFile(path, bytes);
    if (kept)
        *kept = result.kept;
    if (cutShort)
        *cutShort = result.cutShort;
    return int(result.outcome);
}
} // namespace

// The file systems a row can be on: the test's own temporary folder, and the
// mounts made here.
class Disks {
public:
    ~Disks()
    {
        // Only what was mounted here, newest first.
        for (auto mount = m_mounted.crbegin(); mount != m_mounted.crend(); ++mount)
            commandError({u"umount"_s, *mount});
        // The GNOME share's daemons, which end their own helpers as they go.
        for (QProcess* daemon : {&m_gvfsd, &m_bus}) {
            if (daemon->state() != QProcess::NotRunning) {
                daemon->terminate();
                daemon->waitForFinished(10000);
            }
        }
        if (!m_loop.isEmpty())
            commandError({u"losetup"_s, u"-d"_s, m_loop});
    }

    // Makes each disk it can; a missing tool fails, naming it.
    QString make()
    {
        if (!m_base.isValid())
            return u"no temporary folder"_s;
        m_roots[u"local"_s] = m_base.filePath(u"local"_s);
        QDir().mkpath(m_roots[u"local"_s]);
        for (const QString& tool :
             {u"mkfs.exfat"_s, u"mount.exfat-fuse"_s, u"mkfs.vfat"_s, u"fusefat"_s, u"mkntfs"_s, u"ntfs-3g"_s,
              u"bindfs"_s, u"losetup"_s, u"strace"_s, u"setpriv"_s, u"chattr"_s, u"dbus-daemon"_s, u"gio"_s}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()
                && QStandardPaths::findExecutable(tool, {u"/sbin"_s, u"/usr/sbin"_s}).isEmpty())
                return tool + u" is missing: scripts/deps test installs it"_s;
        }
        if (geteuid() != 0) {
            for (const char* disk : {"tmpfs", "exfat", "fat", "ntfs", "bindfs", "gvfs"})
                m_why[QString::fromLatin1(disk)] = u"mounting a disk needs the test to run as root"_s;
            return {};
        }
        mount(u"tmpfs"_s, [](const QString& at) {
            return commandError({u"mount"_s, u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=4m"_s, u"tmpfs"_s, at});
        });
        mount(u"exfat"_s, [this](const QString& at) {
            const QString image = makeImage(u"exfat"_s);
            if (const QString error = commandError({u"mkfs.exfat"_s, image}); !error.isEmpty())
                return error;
            // exfat-fuse mounts a block device only.
            QProcess losetup;
            losetup.start(u"losetup"_s, {u"-f"_s, u"--show"_s, image});
            if (!losetup.waitForFinished(10000) || losetup.exitCode() != 0)
                return u"no loop device: "_s + QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed();
            m_loop = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
            return commandError({u"mount.exfat-fuse"_s, m_loop, at});
        });
        mount(u"fat"_s, [this](const QString& at) {
            const QString image = makeImage(u"fat"_s);
            if (const QString error = commandError({u"mkfs.vfat"_s, image}); !error.isEmpty())
                return error;
            return commandError({u"fusefat"_s, u"-o"_s, u"rw+"_s, image, at});
        });
        mount(u"ntfs"_s, [this](const QString& at) {
            const QString image = makeImage(u"ntfs"_s);
            if (const QString error = commandError({u"mkntfs"_s, u"-q"_s, u"-F"_s, u"-f"_s, image}); !error.isEmpty())
                return error;
            // As a desktop mounts it: no name Windows could not open.
            return commandError({u"ntfs-3g"_s, u"-o"_s, u"windows_names"_s, image, at});
        });
        mountGvfs();
        mount(u"bindfs"_s, [this](const QString& at) {
            const QString under = m_base.filePath(u"bindfs-under"_s);
            QDir().mkpath(under);
            return commandError({u"bindfs"_s, under, at});
        });
        return {};
    }

    // Where a row on that disk starts its folder; empty, with the reason,
    // where the disk could not be made.
    QString root(const QString& disk, QString& why) const
    {
        why = m_why.value(disk);
        return m_roots.value(disk);
    }

    QString base() const { return m_base.path(); }

private:
    template <typename Mount> void mount(const QString& disk, Mount how)
    {
        const QString at = m_base.filePath(disk);
        QDir().mkpath(at);
        if (const QString error = how(at); !error.isEmpty()) {
            m_why[disk] = disk + u" could not be mounted here: "_s + error;
            return;
        }
        m_mounted << at;
        m_roots[disk] = at;
    }

    // A GNOME share: gvfs's own daemon on a session bus of the test's own,
    // its FUSE daemon under a runtime folder of the test's own, and its local
    // test backend serving a folder of the test's own.
    void mountGvfs()
    {
        const QString daemon = u"/usr/libexec/gvfsd"_s;
        if (!QFileInfo(daemon).isExecutable() || !QFileInfo(u"/usr/libexec/gvfsd-fuse"_s).isExecutable()) {
            m_why[u"gvfs"_s] = u"gvfs is missing: scripts/deps test installs it"_s;
            return;
        }
        const QString runtime = m_base.filePath(u"run"_s);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        if (!m_bus.waitForReadyRead(10000)) {
            m_why[u"gvfs"_s] = u"gvfs could not be mounted here: no session bus"_s;
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, QString::fromLocal8Bit(m_bus.readLine().trimmed()));
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        m_gvfsd.setProcessEnvironment(environment);
        m_gvfsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_gvfsd.start(daemon, {u"--replace"_s});
        const QString fuse = runtime + u"/gvfs"_s;
        const QString under = m_base.filePath(u"gvfs-under"_s);
        QDir().mkpath(under);
        const QString at = fuse + u"/localtest:"_s + under;
        // The daemon mounts its FUSE folder a moment after it starts.
        QProcess mount;
        mount.setProcessEnvironment(environment);
        mount.setProcessChannelMode(QProcess::MergedChannels);
        for (int tries = 0; tries < 100 && !QFileInfo(at).isDir(); ++tries) {
            mount.start(u"gio"_s, {u"mount"_s, u"localtest:///"_s});
            mount.waitForFinished(10000);
            QThread::msleep(50);
        }
        if (!QFileInfo(at).isDir()) {
            m_why[u"gvfs"_s] =
                u"gvfs could not be mounted here: "_s + QString::fromLocal8Bit(mount.readAll()).trimmed();
            return;
        }
        m_mounted << fuse;
        m_roots[u"gvfs"_s] = at;
    }

    QString makeImage(const QString& name)
    {
        const QString image = m_base.filePath(name + u".img"_s);
        QFile file(image);
        if (file.open(QIODevice::WriteOnly))
            file.resize(16 * 1024 * 1024);
        return image;
    }

    QTemporaryDir m_base;
    QProcess m_bus;   // the GNOME share's session bus
    QProcess m_gvfsd; // and its daemon
    QStringList m_mounted;
    QString m_loop;
    QMap<QString, QString> m_roots;
    QMap<QString, QString> m_why;
};

class TestFileReplace : public QObject {
    Q_OBJECT

public:
    // Where a row saves: the test's temporary folder, or a mount made here.
    enum class Disk { Local, Tmpfs, Exfat, Fat, Ntfs, Bindfs, Gvfs };
    Q_ENUM(Disk)
    // What is there before the save.
    enum class Situation {
        NoFile,           // no file of that name
        OwnFile,          // the user's own file
        OwnFileNotRoot,   // the same, saved over by a user who is not root
        SecondLink,       // the file has a second hard link beside it
        Planted1777,      // another user's empty file in a sticky folder all may write
        Planted1770,      // the same in a sticky folder the group may write
        AppendOnlyFolder, // the folder only takes new names (chattr +a)
        ImmutableFile,    // chattr +i
        LeaseGivenUp,     // another program's lease, given up when broken
        LeaseHeld,        // another program's lease, held past the wait
        WriteOnlyFolder,  // nobody's folder the user may only write (0333), saved by nobody
        NulInName,        // the user's own file, saved to its name with a NUL and more behind it
        ColleagueFile,    // root's file all may write, in root's folder, saved by nobody: no copy beside it
        WriteOnlyFile,    // the same, but nobody may only write it: no copy of it anywhere
        ImmutableFolder,  // the user's own file in a folder that takes no new names (chattr +i)
        ImmutableNoKept,  // the same, and the user's kept folder cannot be made
        FullDisk,         // a second link, on a full disk: no copy beside it
        SaverHoldsLock,   // a second link, and another instance of the program writing it there
        ForbiddenName,    // the user's own file, and a save beside it under a name with a colon
        FullDiskOwnFile,  // the user's own file on a full disk
    };
    Q_ENUM(Situation)
    // The calls an injection is on: all, or those on the file or the folder
    // alone (strace -P).
    enum class Traced { All, File, Folder };
    Q_ENUM(Traced)
    // The file afterwards; Whole: old or new, or torn with the old content
    // whole in a copy the next save tells.
    enum class Content { Old, New, Empty, Whole };
    Q_ENUM(Content)
    // What a name that is no regular file is.
    enum class Thing { Device, Pipe, Folder };
    Q_ENUM(Thing)
    // What makes the file saved over the file it is, besides its content.
    enum class Kept { Nothing, Owner, AccessList, Attribute, SecondLink, WritableByAll };
    Q_ENUM(Kept)

private:
    static QString diskName(Disk disk)
    {
        switch (disk) {
        case Disk::Local:
            return u"local"_s;
        case Disk::Tmpfs:
            return u"tmpfs"_s;
        case Disk::Exfat:
            return u"exfat"_s;
        case Disk::Fat:
            return u"fat"_s;
        case Disk::Ntfs:
            return u"ntfs"_s;
        case Disk::Bindfs:
            return u"bindfs"_s;
        case Disk::Gvfs:
            return u"gvfs"_s;
        }
        return {};
    }

    Disks m_disks;
    QString m_ready;      // empty, or why no disk could be made
    QStringList m_unflag; // folders and files given chattr flags, taken off after each row
    QString m_helper;     // the save tests' second process, where another user may run it
    int m_row = 0;
    QString m_state;              // the user's state folder for this test (XDG_STATE_HOME), where the kept folder is
    QStringList m_remove;         // files made to fill a disk, removed after each row
    int m_lockFd = -1;            // the file as another saver holds it locked
    std::optional<Lease> m_lease; // another program's on the file

    // The copies of old content in the user's kept folder, by their paths.
    QStringList keptCopies() const { return keptCopiesIn(m_state + u"/cennik/kept"_s); }

    // The second process: one save of newContent, under strace when inject is
    // given and as nobody when asked. Its outcome, or -1 when it was killed.
    int saveInHelper(const QString& path, const QString& inject, const QString& traced, bool byNobody, QString& kept,
                     QString& log, const QString& text = u"new quote"_s, QStringList* cutShort = nullptr)
    {
        QStringList command{m_helper, u"tell"_s, path, text};
        if (byNobody)
            command = asNobody(command);
        const QString calls = m_disks.base() + u"/calls"_s;
        if (!inject.isEmpty())
            command = injecting(inject, traced, calls, command);
        QProcess helper;
        helper.setProcessEnvironment(tracedEnvironment());
        helper.start(command.takeFirst(), command);
        helper.waitForFinished(60000);
        log = QString::fromLocal8Bit(fileBytes(calls));
        QFile::remove(calls);
        QByteArray output = helper.readAllStandardOutput();
        if (output.endsWith('\n'))
            output.chop(1);
        const QList<QByteArray> told = output.split('\t');
        if (told.size() < 2)
            return -1;
        kept = QString::fromLocal8Bit(told[1]);
        if (cutShort) {
            cutShort->clear();
            for (const QByteArray& copy : told.mid(2))
                *cutShort << QString::fromLocal8Bit(copy);
        }
        return told[0].toInt();
    }

private slots:
    void initTestCase()
    {
        m_ready = m_disks.make();
        if (m_ready.contains(u" is missing"_s))
            QFAIL(qPrintable(m_ready));
        const QString tools = m_disks.base() + u"/tools"_s;
        QDir().mkpath(tools);
        m_helper = tools + u"/savehelper"_s;
        QVERIFY(QFile::copy(QStringLiteral(SAVEHELPER), m_helper));
        QVERIFY(QFile::setPermissions(m_helper,
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                                          | QFile::ReadGroup | QFile::ExeGroup));
        QVERIFY(::chmod(QFile::encodeName(m_disks.base()).constData(), 0755) == 0);
    }

    // Each test has a state folder of its own, the user's (root's) unless a
    // row gives it to another.
    void init()
    {
        static int tests = 0;
        m_state = m_disks.base() + u"/state"_s + QString::number(++tests);
        QVERIFY(QDir().mkpath(m_state));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state));
    }

    void cleanup()
    {
        for (const QString& file : std::as_const(m_remove))
            QFile::remove(file);
        m_remove.clear();
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_lockFd = -1;
        platform::setLockWait(std::chrono::seconds(5));
        for (const QString& flagged : std::as_const(m_unflag))
            commandError({u"chattr"_s, u"-a"_s, u"-i"_s, flagged});
        m_unflag.clear();
        m_lease.reset();
        platform::setLeaseWait(std::chrono::seconds(5));
    }

    void replaceFile_data()
    {
        // clang-format off
        QTest::addColumn<Disk>("disk");
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("inject");    // strace's -e inject= for the save, run in the second process
        QTest::addColumn<Traced>("traced");
        QTest::addColumn<int>("outcome");       // -1: the save was killed
        QTest::addColumn<Content>("content");
        QTest::newRow("local, another user's file in a sticky folder all may write")
            << Disk::Local << Situation::Planted1777 << "" << Traced::All << int(Outcome::FileRefused) << Content::Empty;
        QTest::newRow("local, another user's file in a sticky folder the group may write")
            << Disk::Local << Situation::Planted1770 << "" << Traced::All << int(Outcome::FileRefused) << Content::Empty;
        QTest::newRow("local, second link, killed before the old length is cut")
            << Disk::Local << Situation::SecondLink << "ftruncate:signal=SIGKILL" << Traced::File << -1 << Content::Whole;
        QTest::newRow("local, second link, cutting the old length fails")
            << Disk::Local << Situation::SecondLink << "ftruncate:error=EIO:when=1" << Traced::File << int(Outcome::Failed) << Content::Old;
        QTest::newRow("tmpfs, second link, killed before the new content is on disk")
            << Disk::Tmpfs << Situation::SecondLink << "fsync:signal=SIGKILL" << Traced::File << -1 << Content::Whole;
        QTest::newRow("local, append-only folder")
            << Disk::Local << Situation::AppendOnlyFolder << "" << Traced::All << int(Outcome::Written) << Content::New;
        QTest::newRow("local, a lease given up when broken")
            << Disk::Local << Situation::LeaseGivenUp << "" << Traced::All << int(Outcome::Written) << Content::New;
        QTest::newRow("local, a lease held past the wait")
            << Disk::Local << Situation::LeaseHeld << "" << Traced::All << int(Outcome::Busy) << Content::Old;
        QTest::newRow("local, the folder's sync fails once the file is in place")
            << Disk::Local << Situation::OwnFile << "fsync:error=EIO" << Traced::Folder << int(Outcome::NotConfirmed) << Content::New;
        QTest::newRow("local, write-only folder, the disk's sync fails")
            << Disk::Local << Situation::WriteOnlyFolder << "syncfs:error=EIO" << Traced::All << int(Outcome::NotConfirmed) << Content::New;
        QTest::newRow("local, the temporary name taken away")
            << Disk::Local << Situation::OwnFile << "renameat,renameat2:error=ENOENT" << Traced::All << int(Outcome::FolderChanged) << Content::Old;
        QTest::newRow("local, the disk fails at the rename")
            << Disk::Local << Situation::OwnFile << "renameat,renameat2:error=EIO" << Traced::Folder << int(Outcome::MaybeNotSaved) << Content::Old;
        QTest::newRow("local, an immutable file")
            << Disk::Local << Situation::ImmutableFile << "" << Traced::All << int(Outcome::NotSupported) << Content::Old;
        QTest::newRow("local, second link, killed as the copy of the old content is removed")
            << Disk::Local << Situation::SecondLink << "unlinkat:signal=SIGKILL" << Traced::Folder << -1 << Content::Whole;
        QTest::newRow("local, a NUL in the name, which the system would end there")
            << Disk::Local << Situation::NulInName << "" << Traced::All << int(Outcome::BadName) << Content::Old;
        QTest::newRow("local, a colleague's file in a folder the user may not change, killed before the old length is cut")
            << Disk::Local << Situation::ColleagueFile << "ftruncate:signal=SIGKILL" << Traced::File << -1 << Content::Whole;
        QTest::newRow("local, an immutable folder, killed before the old length is cut")
            << Disk::Local << Situation::ImmutableFolder << "ftruncate:signal=SIGKILL" << Traced::File << -1 << Content::Whole;
        QTest::newRow("tmpfs, second link, a full disk, killed before the old length is cut")
            << Disk::Tmpfs << Situation::FullDisk << "ftruncate:signal=SIGKILL" << Traced::File << -1 << Content::Whole;
        QTest::newRow("tmpfs, a full disk, the new content shorter than the old")
            << Disk::Tmpfs << Situation::FullDiskOwnFile << "" << Traced::All << int(Outcome::Written) << Content::New;
        QTest::newRow("local, an immutable folder and no kept folder: not written")
            << Disk::Local << Situation::ImmutableNoKept << "" << Traced::All << int(Outcome::NoCopy) << Content::Old;
        QTest::newRow("local, a file the user may write but not read: not written in place")
            << Disk::Local << Situation::WriteOnlyFile << "" << Traced::All << int(Outcome::NoCopy) << Content::Old;
        QTest::newRow("local, second link, another instance of the program writing it there")
            << Disk::Local << Situation::SaverHoldsLock << "" << Traced::All << int(Outcome::Busy) << Content::Old;
        QTest::newRow("FAT, a new file")
            << Disk::Fat << Situation::NoFile << "" << Traced::All << int(Outcome::Written) << Content::New;
        QTest::newRow("exFAT, a new file")
            << Disk::Exfat << Situation::NoFile << "" << Traced::All << int(Outcome::Written) << Content::New;
        QTest::newRow("FAT, written in place, killed before the old length is cut")
            << Disk::Fat << Situation::OwnFile << "ftruncate:signal=SIGKILL" << Traced::File << -1 << Content::Whole;
        // exFAT keeps no owners: a user who is not root cannot give a new file
        // the old one's (root's, as mounted here), so it is written in place.
        QTest::newRow("exFAT, written in place, cutting the old length fails")
            << Disk::Exfat << Situation::OwnFileNotRoot << "ftruncate:error=EIO:when=1" << Traced::File << int(Outcome::Failed) << Content::Old;
        QTest::newRow("exFAT, a full stick, the new content shorter than the old")
            << Disk::Exfat << Situation::FullDiskOwnFile << "" << Traced::All << int(Outcome::Written) << Content::New;
        QTest::newRow("exFAT, a name with a character the disk forbids")
            << Disk::Exfat << Situation::ForbiddenName << "" << Traced::All << int(Outcome::BadName) << Content::Old;
        QTest::newRow("FAT, a name with a character the disk forbids")
            << Disk::Fat << Situation::ForbiddenName << "" << Traced::All << int(Outcome::BadName) << Content::Old;
        QTest::newRow("NTFS, a name with a character the disk forbids")
            << Disk::Ntfs << Situation::ForbiddenName << "" << Traced::All << int(Outcome::BadName) << Content::Old;
        QTest::newRow("gvfs, saving over a file")
            << Disk::Gvfs << Situation::OwnFile << "" << Traced::All << int(Outcome::Written) << Content::New;
        QTest::newRow("NTFS, a new file, killed between the link and the unlink")
            << Disk::Ntfs << Situation::NoFile << "unlinkat:signal=SIGKILL" << Traced::Folder << -1 << Content::New;
        QTest::newRow("bindfs, a new file, killed between the link and the unlink")
            << Disk::Bindfs << Situation::NoFile << "unlinkat:signal=SIGKILL" << Traced::Folder << -1 << Content::New;
        // clang-format on
    }
    void replaceFile()
    {
        QFETCH(Disk, disk);
        QFETCH(Situation, situation);
        QFETCH(QString, inject);
        QFETCH(Traced, traced);
        QFETCH(int, outcome);
        QFETCH(Content, content);
        QVERIFY2(m_ready.isEmpty(), qPrintable(m_ready));
        QString why;
        const QString root = m_disks.root(diskName(disk), why);
        // A disk that could not be made says why; one never made is the test's own fault.
        if (root.isEmpty())
            QVERIFY2(!why.isEmpty(), qPrintable(u"no such disk: "_s + diskName(disk)));
        if (root.isEmpty())
            QSKIP(qPrintable(why));
        const bool planted = situation == Situation::Planted1777 || situation == Situation::Planted1770;
        const bool byNobody = situation == Situation::WriteOnlyFolder || situation == Situation::OwnFileNotRoot
            || situation == Situation::ColleagueFile || situation == Situation::WriteOnlyFile;
        const bool flagged = situation == Situation::ImmutableFile || situation == Situation::ImmutableFolder
            || situation == Situation::ImmutableNoKept || situation == Situation::AppendOnlyFolder;
        if (geteuid() != 0 && (planted || byNobody || flagged || !inject.isEmpty()))
            QSKIP("another user, a file flag and strace's injection need the test to run as root");

        const QString folder = root + u"/row"_s + QString::number(++m_row);
        QVERIFY(QDir().mkpath(folder));
        const QByteArray folderName = QFile::encodeName(folder);
        const QString path = folder + u"/kosztorys.txt"_s;
        const QString link = folder + u"/kopia.txt"_s;
        const bool secondLink = situation == Situation::SecondLink || situation == Situation::FullDisk
            || situation == Situation::SaverHoldsLock;
        if (situation != Situation::NoFile && situation != Situation::WriteOnlyFolder)
            QVERIFY(writeBytes(path, planted ? QByteArray() : oldContent));
        // The name saved to: the file's, or one that only begins with it.
        QString saved = path;
        if (planted) {
            QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
            QCOMPARE(::chmod(folderName.constData(), situation == Situation::Planted1777 ? 01777 : 01770), 0);
        } else if (secondLink) {
            QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        } else if (flagged) {
            const bool immutable = situation != Situation::AppendOnlyFolder;
            const QString what = situation == Situation::ImmutableFile ? path : folder;
            if (const QString error = commandError({u"chattr"_s, immutable ? u"+i"_s : u"+a"_s, what});
                !error.isEmpty())
                QSKIP(qPrintable(u"this file system keeps no such flag: "_s + error));
            m_unflag << what;
            if (situation == Situation::ImmutableNoKept)
                qputenv("XDG_STATE_HOME", "/dev/null/state");
        } else if (situation == Situation::LeaseGivenUp || situation == Situation::LeaseHeld) {
            const bool givesUp = situation == Situation::LeaseGivenUp;
            m_lease.emplace(path, givesUp ? Lease::WhenBroken::GivenUp : Lease::WhenBroken::Held);
            if (!m_lease->taken())
                QSKIP("this file system gives no leases");
            // Held past the wait: the wait is made nothing, not waited out.
            if (!givesUp)
                platform::setLeaseWait(std::chrono::milliseconds(0));
        } else if (situation == Situation::WriteOnlyFolder) {
            QCOMPARE(::chown(folderName.constData(), nobody, nobody), 0);
            QCOMPARE(::chmod(folderName.constData(), 0333), 0);
        } else if (situation == Situation::ColleagueFile || situation == Situation::WriteOnlyFile) {
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), situation == Situation::ColleagueFile ? 0666 : 0222),
                     0);
            QCOMPARE(::chown(QFile::encodeName(m_state).constData(), nobody, nobody), 0);
        } else if (situation == Situation::NulInName) {
            saved = path + QChar(u'\0') + u" oferta.txt"_s;
        } else if (situation == Situation::ForbiddenName) {
            saved = folder + u"/oferta:maj.txt"_s;
        }
        if (situation == Situation::SaverHoldsLock) {
            // As another instance holds it while it writes the file: an open
            // file's lock, which this process's own save must respect too.
            m_lockFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            struct flock lock { };
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            QCOMPARE(::fcntl(m_lockFd, F_OFD_SETLK, &lock), 0);
            // Held past the wait: the wait is made nothing, not waited out.
            platform::setLockWait(std::chrono::milliseconds(0));
        }
        if (situation == Situation::FullDisk || situation == Situation::FullDiskOwnFile) {
            const QString filler = root + u"/filler"_s;
            m_remove << filler;
            QFile fill(filler);
            QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (fill.write(block) == block.size()) { }
        }

        int got = 0;
        QString kept;
        if (inject.isEmpty() && !byNobody) {
            const platform::ReplaceResult result = platform::replaceFile(saved, newContent);
            got = int(result.outcome);
            kept = result.kept;
        } else {
            QString log;
            const QString tracedPath = traced == Traced::File ? path : traced == Traced::Folder ? folder : QString();
            got = saveInHelper(saved, inject, tracedPath, byNobody, kept, log);
            if (!inject.isEmpty())
                QVERIFY2(log.contains(u"(INJECTED)"_s) || log.contains(u"killed by SIGKILL"_s),
                         qPrintable(u"the call was never made, so nothing was injected:\n"_s + log));
        }
        if (situation == Situation::LeaseGivenUp)
            QVERIFY(m_lease->givenUp());
        const QByteArray after = fileBytes(path);
        QCOMPARE(got, outcome);
        QCOMPARE(kept, QString());

        if (content == Content::Whole) {
            // Killed: either the file is whole, or its old content is whole
            // in a copy beside it, which the next save tells.
            const QStringList copies = keptCopiesIn(folder) + keptCopies();
            const bool whole = after == oldContent || after == newContent;
            QVERIFY2(whole || copies.size() == 1, qPrintable(u"torn, and no copy: "_s + QString::fromLatin1(after)));
            // Saved again, twice, by the same user: the copy is told once,
            // and only where the file is torn.
            QStringList told;
            for (int save = 0; save < 2; ++save) {
                QString nextKept;
                QStringList cutShort;
                QString log;
                const int next = byNobody ? saveInHelper(path, {}, {}, true, nextKept, log, u"next quote"_s, &cutShort)
                                          : outcomeOf(path, "next quote\r\n", &nextKept, &cutShort);
                QCOMPARE(next, int(Outcome::Written));
                QCOMPARE(nextKept, QString());
                if (save == 0)
                    told = cutShort;
                else
                    QCOMPARE(cutShort, QStringList());
            }
            QCOMPARE(fileBytes(path), QByteArray("next quote\r\n"));
            QCOMPARE(told.size(), whole ? 0 : 1);
            for (const QString& copy : std::as_const(told))
                QCOMPARE(fileBytes(copy), oldContent);
            // A copy not needed is gone; one told stays, for the clerk.
            QCOMPARE(keptCopiesIn(folder) + keptCopies(), told);
        } else if (outcome == -1) {
            // Killed where only a new name was given: the next save finds no
            // hidden second name of the file, and replaces it.
            QCOMPARE(after, newContent);
            const platform::ReplaceResult next = platform::replaceFile(path, "next quote\r\n");
            QCOMPARE(int(next.outcome), int(Outcome::Written));
            QCOMPARE(fileBytes(path), QByteArray("next quote\r\n"));
            struct stat status { };
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
            QCOMPARE(int(status.st_nlink), 1);
        } else {
            QCOMPARE(keptCopies(), QStringList());
            QCOMPARE(after, content == Content::Old ? oldContent : content == Content::New ? newContent : QByteArray());
        }
        if (secondLink)
            QCOMPARE(fileBytes(link), fileBytes(path));
        // Nothing left behind but the file, its second name and a copy told.
        QStringList expected{u"kosztorys.txt"_s};
        if (secondLink)
            expected.prepend(u"kopia.txt"_s);
        if (situation == Situation::WriteOnlyFolder) // listed as root sees it
            QCOMPARE(::chmod(folderName.constData(), 0755), 0);
        QStringList left = entries(folder);
        left.removeIf([](const QString& name) { return name.endsWith(u'~'); });
        QCOMPARE(left, expected);
    }

    // Only a regular file is ever replaced: a folder, a device node or a pipe
    // of that name, or a link to one, is left as it was.
    void targetsThatAreNoFileAreLeftAsTheyWere_data()
    {
        // clang-format off
        QTest::addColumn<Thing>("thing");
        QTest::addColumn<bool>("linked"); // the name is a link to it
        for (const auto& [thing, name] : {std::pair{Thing::Device, "device"}, std::pair{Thing::Pipe, "pipe"},
                                          std::pair{Thing::Folder, "folder"}}) {
            QTest::addRow("%s", name) << thing << false;
            QTest::addRow("link to a %s", name) << thing << true;
        }
        // clang-format on
    }
    void targetsThatAreNoFileAreLeftAsTheyWere()
    {
        QFETCH(Thing, thing);
        QFETCH(bool, linked);
        SharedFolder folder(0755);
        QVERIFY(folder.ok);
        const QString made = folder.filePath(u"thing"_s);
        const QByteArray name = QFile::encodeName(made);
        switch (thing) {
        case Thing::Device:
            // The same device as /dev/null, made in the test's own folder.
            if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("device nodes cannot be made here (needs root)");
            break;
        case Thing::Pipe:
            QCOMPARE(::mkfifo(name.constData(), 0666), 0);
            break;
        case Thing::Folder:
            QVERIFY(QDir().mkdir(made));
            break;
        }
        const QString path = folder.filePath(u"kosztorys.txt"_s);
        if (linked)
            QVERIFY(QFile::link(made, path));
        else
            QVERIFY(QFile::rename(made, path));
        struct stat before { };
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

        QCOMPARE(outcomeOf(path, newContent), int(Outcome::NotAFile));

        struct stat after { };
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        if (linked)
            QCOMPARE(QFileInfo(path).symLinkTarget(), made);
        QCOMPARE(entries(folder.dir.path()).size(), linked ? 2 : 1); // no temporary file left behind
    }

    void aLinkToAFileIsWrittenThrough()
    {
        SharedFolder folder(0755);
        QVERIFY(folder.ok);
        const QString file = folder.filePath(u"oferty/kosztorys-maj.txt"_s);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(writeBytes(file, oldContent));
        const QString path = folder.filePath(u"kosztorys.txt"_s);
        QVERIFY(QFile::link(u"oferty/kosztorys-maj.txt"_s, path));
        QCOMPARE(outcomeOf(path, newContent), int(Outcome::Written));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(fileBytes(file), newContent);
    }

    // Two counters saving the same file written where it lies at the same
    // moment take turns: the file ends as one estimate or the other, never a
    // mix, and both are told it was saved.
    void twoInstancesSavingAtOnceTakeTurns()
    {
        SharedFolder folder(0755);
        QVERIFY(folder.ok);
        const QString path = folder.filePath(u"kosztorys.txt"_s);
        QVERIFY(writeBytes(path, oldContent));
        // A second name: the file is written where it lies.
        QCOMPARE(
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(folder.filePath(u"kopia.txt"_s)).constData()),
            0);
        const QString first(300, u'a');
        const QString second(100, u'b');
        const QSet<QByteArray> whole{first.toLatin1() + "\r\n", second.toLatin1() + "\r\n"};
        int torn = 0;
        for (int round = 0; round < 40; ++round) {
            QProcess one;
            QProcess other;
            one.start(QStringLiteral(SAVEHELPER), {u"once"_s, path, first});
            other.start(QStringLiteral(SAVEHELPER), {u"once"_s, path, second});
            QVERIFY(one.waitForFinished(30000) && other.waitForFinished(30000));
            QCOMPARE(one.exitCode(), 0);
            QCOMPARE(other.exitCode(), 0);
            torn += whole.contains(fileBytes(path)) ? 0 : 1;
        }
        QCOMPARE(torn, 0);
    }

    // Two saves cut short one after the other leave two copies: the next
    // save names both, each holding what the file held before its save, and
    // no save after it names them again.
    void everyCopyLeftIsToldOnce()
    {
        if (geteuid() != 0)
            QSKIP("strace's injection needs the test to run as root");
        SharedFolder folder(0755);
        QVERIFY(folder.ok);
        const QString path = folder.filePath(u"kosztorys.txt"_s);
        QVERIFY(writeBytes(path, oldContent));
        // A second name: the file is written where it lies.
        QCOMPARE(
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(folder.filePath(u"kopia.txt"_s)).constData()),
            0);
        QList<QByteArray> before;
        for (const QString& text : {u"first cut"_s, u"second cut"_s}) {
            before << fileBytes(path);
            QString kept;
            QString log;
            QCOMPARE(saveInHelper(path, u"ftruncate:signal=SIGKILL"_s, path, false, kept, log, text), -1);
        }
        QCOMPARE(keptCopiesIn(folder.dir.path()).size(), 2);

        QString kept;
        QStringList told;
        QCOMPARE(outcomeOf(path, newContent, &kept, &told), int(Outcome::Written));
        QList<QByteArray> held;
        for (const QString& copy : std::as_const(told))
            held << fileBytes(copy);
        std::sort(held.begin(), held.end());
        std::sort(before.begin(), before.end());
        QCOMPARE(held, before);
        QStringList again;
        QCOMPARE(outcomeOf(path, newContent, &kept, &again), int(Outcome::Written));
        QCOMPARE(again, QStringList());
        QCOMPARE(fileBytes(path), newContent);
    }

    // Every legal name saves, and saves again over itself, still replacing the
    // old file at once.
    void longNamesSaveAgainAndAgain_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::newRow("249 bytes") << QString(245, u'k') + u".txt"_s;
        QTest::newRow("250 bytes") << QString(246, u'k') + u".txt"_s;
        QTest::newRow("255 bytes") << QString(251, u'k') + u".txt"_s;
        QTest::newRow("254 bytes of Polish letters") << QString(125, u'ż') + u".txt"_s;
        // clang-format on
    }
    void longNamesSaveAgainAndAgain()
    {
        QFETCH(QString, name);
        SharedFolder folder(0755);
        QVERIFY(folder.ok);
        const QString path = folder.filePath(name);
        QCOMPARE(outcomeOf(path, oldContent), int(Outcome::Written));
        QCOMPARE(outcomeOf(path, newContent), int(Outcome::Written));
        QCOMPARE(fileBytes(path), newContent);
        QCOMPARE(QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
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
        QTest::addColumn<int>("outcome");
        const int refused = int(Outcome::LinkRefused);
        const int written = int(Outcome::Written);
        const int dangling = int(Outcome::DanglingLink);
        QTest::newRow("another user's link in a sticky folder")
            << 01777u << false << true << false << false << refused;
        QTest::newRow("another user's dangling link in a sticky folder")
            << 01777u << false << true << true << false << refused;
        QTest::newRow("another user's link as a folder on the way")
            << 01777u << false << true << false << true << refused;
        QTest::newRow("the folder owner's link in a sticky folder")
            << 01777u << true << true << false << false << written;
        QTest::newRow("another user's link in a folder that is not sticky")
            << 0777u << false << true << false << false << written;
        QTest::newRow("the user's own link in a sticky folder")
            << 01777u << false << false << false << false << written;
        QTest::newRow("the user's own dangling link")
            << 01777u << false << false << true << false << dangling;
        QTest::newRow("the user's own dangling link, in a folder not shared")
            << 0755u << false << false << true << false << dangling;
        // clang-format on
    }
    void linksAreFollowedOnlyWhereTheSystemWould()
    {
        QFETCH(uint, folderMode);
        QFETCH(bool, folderIsTheirs);
        QFETCH(bool, linkIsTheirs);
        QFETCH(bool, dangling);
        QFETCH(bool, onTheWay);
        QFETCH(int, outcome);
        if (geteuid() != 0 && (folderIsTheirs || linkIsTheirs))
            QSKIP("another user's link or folder needs the test to run as root");
        // The user's own file elsewhere, which only the user may read.
        SharedFolder home(0700);
        QVERIFY(home.ok);
        const QString own = home.filePath(u"oferty/kosztorys.txt"_s);
        QVERIFY(QDir().mkpath(QFileInfo(own).path()));
        QVERIFY(writeBytes(own, oldContent));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner));
        const QString target = dangling ? home.filePath(u"oferty/nowy.txt"_s) : own;

        SharedFolder shared(folderMode, folderIsTheirs ? nobody : geteuid());
        QVERIFY(shared.ok);
        const QString link = shared.filePath(onTheWay ? u"oferty"_s : u"kosztorys.txt"_s);
        const QString linked = onTheWay ? QFileInfo(own).path() : target;
        if (linkIsTheirs)
            QCOMPARE(commandError(asNobody({u"ln"_s, u"-s"_s, linked, link})), QString());
        else
            QVERIFY(QFile::link(linked, link));

        const QString path = onTheWay ? shared.filePath(u"oferty/kosztorys.txt"_s) : link;
        QCOMPARE(outcomeOf(path, newContent), outcome);

        QCOMPARE(fileBytes(own), outcome == int(Outcome::Written) ? newContent : oldContent);
        QVERIFY(!QFileInfo::exists(home.filePath(u"oferty/nowy.txt"_s)));
        QCOMPARE(QFileInfo(link).symLinkTarget(), linked);
        QCOMPARE(QFile::permissions(own) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }

    // A saved-over file stays the same file: its owner, group, rights, access
    // list, extended attributes and other names. Where the folder may not be
    // changed but the file may be written, the file is written where it lies.
    void aSavedOverFileStaysTheFile_data()
    {
        // clang-format off
        QTest::addColumn<Kept>("kept");
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<bool>("clerkIsNobody"); // the user saving is not root and owns nothing here
        QTest::newRow("a file of the user's own") << Kept::Nothing << 0755u << false;
        QTest::newRow("another owner and group") << Kept::Owner << 0755u << false;
        QTest::newRow("an access list") << Kept::AccessList << 0755u << false;
        QTest::newRow("an extended attribute") << Kept::Attribute << 0755u << false;
        QTest::newRow("a second hard link") << Kept::SecondLink << 0755u << false;
        QTest::newRow("a folder the user may not change") << Kept::WritableByAll << 0755u << true;
        QTest::newRow("a sticky folder, another owner's writable file") << Kept::WritableByAll << 01777u << true;
        // clang-format on
    }
    void aSavedOverFileStaysTheFile()
    {
        QFETCH(Kept, kept);
        QFETCH(uint, folderMode);
        QFETCH(bool, clerkIsNobody);
        if (geteuid() != 0 && (clerkIsNobody || kept == Kept::Owner))
            QSKIP("another user needs the test to run as root");
        SharedFolder shared(folderMode);
        QVERIFY(shared.ok);
        const QString path = shared.filePath(u"kosztorys.txt"_s);
        const QString other = shared.filePath(u"kopia.txt"_s);
        QVERIFY(writeBytes(path, oldContent));
        const QByteArray name = QFile::encodeName(path);
        QCOMPARE(::chmod(name.constData(), 0640), 0);
        switch (kept) {
        case Kept::Nothing:
            break;
        case Kept::Owner:
            QCOMPARE(::chown(name.constData(), nobody, nobody), 0);
            break;
        case Kept::AccessList:
            if (!setAttributes(u"setfacl"_s, {u"-m"_s, u"u:nobody:rw-,g::r--"_s, path}))
                return;
            break;
        case Kept::Attribute:
            if (!setAttributes(u"setfattr"_s, {u"-n"_s, u"user.cennik.note"_s, u"-v"_s, u"lakiernia"_s, path}))
                return;
            break;
        case Kept::SecondLink:
            QCOMPARE(::link(name.constData(), QFile::encodeName(other).constData()), 0);
            break;
        case Kept::WritableByAll:
            QCOMPARE(::chmod(name.constData(), 0666), 0);
            break;
        }
        const QString before = identity(path);

        if (clerkIsNobody) // the clerk's own state folder, where a copy goes that cannot go beside the file
            QCOMPARE(::chown(QFile::encodeName(m_state).constData(), nobody, nobody), 0);
        int outcome = -1;
        {
            ActingAs clerk(clerkIsNobody ? nobody : geteuid(), clerkIsNobody ? nobody : getegid());
            QVERIFY(clerk.acting());
            outcome = outcomeOf(path, newContent);
        }

        QCOMPARE(outcome, int(Outcome::Written));
        QCOMPARE(fileBytes(path), newContent);
        QCOMPARE(identity(path), before);
        if (kept == Kept::SecondLink)
            QCOMPARE(fileBytes(other), newContent);
        QCOMPARE(entries(shared.dir.path()).size(), kept == Kept::SecondLink ? 2 : 1);
        QCOMPARE(keptCopies(), QStringList());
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
        const QString path = shared.filePath(u"kosztorys.txt"_s);
        QVERIFY(writeBytes(path, oldContent));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QProcess reader;
        const QStringList watch = asNobody({m_helper, u"watch"_s, shared.dir.path()});
        reader.start(watch.first(), watch.mid(1));
        QVERIFY(reader.waitForReadyRead(10000));
        QCOMPARE(reader.readLine(), QByteArray("watching\n"));

        const mode_t mask = ::umask(022);
        int written = 0;
        for (int save = 0; save < 200; ++save)
            written += outcomeOf(path, newContent) == int(Outcome::Written) ? 1 : 0;
        ::umask(mask);
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(10000));

        QCOMPARE(written, 200);
        const QStringList counts = QString::fromLatin1(reader.readAll().trimmed()).split(u" of "_s);
        QCOMPARE(counts.size(), 2);
        QVERIFY2(counts[1].toInt() > 0, "the reader saw no file appear: the test proves nothing");
        QCOMPARE(counts[0].toInt(), 0);
        QCOMPARE(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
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
        if (!defaults.isEmpty() && !setAttributes(u"setfacl"_s, {u"-d"_s, u"-m"_s, defaults, folder.dir.path()}))
            return;
        const QString usual = folder.filePath(u"usual.txt"_s);
        const QString path = folder.filePath(u"kosztorys.txt"_s);
        const mode_t was = ::umask(mask);
        const bool made = writeBytes(usual, "made as any program makes a file");
        const int outcome = outcomeOf(path, newContent);
        ::umask(was);
        QVERIFY(made);
        QCOMPARE(outcome, int(Outcome::Written));
        QCOMPARE(identity(path), identity(usual));
    }

    // A save killed at any moment leaves the old file or the new one, never a
    // mix, and no temporary file: none is left once the next save is done,
    // nor what the earlier versions left.
    void aKilledSaveLeavesNoTemporaryFile()
    {
        // In memory where the system has it: a kill lands between the save's
        // calls as it does on a disk, without waiting for the disk's syncs
        // three hundred times.
        const QString memory = u"/dev/shm"_s;
        SharedFolder folder(0755, geteuid(), QFileInfo(memory).isWritable() ? memory : QDir::tempPath());
        QVERIFY(folder.ok);
        const QString path = folder.filePath(u"kosztorys.txt"_s);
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
        qInfo("left right after the kills: %s", qPrintable(entries(folder.dir.path()).join(u' ')));
        QCOMPARE(torn, 0);
        // What the earlier versions left, an hour ago, goes too.
        QFile earlier(folder.filePath(u".cennik-0123abcd"_s));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        QVERIFY(earlier.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        earlier.close();

        QCOMPARE(outcomeOf(path, newContent), int(Outcome::Written));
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
        const QString path = folder.filePath(u"kosztorys.txt"_s);
        if (existing)
            QVERIFY(writeBytes(path, oldContent));
        const QString log = folder.filePath(u"calls"_s);
        QProcess strace;
        strace.setProcessEnvironment(tracedEnvironment());
        strace.start(u"strace"_s,
                     {u"-f"_s, u"-y"_s, u"-qq"_s, u"-o"_s, log, u"-e"_s,
                      u"trace=fsync,fdatasync,rename,renameat,renameat2,link,linkat"_s, QStringLiteral(SAVEHELPER),
                      u"once"_s, path, u"new quote"_s});
        if (!strace.waitForFinished(60000) || strace.exitCode() != 0) {
            const QByteArray error = strace.readAllStandardError();
            if (error.contains("ptrace(PTRACE_") && error.contains("Operation not permitted"))
                QSKIP("strace may not trace here");
            QFAIL(qPrintable(u"strace or the save failed: "_s + QString::fromLocal8Bit(error)));
        }
        QCOMPARE(fileBytes(path), newContent);
        const QStringList calls = QString::fromLocal8Bit(fileBytes(log)).split(u'\n');
        qsizetype placed = -1;
        for (qsizetype at = 0; at < calls.size(); ++at) {
            if (calls[at].contains(QRegularExpression(u"\\b(rename|link)\\w*\\(.*\\) += 0$"_s)))
                placed = at;
        }
        QVERIFY2(placed >= 0, qPrintable(calls.join(u'\n')));
        const QRegularExpression folderSync(
            u"fsync\\(\\d+<%1>\\) += 0$"_s.arg(QRegularExpression::escape(folder.dir.path())));
        bool synced = false;
        for (qsizetype at = placed + 1; at < calls.size(); ++at)
            synced = synced || calls[at].contains(folderSync);
        QVERIFY2(synced, qPrintable(calls.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_filereplace.moc"
