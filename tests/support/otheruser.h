#pragma once

// Another user of the machine, for the save tests that run as root: a
// folder shared with them, a command run as them, the test acting as them.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

constexpr uid_t nobody = 65534; // another user, and the group of that name

// The command as nobody runs it: that user and group, and no other groups.
inline QStringList asNobody(const QStringList& command)
{
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), QStringLiteral("--")}
    + command;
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
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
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
        : dir(under + QStringLiteral("/cennik-test-XXXXXX"))
    {
        const QByteArray name = QFile::encodeName(dir.path());
        ok = dir.isValid() && chown(name.constData(), owner, owner == nobody ? nobody : getegid()) == 0
            && chmod(name.constData(), mode) == 0;
    }
    QString filePath(const QString& name) const { return dir.filePath(name); }
    bool ok = false;
};
