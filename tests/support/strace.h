#pragma once

// A system call of a save made to fail, or to kill the saver, by strace's
// injection, for the save tests: a command run under strace, or strace
// attached to the test itself while it saves.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <unistd.h>

// The environment for a program run under strace: the leak detector of the
// error-detecting build cannot work under a tracer.
inline QProcessEnvironment tracedEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    return environment;
}

// The command run under strace, its children too, with the injection given
// (strace's -e inject=, such as "ftruncate:signal=SIGKILL") on the calls on
// the one file or folder given (-P), or on all calls where none is given;
// what strace saw goes to the log.
inline QStringList injecting(const QString& inject, const QString& traced, const QString& log,
                             const QStringList& command)
{
    QStringList strace{QStringLiteral("strace"),
                       QStringLiteral("-f"),
                       QStringLiteral("-qq"),
                       QStringLiteral("-o"),
                       log,
                       QStringLiteral("-e"),
                       QStringLiteral("inject=") + inject};
    if (!traced.isEmpty())
        strace << QStringLiteral("-P") << traced;
    return strace + command;
}

// strace attached to this process while it saves, with the injection on the
// calls on the one file or folder given. Ended by its process id when it
// goes out of scope, which lets the process go on.
class Injected {
public:
    Injected(const QString& inject, const QString& path)
    {
        m_strace.setReadChannel(QProcess::StandardError);
        m_strace.start(QStringLiteral("strace"),
                       {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                        QStringLiteral("inject=") + inject, QStringLiteral("-P"), path, QStringLiteral("-p"),
                        QString::number(::getpid())});
        QByteArray said;
        while (!said.contains("attached") && m_strace.waitForReadyRead(10000))
            said += m_strace.readAll();
        m_attached = said.contains("attached");
        if (!m_attached) {
            m_strace.waitForFinished(10000);
            said += m_strace.readAll();
            m_why = QString::fromLocal8Bit(said).trimmed();
        }
    }
    ~Injected()
    {
        m_strace.terminate();
        m_strace.waitForFinished(10000);
    }
    Injected(const Injected&) = delete;
    Injected& operator=(const Injected&) = delete;

    [[nodiscard]] bool attached() const { return m_attached; }
    // Not attached because the machine lets no process trace another (a
    // container's policy), rather than for what strace was told.
    [[nodiscard]] bool notPermitted() const { return !m_attached && m_why.contains(QStringLiteral("not permitted")); }
    QString why() const { return m_why; }

private:
    QProcess m_strace;
    bool m_attached = false;
    QString m_why;
};
