// The parts of platform::replaceFile() that decide by themselves, each
// alone: the protections for shared folders as rules of owners and rights,
// the names a save gives what it makes beside a file and how a later save
// tells a leftover of its own from a user's file, and the rights a new file
// gets from its folder's default access list. No mount, no other user and no
// tracer: what tst_filereplace checks of the whole on real disks.
#include "fileidentity_posix.h"
#include "filewalk_posix.h"
#include "scratchnames_posix.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace platform::replacing;

namespace {
// The users of the protection rules: the one saving, the folder's owner and
// a stranger.
constexpr uid_t asker = 1000;
constexpr uid_t folderOwner = 0;
constexpr uid_t stranger = 2000;

// A process that has ended: a number no process can have, above the
// system's limit, so that no new process can take it while a row runs (a
// number freed by a process that just ended can be given again at once on
// a busy machine).
pid_t endedProcess()
{
    QFile limit(u"/proc/sys/kernel/pid_max"_s);
    if (!limit.open(QIODevice::ReadOnly))
        return 0;
    bool isNumber = false;
    const qint64 highest = limit.readAll().trimmed().toLongLong(&isNumber);
    return isNumber && highest > 0 && highest < std::numeric_limits<pid_t>::max() ? pid_t(highest + 1) : 0;
}

// Runs a command; its output, or nothing when it failed.
std::optional<QString> output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// A file's rights and access list as getfacl tells them, without its name.
QString rightsOf(const QString& path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return u"missing"_s;
    const auto list = output(u"getfacl"_s, {u"--omit-header"_s, u"--absolute-names"_s, path});
    return u"mode %1\n"_s.arg(status.st_mode & 07777, 0, 8) + list.value_or(u"getfacl failed"_s);
}
} // namespace

class TestFileReplaceParts : public QObject {
    Q_OBJECT

public:
    // Who a thing in the folder belongs to.
    enum class Owner { Asker, FolderOwner, Stranger };
    Q_ENUM(Owner)
    // What a save does with a name it meets in a folder it tidies.
    enum class Tidied { Removed, Left, Kept };
    Q_ENUM(Tidied)

private:
    static uid_t uidOf(Owner owner)
    {
        switch (owner) {
        case Owner::Asker:
            return asker;
        case Owner::FolderOwner:
            return folderOwner;
        case Owner::Stranger:
            return stranger;
        }
        QTest::qFail("an owner the test does not know", __FILE__, __LINE__);
        return stranger;
    }

private slots:
    // A link is followed, and an existing file written into, as the system's
    // protections for shared folders would allow: in a sticky folder others
    // may write, only what is the user's own or the folder owner's.
    void theProtectionsOfSharedFolders_data()
    {
        // clang-format off
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<Owner>("owner");       // of the link or the file
        QTest::addColumn<bool>("follows");      // a link of that owner is followed
        QTest::addColumn<bool>("writesInto");   // a file of that owner is written
        QTest::newRow("a stranger's, in a sticky folder all may write")         << 01777u << Owner::Stranger    << false << false;
        QTest::newRow("the folder owner's, in a sticky folder all may write")   << 01777u << Owner::FolderOwner << true  << true;
        QTest::newRow("the user's own, in a sticky folder all may write")       << 01777u << Owner::Asker       << true  << true;
        QTest::newRow("a stranger's, in a sticky folder the group may write")   << 01770u << Owner::Stranger    << true  << false;
        QTest::newRow("a stranger's, in a sticky folder only others may write") << 01707u << Owner::Stranger    << false << false;
        QTest::newRow("a stranger's, in a sticky folder no one else may write") << 01755u << Owner::Stranger    << true  << true;
        QTest::newRow("a stranger's, in a folder all may write, not sticky")    << 0777u  << Owner::Stranger    << true  << true;
        QTest::newRow("a stranger's, in a folder not shared")                   << 0755u  << Owner::Stranger    << true  << true;
        // clang-format on
    }
    void theProtectionsOfSharedFolders()
    {
        QFETCH(uint, folderMode);
        QFETCH(Owner, owner);
        QFETCH(bool, follows);
        QFETCH(bool, writesInto);
        struct stat folder { };
        folder.st_mode = S_IFDIR | mode_t(folderMode);
        folder.st_uid = folderOwner;
        struct stat link { };
        link.st_mode = S_IFLNK | 0777;
        link.st_uid = uidOf(owner);
        struct stat file { };
        file.st_mode = S_IFREG | 0666;
        file.st_uid = uidOf(owner);
        QCOMPARE(mayFollow(folder, link, asker), follows);
        QCOMPARE(mayWriteInto(folder, file, asker), writesInto);
        // The folder's owner saving: a stranger's link or file in their own
        // shared folder is as a stranger's to anyone else.
        if (owner == Owner::Stranger) {
            QCOMPARE(mayFollow(folder, link, folderOwner), follows);
            QCOMPARE(mayWriteInto(folder, file, folderOwner), writesInto);
        }
    }

