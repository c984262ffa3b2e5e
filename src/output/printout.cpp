#include "output/printout.h"

#include <QFontMetricsF>
#include <QPainter>

using platform::inLanguage;
using platform::PrintResult;

PrintResult printLines(const QStringList& lines)
{
    // The page keeps its own lines: a print service that answers late may
    // still be drawing it after the window has moved on.
    return platform::printOnDefaultPrinter(QStringLiteral("Auto Serwis Dralewin"), [lines](QPainter& painter) {
        const QFontMetricsF metrics(painter.font(), painter.device());
        qreal baseline = metrics.ascent();
        for (const QString& line : lines) {
            if (!line.isEmpty())
                painter.drawText(QPointF(0, baseline), line);
            baseline += metrics.lineSpacing();
        }
    });
}

QString notPrintedMessage(platform::Language language, const PrintResult& result)
{
    QString message;
    switch (result.outcome) {
    case PrintResult::Outcome::Printed:
        break;
    case PrintResult::Outcome::Held:
        message = inLanguage(language, u"Kosztorys czeka w kolejce: drukarka jest wstrzymana.",
                             u"The estimate is waiting: the printer is paused.",
                             u"Der Kostenvoranschlag wartet: der Drucker ist angehalten.");
        break;
    case PrintResult::Outcome::NoPrinter:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: nie ma drukarki domyślnej.",
                             u"The estimate was not printed: there is no default printer.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: es gibt keinen Standarddrucker.");
        break;
    case PrintResult::Outcome::Refused:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: drukarka zgłosiła błąd.",
                             u"The estimate was not printed: the printer reported an error.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: der Drucker meldete einen Fehler.");
        break;
    case PrintResult::Outcome::NotAnswering:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: usługa drukowania nie odpowiada.",
                             u"The estimate was not printed: the print service is not answering.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: der Druckdienst antwortet nicht.");
        break;
    }
    // The print service's own words, when it gave any.
    if (!result.reason.isEmpty())
        message += QLatin1Char('\n') + result.reason;
    return message;
}
