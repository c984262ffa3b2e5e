#pragma once

#include "language.h"
#include "printjob.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

// A print started from the windows. While its page is being handed over to
// the print service, every window and menu command is disabled under a busy
// cursor, so that no command can start meanwhile, and a request to close a
// window is taken once the handing over is done, after `submitted` has been
// told. It passes on what the job tells, and goes with the job.
class PrintOut : public QObject {
    Q_OBJECT

public:
    PrintOut(platform::PrintJob* job, QObject* parent);
    ~PrintOut() override;

    void start();

signals:
    // As platform::PrintJob's, the windows back by then.
    void submitted(const platform::PrintResult& result);
    void failed(const platform::PrintResult& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void jobSubmitted(const platform::PrintResult& result);
    void holdWindows();
    void releaseWindows();

    platform::PrintJob* m_job;
    bool m_holding = false;
    QList<QPointer<QWidget>> m_disabledWindows;
    QList<QPointer<QAction>> m_disabledActions;
    QList<QPointer<QWidget>> m_closeRequests;
};

// A print of the lines one under the other, in the printer's default font,
// on one page of the default printer; the caller connects to it, then starts
// it.
PrintOut* printLines(const QStringList& lines, QObject* parent);

// What the user is told when the estimate did not simply go to the printer.
QString notPrintedMessage(platform::Language language, const platform::PrintResult& result);
