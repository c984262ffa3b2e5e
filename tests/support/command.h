#pragma once

// Running a command of the machine's from a test, quietly.
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the command (program first) and waits for it; empty when it exited 0,
// else why not: its error output, or that it did not finish.
inline QString commandError(const QStringList& command, int waitMs = 30000)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(waitMs))
        return command.first() + QStringLiteral(" did not finish");
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return command.first() + QStringLiteral(": ") + (error.isEmpty() ? QStringLiteral("failed") : error);
}

// Whether the command ran and exited 0.
[[nodiscard]] inline bool commandRuns(const QStringList& command, int waitMs = 30000)
{
    return commandError(command, waitMs).isEmpty();
}
