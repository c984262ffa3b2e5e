// platform::replaceFile() on the disks a shop saves to, in the situations
// that matter, each read back from the disk: one table of cases. The disks
// are made here (FAT, exFAT and NTFS images through FUSE, a bindfs mount, a
// tmpfs) where the machine allows it; a row on a disk that could not be made
// is skipped, saying why. A save killed or failed at a named system call runs
// in the save tests' second process under strace.
#include "filereplace.h"
#include "files.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Outcome = platform::ReplaceResult::Outcome;

namespace {
constexpr uid_t nobody = 65534; // another user, and the group of that name

const QByteArray oldContent = "old quote, longer than the new one, so that it must be cut........\r\n";
const QByteArray newContent = "new quote\r\n";

// Runs a command, quietly; its error output when it fails, else empty.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return program + u" did not finish"_s;
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return program + u": "_s + (error.isEmpty() ? u"failed"_s : error);
}

// A read lease as a file server holds one for its client. Told to give it
// up (a signal), it does so at once, as the server does, or never.
int leaseFd = -1;
volatile sig_atomic_t leaseGivenUp = 0;
bool givesUp = true;

void leaseBroken(int)
{
    if (givesUp && leaseFd >= 0) {
        ::fcntl(leaseFd, F_SETLEASE, F_UNLCK);
        leaseGivenUp = 1;
    }
}

bool takeLease(const QString& path)
{
    leaseFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct sigaction action { };
    action.sa_handler = leaseBroken;
    return leaseFd >= 0 && ::sigaction(SIGRTMIN + 1, &action, nullptr) == 0
        && ::fcntl(leaseFd, F_SETSIG, SIGRTMIN + 1) == 0 && ::fcntl(leaseFd, F_SETLEASE, F_RDLCK) == 0;
}

void dropLease()
{
    if (leaseFd >= 0) {
        ::fcntl(leaseFd, F_SETLEASE, F_UNLCK);
        ::close(leaseFd);
    }
    leaseFd = -1;
}

