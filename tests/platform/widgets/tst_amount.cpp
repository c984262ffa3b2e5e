/*
 * Checks that an amount written as text in the default locale reads back as the same number. Each
 * row sets its locale, writes the value, reads the text and writes it again, and cleanup()
 * restores the C locale.
 */
#include "amount.h"

#include <QLocale>
#include <QTest>

class TestAmount : public QObject {
    Q_OBJECT

private slots:
    void writesAndReadsBack_data()
    {
        // clang-format off
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("pl fraction") << "pl_PL" << 437.4 << "437,4";
        QTest::newRow("en fraction") << "en_GB" << 437.4 << "437.4";
        QTest::newRow("de fraction") << "de_DE" << 437.4 << "437,4";
        QTest::newRow("pl no grouping") << "pl_PL" << 4070.0 << "4070";
        QTest::newRow("en no grouping") << "en_US" << 4070.0 << "4070";
        QTest::newRow("de no grouping") << "de_DE" << 4070.0 << "4070";
        QTest::newRow("pl five digits") << "pl_PL" << 12500.0 << "12500";
        // The subtraction may leave an error in the last binary digits, which must not show in the
        // text. Reading back still passes, since QCOMPARE compares doubles with a small tolerance.
        QTest::newRow("binary noise hidden") << "en_GB" << (486.0 - 486.0 * 0.1) << "437.4";
        QTest::newRow("zero") << "pl_PL" << 0.0 << "0";
        // A negative zero must not be written as "-0".
        QTest::newRow("negative zero") << "pl_PL" << -0.0 << "0";
        QTest::newRow("repeated discount") << "de_DE" << 354.294 << "354,294";
        // Digits 0-9 everywhere; the decimal separator is the locale's.
        QTest::newRow("ar fraction") << "ar_EG" << 437.4 << QString::fromUtf16(u"437\u066B4");
        QTest::newRow("ar whole") << "ar_EG" << 4070.0 << "4070";
        QTest::newRow("fa fraction") << "fa_IR" << 393.66 << QString::fromUtf16(u"393\u066B66");
        QTest::newRow("fa whole") << "fa_IR" << 750.0 << "750";
        // clang-format on
    }
    void writesAndReadsBack()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        // Neither function is given a locale, so the default has to be set before the first call.
        QLocale::setDefault(QLocale(locale));

        QCOMPARE(platform::amountText(value), text);
        QCOMPARE(platform::amountText(platform::amountValue(text)), text);
        QCOMPARE(platform::amountValue(text), value);
    }

    // Runs after every row, failed ones included, so no locale leaks into the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
};

QTEST_GUILESS_MAIN(TestAmount)
#include "tst_amount.moc"
