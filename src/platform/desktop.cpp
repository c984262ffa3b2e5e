#include "platform/desktop.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QWidget>

namespace platform {

namespace {
int showBox(QMessageBox::Icon icon, const QString& prompt, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QString::fromUtf16(applicationTitle), prompt, buttons, QApplication::activeWindow());
    // Prompts carry what the user typed and what the system said: never markup.
    box.setTextFormat(Qt::PlainText);
    if (buttons & QMessageBox::Yes) {
        // Some desktops put the focus on No; Enter must mean Yes.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    return box.exec();
}
} // namespace

void Desktop::tell(const QString& prompt)
{
    showBox(QMessageBox::NoIcon, prompt, QMessageBox::Ok);
}

void Desktop::warn(const QString& prompt)
{
    showBox(QMessageBox::Warning, prompt, QMessageBox::Ok);
}

bool Desktop::ask(const QString& prompt)
{
    return showBox(QMessageBox::Question, prompt, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QDateTime Desktop::now() const
{
    return QDateTime::currentDateTime();
}

void Desktop::endProgram()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(0);
}

const char* noDisplayAdvice()
{
#ifdef Q_OS_WIN
    return nullptr;
#else
    // Without a display Qt would abort with a long message; say it plainly.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return "cennik is a desktop program and needs a display: start it in a desktop session, "
               "or under a virtual one with: xvfb-run -a cennik\n";
    return nullptr;
#endif
}

QString dateText(const QDateTime& moment)
{
    return QLocale().toString(moment.date(), QLocale::ShortFormat);
}

QString timeText(const QDateTime& moment)
{
    return QLocale().toString(moment.time(), QLocale::ShortFormat);
}

} // namespace platform
