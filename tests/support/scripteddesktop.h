#pragma once

#include "desktop.h"

#include <QList>
#include <QStringList>
#include <QTest>

// A desktop whose message boxes are answered from a script and recorded, with
// a fixed clock and an end of program that is only noted.
class ScriptedDesktop : public platform::Desktop {
public:
    QStringList told;    // prompts of OK boxes
    QStringList warned;  // prompts of failure boxes
    QStringList asked;   // prompts of Yes/No boxes
    QList<bool> answers; // the next Yes/No answers, true for Yes
    QDateTime clock{QDate(2026, 12, 13), QTime(9, 5)};
    bool ended = false;

    void tell(const QString& prompt) override { told << prompt; }
    void warn(const QString& prompt) override { warned << prompt; }
    bool ask(const QString& prompt) override
    {
        asked << prompt;
        if (answers.isEmpty()) {
            qWarning("ScriptedDesktop: unexpected question: %s", qPrintable(prompt));
            return false;
        }
        return answers.takeFirst();
    }
    QDateTime now() const override { return clock; }
    void endProgram() override { ended = true; }
};
