#include "boxfont.h"
#include "look.h"

#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;

// On Windows' own platform, in a Wine prefix as it comes (no Arial, no
// Tahoma), the program's own message boxes, menus and tool tips are drawn in
// the face they ask for, not in a stand-in Windows picks (a serif one there).
namespace {
// What the program draws text in, besides its windows.
enum class Kind { MessageBox, Menu, MenuBar, ToolTip };

// The font it asks for.
QFont fontOf(Kind kind)
{
    switch (kind) {
    case Kind::MessageBox:
        return boxFont();
    case Kind::Menu:
        return QMenu().font();
    case Kind::MenuBar:
        return QMenuBar().font();
    case Kind::ToolTip:
        return QToolTip::font();
    }
    return {};
}

// The face Windows draws for `family`: its own, or the one it names for it.
QString standIn(const QString& family)
{
    const QSettings standIns(u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes"_s,
                             QSettings::NativeFormat);
    return standIns.value(family, family).toString().section(u',', 0, 0);
}
} // namespace

Q_DECLARE_METATYPE(Kind)

class TestFacesWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::useFormLook(); }

    void drawnInTheFaceAskedFor_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("message box") << Kind::MessageBox;
        QTest::newRow("menu") << Kind::Menu;
        QTest::newRow("menu bar") << Kind::MenuBar;
        QTest::newRow("tool tip") << Kind::ToolTip;
    }
    void drawnInTheFaceAskedFor()
    {
        QFETCH(Kind, kind);
        const QFont font = fontOf(kind);
        const QString shown = QFontInfo(font).family();
        QVERIFY2(shown.compare(font.family(), Qt::CaseInsensitive) == 0
                     || shown.compare(standIn(font.family()), Qt::CaseInsensitive) == 0,
                 qPrintable(u"asked for "_s + font.family() + u", drawn in "_s + shown));
        QVERIFY2(font.pointSizeF() >= 7, qPrintable(QString::number(font.pointSizeF())));
    }
};

QTEST_MAIN(TestFacesWindows)
#include "tst_faces_windows.moc"
