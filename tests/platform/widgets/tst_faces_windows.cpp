#include "desktop.h"
#include "look.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace Qt::StringLiterals;

// On Windows' own platform, in a Wine prefix as it comes (no Arial, no
// Tahoma), the program's own message boxes, menus and tool tips are drawn in
// the face they ask for, not in a stand-in Windows picks (a serif one there).
namespace {
// The font of the prompt of the box the program shows.
QFont boxFont()
{
    QFont seen;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (auto* prompt = box->findChild<QLabel*>(u"qt_msgbox_label"_s))
            seen = prompt->font();
        box->accept();
    });
    platform::Desktop().tell(u"Wersja 1.2"_s);
    return seen;
}

// The face Windows draws for `family`: its own, or the one it names for it.
QString standIn(const QString& family)
{
    const QSettings standIns(u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes"_s,
                             QSettings::NativeFormat);
    return standIns.value(family, family).toString().section(u',', 0, 0);
}
} // namespace

class TestFacesWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::useFormLook(); }

    void drawnInTheFaceAskedFor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("message box") << u"message box"_s;
        QTest::newRow("menu") << u"menu"_s;
        QTest::newRow("menu bar") << u"menu bar"_s;
        QTest::newRow("tool tip") << u"tool tip"_s;
    }
    void drawnInTheFaceAskedFor()
    {
        QFETCH(QString, kind);
        QFont font;
        if (kind == u"message box"_s) {
            font = boxFont();
        } else if (kind == u"menu"_s) {
            font = QMenu().font();
        } else if (kind == u"menu bar"_s) {
            font = QMenuBar().font();
        } else {
            font = QToolTip::font();
        }
        const QString shown = QFontInfo(font).family();
        QVERIFY2(shown.compare(font.family(), Qt::CaseInsensitive) == 0
                     || shown.compare(standIn(font.family()), Qt::CaseInsensitive) == 0,
                 qPrintable(u"asked for "_s + font.family() + u", drawn in "_s + shown));
        QVERIFY2(font.pointSizeF() >= 7, qPrintable(QString::number(font.pointSizeF())));
    }
};

QTEST_MAIN(TestFacesWindows)
#include "tst_faces_windows.moc"
