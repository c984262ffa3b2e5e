#pragma once

#include <QFile>
#include <QString>
#include <QTest>

// How the stalling proxy in front of the test spooler (output/stallproxy)
// treats the connections opened from now on, written to its mode file; the
// ones it stalled before are closed. Returns once the proxy has said it took
// the mode (MODEFILE.seen), so that no stall of one test reaches the next.
inline void setProxyMode(const QString& modeFile, const QString& mode)
{
    QFile file(modeFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(mode.toUtf8() + '\n');
    file.close();
    // The proxy looks every 100 ms.
    const QString seen = modeFile + QStringLiteral(".seen");
    const bool taken = QTest::qWaitFor(
        [&seen, &mode] {
            QFile file(seen);
            return file.open(QIODevice::ReadOnly)
                && QString::fromUtf8(file.readAll()).simplified() == mode.simplified();
        },
        5000);
    if (!taken)
        qFatal("the proxy did not take the mode %s", qPrintable(mode));
}