// Everything in a folder, hidden names too.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The copies of old content a killed save left ("…~").
QStringList copiesIn(const QString& folder)
{
    return QDir(folder).entryList({u".cennik-*~"_s}, QDir::Files | QDir::Hidden);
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
            run(u"umount"_s, {*mount});
        if (!m_loop.isEmpty())
            run(u"losetup"_s, {u"-d"_s, m_loop});
    }

    // Makes each disk it can; a missing tool fails, naming it.
    QString make()
    {
        if (!m_base.isValid())
            return u"no temporary folder"_s;
        m_roots[u"local"_s] = m_base.filePath(u"local"_s);
        QDir().mkpath(m_roots[u"local"_s]);
        for (const QString& tool : {u"mkfs.exfat"_s, u"mount.exfat-fuse"_s, u"mkfs.vfat"_s, u"fusefat"_s, u"mkntfs"_s,
                                    u"ntfs-3g"_s, u"bindfs"_s, u"losetup"_s, u"strace"_s, u"setpriv"_s, u"chattr"_s}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()
                && QStandardPaths::findExecutable(tool, {u"/sbin"_s, u"/usr/sbin"_s}).isEmpty())
                return tool + u" is missing: scripts/deps test installs it"_s;
        }
        if (geteuid() != 0) {
            for (const char* disk : {"tmpfs", "exfat", "fat", "ntfs", "bindfs"})
                m_why[QString::fromLatin1(disk)] = u"mounting a disk needs the test to run as root"_s;
            return {};
        }
        mount(u"tmpfs"_s, [](const QString& at) {
            return run(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=4m"_s, u"tmpfs"_s, at});
        });
        mount(u"exfat"_s, [this](const QString& at) {
            const QString image = makeImage(u"exfat"_s);
            if (const QString error = run(u"mkfs.exfat"_s, {image}); !error.isEmpty())
                return error;
            // exfat-fuse mounts a block device only.
            QProcess losetup;
            losetup.start(u"losetup"_s, {u"-f"_s, u"--show"_s, image});
            if (!losetup.waitForFinished(10000) || losetup.exitCode() != 0)
                return u"no loop device: "_s + QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed();
            m_loop = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
            return run(u"mount.exfat-fuse"_s, {m_loop, at});
        });
        mount(u"fat"_s, [this](const QString& at) {
            const QString image = makeImage(u"fat"_s);
            if (const QString error = run(u"mkfs.vfat"_s, {image}); !error.isEmpty())
                return error;
            return run(u"fusefat"_s, {u"-o"_s, u"rw+"_s, image, at});
        });
        mount(u"ntfs"_s, [this](const QString& at) {
            const QString image = makeImage(u"ntfs"_s);
            if (const QString error = run(u"mkntfs"_s, {u"-q"_s, u"-F"_s, u"-f"_s, image}); !error.isEmpty())
                return error;
            return run(u"ntfs-3g"_s, {image, at});
        });
        mount(u"bindfs"_s, [this](const QString& at) {
            const QString under = m_base.filePath(u"bindfs-under"_s);
            QDir().mkpath(under);
            return run(u"bindfs"_s, {under, at});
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

    QString makeImage(const QString& name)
    {
        const QString image = m_base.filePath(name + u".img"_s);
        QFile file(image);
        if (file.open(QIODevice::WriteOnly))
            file.resize(16 * 1024 * 1024);
        return image;
    }

    QTemporaryDir m_base;
    QStringList m_mounted;
    QString m_loop;
    QMap<QString, QString> m_roots;
    QMap<QString, QString> m_why;
};

class TestFileReplace : public QObject {
    Q_OBJECT

    Disks m_disks;
    QString m_ready;      // empty, or why no disk could be made
    QStringList m_unflag; // folders and files given chattr flags, taken off after each row
    QString m_helper;     // the save tests' second process, where another user may run it
    int m_row = 0;

    // The second process: one save of newContent, under strace when inject is
    // given and as nobody when asked. Its outcome, or -1 when it was killed.
    int saveInHelper(const QString& path, const QString& inject, const QString& traced, bool asNobody, QString& kept,
                     QString& log)
    {
        QStringList command{m_helper, u"tell"_s, path, u"new quote"_s};
        if (asNobody)
            command = QStringList{u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s}
                + command;
        const QString calls = m_disks.base() + u"/calls"_s;
        if (!inject.isEmpty()) {
            QStringList strace{u"strace"_s, u"-f"_s, u"-qq"_s, u"-o"_s, calls, u"-e"_s, u"inject="_s + inject};
            if (!traced.isEmpty())
                strace << u"-P"_s << traced;
            command = strace + command;
        }
        QProcess helper;
        // The leak detector of the error-detecting build cannot work under a
        // tracer.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        helper.setProcessEnvironment(environment);
        helper.start(command.takeFirst(), command);
        helper.waitForFinished(60000);
        log = QString::fromLocal8Bit(fileBytes(calls));
        QFile::remove(calls);
        const QList<QByteArray> told = helper.readAllStandardOutput().split('\t');
        if (told.size() != 2)
            return -1;
        kept = QString::fromLocal8Bit(told[1].trimmed());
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

    void cleanup()
    {
        for (const QString& flagged : std::as_const(m_unflag))
            run(u"chattr"_s, {u"-a"_s, u"-i"_s, flagged});
        m_unflag.clear();
        dropLease();
        platform::setLeaseWait(std::chrono::seconds(5));
    }

    void replaceFile_data()
    {
        // clang-format off
        QTest::addColumn<QString>("disk");      // local: the test's temporary folder; or a mount made here
        QTest::addColumn<QString>("situation"); // what is there before the save
        QTest::addColumn<QString>("inject");    // strace's -e inject= for the save, run in the second process
        QTest::addColumn<QString>("traced");    // the calls on the "file" or "folder" alone (strace -P)
        QTest::addColumn<int>("outcome");       // -1: the save was killed
        QTest::addColumn<QString>("content");   // the file afterwards: old, new, empty, or whole: old or new, or
                                                // torn with the old content whole in a copy the next save tells
        QTest::newRow("local, another user's file in a sticky folder all may write")
            << "local" << "planted 1777" << "" << "" << int(Outcome::FileRefused) << "empty";
        QTest::newRow("local, another user's file in a sticky folder the group may write")
            << "local" << "planted 1770" << "" << "" << int(Outcome::FileRefused) << "empty";
        QTest::newRow("local, second link, killed before the old length is cut")
            << "local" << "second link" << "ftruncate:signal=SIGKILL" << "file" << -1 << "whole";
        QTest::newRow("local, second link, cutting the old length fails")
            << "local" << "second link" << "ftruncate:error=EIO:when=1" << "file" << int(Outcome::Failed) << "old";
        QTest::newRow("tmpfs, second link, killed before the new content is on disk")
            << "tmpfs" << "second link" << "fsync:signal=SIGKILL" << "file" << -1 << "whole";
        QTest::newRow("local, append-only folder")
            << "local" << "append-only" << "" << "" << int(Outcome::Written) << "new";
        QTest::newRow("local, a lease given up when broken")
            << "local" << "lease given up" << "" << "" << int(Outcome::Written) << "new";
        QTest::newRow("local, a lease held past the wait")
            << "local" << "lease held" << "" << "" << int(Outcome::Busy) << "old";
        QTest::newRow("local, the folder's sync fails once the file is in place")
            << "local" << "own file" << "fsync:error=EIO" << "folder" << int(Outcome::NotConfirmed) << "new";
        QTest::newRow("local, write-only folder, the disk's sync fails")
            << "local" << "write-only folder" << "syncfs:error=EIO" << "" << int(Outcome::NotConfirmed) << "new";
        QTest::newRow("local, the temporary name taken away")
            << "local" << "own file" << "renameat,renameat2:error=ENOENT" << "" << int(Outcome::FolderChanged) << "old";
        QTest::newRow("local, an immutable file")
            << "local" << "immutable" << "" << "" << int(Outcome::NotSupported) << "old";
        QTest::newRow("FAT, a new file")
            << "fat" << "new" << "" << "" << int(Outcome::Written) << "new";
        QTest::newRow("exFAT, a new file")
            << "exfat" << "new" << "" << "" << int(Outcome::Written) << "new";
        QTest::newRow("FAT, written in place, killed before the old length is cut")
            << "fat" << "own file" << "ftruncate:signal=SIGKILL" << "file" << -1 << "whole";
        // exFAT keeps no owners: a user who is not root cannot give a new file
        // the old one's (root's, as mounted here), so it is written in place.
        QTest::newRow("exFAT, written in place, cutting the old length fails")
            << "exfat" << "own file, not root" << "ftruncate:error=EIO:when=1" << "file" << int(Outcome::Failed) << "old";
        QTest::newRow("NTFS, a new file, killed between the link and the unlink")
            << "ntfs" << "new" << "unlinkat:signal=SIGKILL" << "folder" << -1 << "new";
        QTest::newRow("bindfs, a new file, killed between the link and the unlink")
            << "bindfs" << "new" << "unlinkat:signal=SIGKILL" << "folder" << -1 << "new";
        // clang-format on
    }
    void replaceFile()
    {
        QFETCH(QString, disk);
        QFETCH(QString, situation);
        QFETCH(QString, inject);
        QFETCH(QString, traced);
        QFETCH(int, outcome);
        QFETCH(QString, content);
        QVERIFY2(m_ready.isEmpty(), qPrintable(m_ready));
        QString why;
        const QString root = m_disks.root(disk, why);
        if (root.isEmpty())
            QSKIP(qPrintable(why));
        const bool planted = situation.startsWith(u"planted"_s);
        const bool asNobody = situation == u"write-only folder"_s || situation.endsWith(u"not root"_s);
        if (geteuid() != 0 && (planted || asNobody || situation == u"immutable"_s || !inject.isEmpty()))
            QSKIP("another user, a file flag and strace's injection need the test to run as root");

        const QString folder = root + u"/row"_s + QString::number(++m_row);
        QVERIFY(QDir().mkpath(folder));
        const QByteArray folderName = QFile::encodeName(folder);
        const QString path = folder + u"/kosztorys.txt"_s;
        const QString link = folder + u"/kopia.txt"_s;
        const bool secondLink = situation == u"second link"_s;
        if (situation != u"new"_s && situation != u"write-only folder"_s)
            QVERIFY(writeBytes(path, planted ? QByteArray() : oldContent));
        if (planted) {
            QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
            QCOMPARE(::chmod(folderName.constData(), situation.endsWith(u"1777"_s) ? 01777 : 01770), 0);
        } else if (secondLink) {
            QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        } else if (situation == u"append-only"_s || situation == u"immutable"_s) {
            const QString flagged = situation == u"immutable"_s ? path : folder;
            if (const QString error = run(u"chattr"_s, {situation == u"immutable"_s ? u"+i"_s : u"+a"_s, flagged});
                !error.isEmpty())
                QSKIP(qPrintable(u"this file system keeps no such flag: "_s + error));
            m_unflag << flagged;
        } else if (situation == u"lease given up"_s || situation == u"lease held"_s) {
            givesUp = situation == u"lease given up"_s;
            leaseGivenUp = 0;
            if (!takeLease(path))
                QSKIP("this file system gives no leases");
            // Held past the wait: the wait is made nothing, not waited out.
            if (!givesUp)
                platform::setLeaseWait(std::chrono::milliseconds(0));
        } else if (situation == u"write-only folder"_s) {
            QCOMPARE(::chown(folderName.constData(), nobody, nobody), 0);
            QCOMPARE(::chmod(folderName.constData(), 0333), 0);
        }

        int got = 0;
        QString kept;
        if (inject.isEmpty() && !asNobody) {
            const platform::ReplaceResult result = platform::replaceFile(path, newContent);
            got = int(result.outcome);
            kept = result.kept;
        } else {
            QString log;
            const QString tracedPath = traced == u"file"_s ? path : traced == u"folder"_s ? folder : QString();
            got = saveInHelper(path, inject, tracedPath, asNobody, kept, log);
            if (!inject.isEmpty())
                QVERIFY2(log.contains(u"(INJECTED)"_s) || log.contains(u"killed by SIGKILL"_s),
                         qPrintable(u"the call was never made, so nothing was injected:\n"_s + log));
        }
        if (situation == u"lease given up"_s)
            QVERIFY(leaseGivenUp);
        const QByteArray after = fileBytes(path);
        QCOMPARE(got, outcome);
        QCOMPARE(kept, QString());

        if (content == u"whole"_s) {
            // Killed: either the file is whole, or its old content is whole
            // in a copy beside it, which the next save tells.
            const QStringList copies = copiesIn(folder);
            const bool whole = after == oldContent || after == newContent;
            QVERIFY2(whole || copies.size() == 1, qPrintable(u"torn, and no copy: "_s + QString::fromLatin1(after)));
            const platform::ReplaceResult next = platform::replaceFile(path, "next quote\r\n");
            QCOMPARE(int(next.outcome), int(Outcome::Written));
            QCOMPARE(fileBytes(path), QByteArray("next quote\r\n"));
            if (!whole || !copies.isEmpty()) {
                QCOMPARE(next.kept, folder + u'/' + copies.value(0));
                QCOMPARE(fileBytes(next.kept), oldContent);
            }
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
            const std::map<QString, QByteArray> wanted{
                {u"old"_s, oldContent}, {u"new"_s, newContent}, {u"empty"_s, {}}};
            QCOMPARE(after, wanted.at(content));
        }
        if (secondLink)
            QCOMPARE(fileBytes(link), fileBytes(path));
        // Nothing left behind but the file, its second name and a copy told.
        QStringList expected{u"kosztorys.txt"_s};
        if (secondLink)
            expected.prepend(u"kopia.txt"_s);
        if (situation == u"write-only folder"_s) // listed as root sees it
            QCOMPARE(::chmod(folderName.constData(), 0755), 0);
        QStringList left = entries(folder);
        left.removeIf([](const QString& name) { return name.endsWith(u'~'); });
        QCOMPARE(left, expected);
    }
};

QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_filereplace.moc"
