#pragma once

#include "desktop.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

// The font of the prompt of a message box the program shows, as the real
// desktop shows it; the box is closed at once.
inline QFont boxFont()
{
    QFont seen;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (auto* prompt = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            seen = prompt->font();
        box->accept();
    });
    platform::Desktop().tell(QStringLiteral("Wersja 1.2"));
    return seen;
}
