#include "output/printout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

using platform::inLanguage;

PrintResult printOnDefaultPrinter(const QStringList& lines)
{
    // Without a default printer QPrinter would quietly write a PDF instead.
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull())
        return {PrintResult::Outcome::NoPrinter, {}};

    QPrinter printer(target, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Auto Serwis Dralewin"));
    if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat)
        return {PrintResult::Outcome::NoPrinter, {}};

    QPainter painter;
    if (!painter.begin(&printer))
        return {PrintResult::Outcome::Failed, {}};
    const QFontMetricsF metrics(painter.font(), &printer);
    const qreal left = 0;
    qreal baseline = metrics.ascent();
    for (const QString& line : lines) {
        if (!line.isEmpty())
            painter.drawText(QPointF(left, baseline), line);
        baseline += metrics.lineSpacing();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return {PrintResult::Outcome::Failed, {}};
    return {PrintResult::Outcome::Printed, {}};
}

QString notPrintedMessage(platform::Language language, const PrintResult& result)
{
    if (result.outcome == PrintResult::Outcome::NoPrinter)
        return inLanguage(language, u"Kosztorys nie został wydrukowany: nie ma drukarki domyślnej.",
                          u"The estimate was not printed: there is no default printer.",
                          u"Der Kostenvoranschlag wurde nicht gedruckt: es gibt keinen Standarddrucker.");
    QString message = inLanguage(language, u"Kosztorys nie został wydrukowany: drukarka zgłosiła błąd.",
                                 u"The estimate was not printed: the printer reported an error.",
                                 u"Der Kostenvoranschlag wurde nicht gedruckt: der Drucker meldete einen Fehler.");
    if (!result.reason.isEmpty())
        message += QLatin1Char('\n') + result.reason;
    return message;
}
