/*
 * Checks how a caption's ampersands turn into the text on screen, with one string in and one out
 * per row.
 */
#include "caption.h"

#include <QTest>

using namespace Qt::StringLiterals;

// What a caption shows, and so what is measured against its box and read
// out by a screen reader.
class CaptionTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheCaptionWithoutItsMnemonicMark_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("no mark")           << u"Dach"_s         << u"Dach"_s;
        QTest::newRow("mnemonic first")    << u"&Plik"_s        << u"Plik"_s;
        QTest::newRow("mnemonic inside")   << u"Dr&ukuj ceny"_s << u"Drukuj ceny"_s;
        QTest::newRow("doubled is one &")  << u"R&&D"_s         << u"R&D"_s;
        // Read from the left, the first two make one literal ampersand and the third marks the S,
        // so "&Save" remains.
        QTest::newRow("& then mnemonic")   << u"&&&Save"_s      << u"&Save"_s;
        // A mark with no letter after it marks nothing and stays visible.
        QTest::newRow("mark at the end")   << u"Save&"_s        << u"Save&"_s;
        QTest::newRow("Polish letter")     << u"&Zakończ"_s     << u"Zakończ"_s;
        QTest::newRow("empty")             << QString()         << QString();
        // clang-format on
    }
    void showsTheCaptionWithoutItsMnemonicMark()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QCOMPARE(platform::captionAsShown(caption), shown);
    }
};

// Only strings are handled, so no application object is needed.
QTEST_APPLESS_MAIN(CaptionTest)
#include "tst_caption.moc"
