/*
 * Builds the wording of the estimate summary as a list of text lines, one list for the saved file
 * and one for the printed page. Both functions only assemble text: they pick each phrase by
 * language and insert the total and the surname exactly as passed. Empty strings stand for blank
 * lines, so an entry's position in the list is its position in the output.
 */
#include "output/estimate.h"

#include "desktop.h"

using platform::inLanguage;
using platform::Language;

QStringList estimateFileLines(Language language, const QString& total, const QString& surname)
{
    // With English, a total of "90" and the surname "Tarnek", the last two lines read "Total
    // within benefit is 90 zlotys." and "The price for Tarnek."
    return {
        inLanguage(language, u"Elektroniczny cennik Auto Serwis Dralewin",
                   u"Electronic Proces of Auto Service Dralewin", u"Preisangebot von Auto Service Dralewin"),
        inLanguage(language, u"Autor: Edmir Dralewin", u"Author: Edmir Dralewin", u"Autor: Edmir Dralewin"),
        QString(),
        QString(),
        QString(),
        inLanguage(language, u"Suma za naprawy, które wybrałeś po odjęciu rabatu to ", u"Total within benefit is ",
                   u"Zusammen Kosten mit Rabatt is ")
            + total + inLanguage(language, u" złotych.", u" zlotys.", u" zlotys."),
        inLanguage(language, u"Kwota została obliczona dla nazwiska ", u"The price for ", u"Preis berechnet fur ")
            + surname + QLatin1Char('.'),
    };
}

QStringList estimatePrintout(Language language, const QString& total, const QString& surname, const QDateTime& now)
{
    // The date and the time near the foot both come from the one moment passed in, so they cannot
    // disagree when printing falls around midnight.
    return {
        inLanguage(language, u"Elektroniczny cennik Auto Serwis Dralewin",
                   u"Electronic Prices of Auto Service Dralewin", u"Preisangebot von Auto Service Dralewin"),
        inLanguage(language, u"Autor: Edmir Dralewin", u"Author: Edmir Dralewin", u"Autor: Edmir Dralewin"),
        QString(),
        QString(),
        QString(),
        QString(),
        inLanguage(language, u"Suma za naprawy, które wybrałeś po odjęciu rabatu to ",
                   u"Altogehter for repairing (total) within the benefit ", u"Zusammen Kosten mit Rabatt")
            + total + inLanguage(language, u" złotych.", u" zlotys.", u" zlotys."),
        inLanguage(language, u"Kwota została obliczona dla nazwiska ", u"The price is for  ", u"Preise berechnet fur ")
            + surname + QLatin1Char('.'),
        QString(),
        QString(),
        QString(),
        QString(),
        inLanguage(language, u"Dzisiaj jest: ", u"Today is: ", u"Heute ist: ") + platform::dateText(now),
        inLanguage(language, u"Godzina: ", u"Hour: ", u"Uhr: ") + platform::timeText(now),
        QString(),
        QString(),
        QString(),
        QStringLiteral("Auto Serwis Dralewin"),
        QStringLiteral("serwis@example.com, https://www.example.com/, https://www.example.net/dralewin/"),
    };
}
