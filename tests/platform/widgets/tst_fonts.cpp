#include "boxfont.h"
#include "look.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>

using namespace Qt::StringLiterals;

// On a system that has only the package's dependencies (the test runs under
// tests/platform/onlyfonts), message boxes are set in a proportional face,
// the forms' captions in the narrow face they were fitted to, and the name
// field in a monospace one.
namespace {
// A face is proportional when its narrow letters take less room than its
// wide ones.
bool proportional(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(u"iiiiiiiiii"_s) < 0.7 * metrics.horizontalAdvance(u"MMMMMMMMMM"_s);
}

// The font a check box of a window dressed as the forms are takes.
QFont captionFont()
{
    QWidget window;
    auto* box = new QCheckBox(u"Dach"_s, &window);
    platform::dressWindow(&window);
    return box->font();
}

// The name field's font, as the start window's form names it.
QFont nameFieldFont()
{
    QFont font(u"Lucida Console"_s);
    font.setPointSizeF(12);
    font.setItalic(true);
    return font;
}
} // namespace

class TestFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("CENNIK_ONLY_FONTS"), "run through tests/platform/onlyfonts");
        qInfo("fonts present: %s", qPrintable(QFontDatabase::families().join(u", ")));
        platform::useFormLook();
    }

    void faces_data()
    {
        // clang-format off
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("proportional");
        QTest::addColumn<QString>("family"); // empty: any
        QTest::newRow("message box") << u"message box"_s << true << QString();
        QTest::newRow("form caption") << u"form caption"_s << true << u"Liberation Sans Narrow"_s;
        QTest::newRow("name field") << u"name field"_s << false << QString();
        // clang-format on
    }
    void faces()
    {
        QFETCH(QString, text);
        QFETCH(bool, proportional);
        QFETCH(QString, family);
        const QFont font = text == u"message box"_s ? boxFont()
            : text == u"form caption"_s             ? captionFont()
                                                    : nameFieldFont();
        const QString shown = QFontInfo(font).family();
        QVERIFY2(
            ::proportional(font) == proportional,
            qPrintable(u"set in "_s + shown + (proportional ? u", a monospace face"_s : u", a proportional face"_s)));
        if (!family.isEmpty())
            QCOMPARE(shown, family);
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