    // The marks are the same in every process and every version of the
    // program, so that a save finds what one killed before it left: FNV-1a
    // of the name, the start of SHA-256 of the content, as published.
    void theMarksAreTheSameEverywhere_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("nameMark");
        QTest::addColumn<QByteArray>("contentMark");
        QTest::newRow("nothing") << QByteArray() << QByteArray("811c9dc5") << QByteArray("e3b0c44298fc1c14");
        QTest::newRow("a")       << QByteArray("a") << QByteArray("e40c292c") << QByteArray("ca978112ca1bbdca");
        QTest::newRow("foobar")  << QByteArray("foobar") << QByteArray("bf9cf968") << QByteArray("c3ab8ff13720e8ad");
        QTest::newRow("abc")     << QByteArray("abc") << QByteArray("1a47e90b") << QByteArray("ba7816bf8f01cfea");
        // clang-format on
    }
    void theMarksAreTheSameEverywhere()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, nameMark);
        QFETCH(QByteArray, contentMark);
        QCOMPARE(platform::replacing::nameMark(bytes), nameMark);
        QCOMPARE(platform::replacing::contentMark(bytes), contentMark);
    }

    // A scratch name and a kept copy's name carry this process, the copy's
    // the marks of the file and of the new content too, each made anew; a
    // scratch name of this process is a leftover to a later save, a copy
    // never is.
    void theNamesASaveGives()
    {
        const QByteArray pid = QByteArray::number(::getpid());
        const QByteArray mark = nameMark("kosztorys.txt");
        const QByteArray content = "new quote\r\n";
        const QByteArray copy = backupName(mark, content);
        const QRegularExpression copyPattern(u"^\\.cennik-%1-%2-[0-9a-f]+-%3~$"_s.arg(
            QString::fromLatin1(pid), QString::fromLatin1(mark), QString::fromLatin1(contentMark(content))));
        QVERIFY2(copyPattern.match(QString::fromLatin1(copy)).hasMatch(), copy.constData());
        QCOMPARE(copyParts(copy).size(), 4);
        QCOMPARE(copyParts(copy).at(0), pid);
        QCOMPARE(copyParts(copy).at(1), mark);
        QCOMPARE(copyParts(copy).at(3), contentMark(content));
        QVERIFY(backupName(mark, content) != copy);

        const QByteArray scratch = temporaryName();
        const QRegularExpression scratchPattern(u"^\\.cennik-%1-[0-9a-f]+$"_s.arg(QString::fromLatin1(pid)));
        QVERIFY2(scratchPattern.match(QString::fromLatin1(scratch)).hasMatch(), scratch.constData());
        QVERIFY(temporaryName() != scratch);

        struct stat status { };
        status.st_mode = S_IFREG | 0600;
        status.st_mtime = std::time(nullptr);
        QVERIFY(isLeftover(scratch, status));
        QVERIFY(!isLeftover(copy, status));
    }

    // A save tidies the folder of what saves cut short left there: its own
    // scratch files, of a process that has ended or of this one, and those of
    // the earlier versions once they are ten minutes old. The copies of the
    // old content of the file it saves (its mark) that a save killed left are
    // kept and named; everything else stays: a running save's names, copies
    // of other files, and the user's files that only look like the program's.
    // %self, %ended and %running stand for this process, one that has ended
    // and one that runs; %mark for the saved file's mark, %other another's.
    void aSaveTidiesOnlyWhatSavesLeft_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minutesOld");
        QTest::addColumn<Tidied>("tidied");
        QTest::newRow("this process's scratch file")               << ".cennik-%self-1a2b" << 0 << Tidied::Removed;
        QTest::newRow("an ended process's scratch file")           << ".cennik-%ended-1a2b" << 0 << Tidied::Removed;
        QTest::newRow("a running save's scratch file")             << ".cennik-%running-1a2b" << 60 << Tidied::Left;
        QTest::newRow("an earlier version's, eleven minutes old")  << ".cennik-0123abcd" << 11 << Tidied::Removed;
        QTest::newRow("an earlier version's, five minutes old")    << ".cennik-0123abcd" << 5 << Tidied::Left;
        QTest::newRow("eight characters, not all hex digits")      << ".cennik-0123abcg" << 60 << Tidied::Left;
        QTest::newRow("seven hex digits")                          << ".cennik-0123abc" << 60 << Tidied::Left;
        QTest::newRow("the user's notes")                          << ".cennik-notatki" << 60 << Tidied::Left;
        QTest::newRow("the user's file with a dash")               << ".cennik-lakier-2" << 60 << Tidied::Left;
        QTest::newRow("no process")                                << ".cennik--1a2b" << 60 << Tidied::Left;
        QTest::newRow("process 0")                                 << ".cennik-0-1a2b" << 60 << Tidied::Left;
        QTest::newRow("three parts, no copy")                      << ".cennik-%ended-1a2b-3" << 60 << Tidied::Left;
        QTest::newRow("another prefix")                            << ".cenniki-%ended-1a2b" << 60 << Tidied::Left;
        QTest::newRow("an ended save's copy of this file")         << ".cennik-%ended-%mark-1a2b-0123456789abcdef~" << 0 << Tidied::Kept;
        QTest::newRow("this process's copy of this file")          << ".cennik-%self-%mark-1a2b-0123456789abcdef~" << 0 << Tidied::Kept;
        QTest::newRow("an earlier version's copy of this file")    << ".cennik-%ended-%mark-1a2b~" << 0 << Tidied::Kept;
        QTest::newRow("a running save's copy of this file")        << ".cennik-%running-%mark-1a2b-0123456789abcdef~" << 0 << Tidied::Left;
        QTest::newRow("an ended save's copy of another file")      << ".cennik-%ended-%other-1a2b-0123456789abcdef~" << 0 << Tidied::Left;
        QTest::newRow("a copy already told")                       << ".cennik-told-%mark-1a2b-0123456789abcdef~" << 0 << Tidied::Left;
        QTest::newRow("a copy with five parts")                    << ".cennik-%ended-%mark-1a2b-0123-4567~" << 0 << Tidied::Left;
        // clang-format on
    }
    void aSaveTidiesOnlyWhatSavesLeft()
    {
        QFETCH(QString, name);
        QFETCH(int, minutesOld);
        QFETCH(Tidied, tidied);
        const pid_t ended = endedProcess();
        QVERIFY(ended > 0);
        const QByteArray mark = nameMark("kosztorys.txt");
        name.replace(u"%self"_s, QString::number(::getpid()))
            .replace(u"%ended"_s, QString::number(ended))
            .replace(u"%running"_s, QString::number(::getppid()))
            .replace(u"%mark"_s, QString::fromLatin1(mark))
            .replace(u"%other"_s, QString::fromLatin1(nameMark("oferta.txt")));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesOld),
                                 QFileDevice::FileModificationTime));
        file.close();
        struct stat status { };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(isLeftover(QFile::encodeName(name), status), tidied == Tidied::Removed);

        const int at = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(at >= 0);
        const QList<QByteArray> kept = tidy(at, mark);
        ::close(at);
        QCOMPARE(kept, tidied == Tidied::Kept ? QList<QByteArray>{QFile::encodeName(name)} : QList<QByteArray>{});
        QCOMPARE(QFile::exists(path), tidied != Tidied::Removed);
    }

    // A name that looks like a leftover but is no file of the user's own (a
    // folder, a link, another user's file) stays.
    void aSaveTidiesOnlyFilesOfItsOwn()
    {
        const QString leftover = u".cennik-%1-1a2b"_s.arg(endedProcess());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir(leftover));
        QVERIFY(QFile::link(u"/dev/null"_s, folder.filePath(leftover + u"0"_s)));
        QStringList expected{leftover, leftover + u"0"_s};
        if (::geteuid() == 0) {
            const QString theirs = folder.filePath(leftover + u"1"_s);
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            constexpr uid_t nobody = 65534;
            QCOMPARE(::chown(QFile::encodeName(theirs).constData(), nobody, nobody), 0);
            expected << leftover + u"1"_s;
        }
        const int at = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(at >= 0);
        QCOMPARE(tidy(at, nameMark("kosztorys.txt")), QList<QByteArray>{});
        ::close(at);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 expected);
    }

    // A new file made 0600 and then given its rights ends as the system
    // makes any new file there (open with 0666): the folder's default access
    // list with no execute for the owner, the group class and the others,
    // whatever the umask; without one, 0666 less the umask. Also where the
    // save holds the folder by a mere handle (a folder it may not read).
    void aNewFileGetsTheRightsTheSystemGives_data()
    {
        // clang-format off
        QTest::addColumn<QString>("defaults"); // for setfacl -d -m; empty: none
        QTest::addColumn<uint>("mask");
        QTest::addColumn<bool>("handleOnly");  // the folder opened O_PATH
        QTest::newRow("no default list, umask 022")          << u""_s << 022u << false;
        QTest::newRow("no default list, umask 027, handle")  << u""_s << 027u << true;
        QTest::newRow("the owner, group and others alone")   << u"u::rwx,g::r-x,o::r-x"_s << 077u << false;
        QTest::newRow("a named user, a mask made for it")    << u"u::rwx,u:nobody:rwx,g::r-x,o::---"_s << 022u << false;
        QTest::newRow("a mask narrower than the group")      << u"u::rwx,u:nobody:rw-,g::rwx,m::r-x,o::rwx"_s << 022u << false;
        QTest::newRow("a named group, no execute anywhere")  << u"u::rw-,g:nogroup:r--,g::---,o::r--"_s << 022u << false;
        QTest::newRow("a named user, by a handle")           << u"u::rwx,u:nobody:rwx,g::rwx,o::rwx"_s << 0u << true;
        // clang-format on
    }
    void aNewFileGetsTheRightsTheSystemGives()
    {
        QFETCH(QString, defaults);
        QFETCH(uint, mask);
        QFETCH(bool, handleOnly);
        if (QStandardPaths::findExecutable(u"setfacl"_s).isEmpty()
            || QStandardPaths::findExecutable(u"getfacl"_s).isEmpty())
            QFAIL("setfacl or getfacl is missing: scripts/deps test installs them");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (!defaults.isEmpty() && !output(u"setfacl"_s, {u"-d"_s, u"-m"_s, defaults, folder.path()}))
            QSKIP("this file system keeps no access lists");
        const QByteArray usual = QFile::encodeName(folder.filePath(u"usual.txt"_s));
        const QByteArray made = QFile::encodeName(folder.filePath(u"kosztorys.txt"_s));
        const mode_t was = ::umask(mode_t(mask));
        const int system = ::open(usual.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        const int file = ::open(made.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        const int at = ::open(QFile::encodeName(folder.path()).constData(),
                              (handleOnly ? O_PATH : O_RDONLY) | O_DIRECTORY | O_CLOEXEC);
        if (file >= 0 && at >= 0)
            giveNewFileItsRights(file, at);
        ::umask(was);
        for (const int fd : {system, file, at}) {
            if (fd >= 0)
                ::close(fd);
        }
        QVERIFY(system >= 0 && file >= 0 && at >= 0);
        QCOMPARE(rightsOf(QFile::decodeName(made)), rightsOf(QFile::decodeName(usual)));
    }
};

QTEST_GUILESS_MAIN(TestFileReplaceParts)
#include "tst_filereplaceparts.moc"
