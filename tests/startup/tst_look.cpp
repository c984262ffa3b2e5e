#include "darkdesktop.h"
#include "discount/form4.h"
#include "output/form3.h"
#include "picture.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionButton>
#ifndef Q_OS_WIN
#include <QSvgRenderer>
#endif
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <cmath>

using namespace Qt::StringLiterals;

// The windows look as their forms were designed on any desktop: the texts on
// the fixed red ground stay as readable under a dark colour scheme as under
// the standard one, every control sits where the form puts it, the windows
// carry the program's icon, and a job caption its box cuts off shows whole
// as a tooltip.
namespace {
double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text on its ground in a piece of a window's picture:
// the ground is its commonest colour, the text what stands out most from it.
double textContrast(const QImage& piece)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < piece.height(); ++y) {
        for (int x = 0; x < piece.width(); ++x)
            ++counts[piece.pixel(x, y) | 0xff000000];
    }
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(it.key(), ground));
    return best;
}

// All four windows in English, with text in every field, built on a desktop
// with the given colours, the total discounted if asked.
struct Scene {
    ScriptedDesktop desktop;
    Forms forms{desktop};

    explicit Scene(bool discounted)
    {
        forms.start();
        forms.form1().controls().Option1->click();
        forms.form1().controls().txtimie->setText(QStringLiteral("Ann"));
        Form2& main = visit::openMainWindow(forms, visit::english);
        visit::total(main, {u"dach"_s, u"maska"_s});
        QTest::mouseClick(main.controls().rabat, Qt::LeftButton);
        forms.form4().controls().nazwiskoa->setText(discounted ? QStringLiteral("Dralewin") : QStringLiteral("Nowak"));
        desktop.answers = {false};
        QTest::mouseClick(forms.form4().controls().Command1, Qt::LeftButton);
        main.controls().zapisz->trigger();
        forms.form3().controls().combo1->setCurrentIndex(1);
        forms.form3().controls().txtdysk->setText(QStringLiteral("\\kosztorys"));
    }

    QWidget* window(const QString& name) { return visit::window(forms, name); }

    // Where the control shows its text, in its window's picture.
    QRect textArea(QWidget* window, const QString& control)
    {
        if (control == QLatin1String("menu")) {
            auto* main = static_cast<QMainWindow*>(window);
            return main->menuBar()
                ->actionGeometry(forms.form2().controls().plik->menuAction())
                .translated(main->menuBar()->mapTo(window, QPoint(0, 0)));
        }
        auto* widget = window->findChild<QWidget*>(control);
        if (!widget)
            return {};
        QRect area = widget->rect();
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(box);
            area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        } else if (!qobject_cast<QLabel*>(widget)) {
            area.adjust(4, 4, -4, -4); // inside the frame
        }
        return area.translated(widget->mapTo(window, QPoint(0, 0)));
    }
};

struct Place {
    const char* window;
    const char* control;
    int left, top, width, height; // in twips
};

QList<Place> places()
{
    // clang-format off
    QList<Place> all = {
        {"Form1", "Image1", 240, 120, 855, 1230},
        {"Form1", "Image2", 1080, 120, 855, 1230},
        {"Form1", "Image3", 1920, 120, 855, 1230},
        {"Form1", "Label1", 3120, 120, 3375, 375},
        {"Form1", "txtimie", 3120, 480, 6255, 495},
        {"Form1", "cmdok", 9480, 480, 1095, 495},
        {"Form1", "Image4", 3240, 1080, 570, 330},
        {"Form1", "Option1", 3960, 1200, 255, 195},
        {"Form1", "Image5", 4560, 1080, 570, 330},
        {"Form1", "Option2", 5280, 1200, 255, 195},
        {"Form1", "Image6", 6000, 1080, 570, 330},
        {"Form1", "Option3", 6720, 1200, 255, 195},
        {"Form2", "lblwitaj", 120, 120, 3495, 1215},
        {"Form2", "Image1", 3960, 120, 855, 1230},
        {"Form2", "Image2", 4800, 120, 855, 1230},
        {"Form2", "Image3", 5640, 120, 855, 1230},
        {"Form2", "Image4", 1680, 1440, 7515, 5325},
        {"Form2", "bagaznik", 2880, 3840, 855, 375},
        {"Form2", "dach", 4320, 3960, 855, 375},
        {"Form2", "maska", 7080, 3960, 975, 375},
        {"Form2", "zderzak", 8160, 5040, 1095, 375},
        {"Form2", "blotniktyl", 3360, 5760, 1335, 375},
        {"Form2", "blotnikprzod", 6960, 5760, 1335, 375},
        {"Form2", "drzwi", 5040, 6000, 855, 375},
        {"Form2", "prog", 6000, 6360, 855, 375},
        {"Form2", "auto_", 1320, 6960, 2175, 375},
        {"Form2", "godzina", 3720, 6960, 2055, 375},
        {"Form2", "wtrysk", 6000, 6960, 2055, 375},
        {"Form2", "szyba", 8280, 6960, 1935, 375},
        {"Form2", "Command1", 2280, 8040, 1815, 375},
        {"Form2", "Text12", 4200, 8040, 2535, 375},
        {"Form2", "rabat", 6960, 8040, 1815, 375},
        {"Form4", "Image1", 1320, 0, 855, 1230},
        {"Form4", "Image2", 2160, 0, 855, 1230},
        {"Form4", "Image3", 3000, 0, 855, 1230},
        {"Form4", "nazwisko", 120, 1560, 4215, 375},
        {"Form4", "nazwiskoa", 120, 2040, 2295, 375},
        {"Form4", "Command1", 2520, 2040, 855, 375},
        {"Form4", "Label1", 120, 2520, 4815, 615},
        {"Form3", "combo1", 360, 480, 615, 315},
        {"Form3", "txtdysk", 960, 480, 1695, 285},
        {"Form3", "cmdzapisz", 600, 960, 1935, 375},
    };
    // clang-format on
    // The slot fields: one row, each 960 twips right of the one before.
    const char* const fields[] = {"Text1", "Text2", "Text3", "Text4",  "Text5", "Text6",
                                  "Text7", "Text8", "Text9", "Text10", "Text11"};
    for (int i = 0; i < 11; ++i)
        all.append({"Form2", fields[i], 240 + 960 * i, 7440, 735, 375});
    return all;
}

// What keeps a window from being used whole on its screen, or "fits": its
// frame within the screen's available area with room to spare for a title
// bar, every control inside its client area, every picture drawn from its
// source at the screen's full resolution.
QString fitProblem(QWidget* window)
{
    const QRect room = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const auto text = [](const QRect& r) {
        return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    // Room for a title bar the desktop has not put around the window yet.
    const int titleBar = frame == window->geometry() ? 20 : 0;
    if (!room.contains(frame) || frame.height() + titleBar > room.height())
        return u"the window at "_s + text(frame) + u" does not fit in "_s + text(room);
    auto* main = qobject_cast<QMainWindow*>(window);
    QWidget* client = main ? main->centralWidget() : window;
    for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
        if (control->isVisibleTo(window) && !window->rect().contains(place))
            return control->objectName() + u" at "_s + text(place) + u" is cut by the window, "_s
                + text(window->rect());
    }
    for (platform::Picture* picture : window->findChildren<platform::Picture*>()) {
        const qreal ratio = window->devicePixelRatioF();
        const auto canvas = [&] {
            QImage image(picture->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            return image;
        };
        QImage shown = canvas();
        picture->render(&shown);
        QImage drawn = canvas();
        {
            QPainter painter(&drawn);
#ifdef Q_OS_WIN
            // The drawing made at build time for the pixels it covers: the
            // screen's scale and the window's own, where it is laid out smaller.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), picture->size()),
                              QImage(platform::drawnPicture(picture->source(), QSizeF(picture->size()) * ratio)));
#else
            QSvgRenderer(picture->source()).render(&painter, QRectF(QPointF(0, 0), picture->size()));
#endif
        }
        // Where the drawing covers its ground (elsewhere the window's shows).
        qsizetype covered = 0;
        qsizetype differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = drawn.pixel(x, y);
                if (qAlpha(b) < 255)
                    continue;
                ++covered;
                differing +=
                    std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48;
            }
        }
        if (differing * 50 > covered)
            return picture->objectName() + u" is not drawn sharp: "_s + QString::number(differing) + u" of "_s
                + QString::number(covered) + u" pixels off"_s;
    }
    return u"fits"_s;
}

// Starts this test program again, with `mode`, its output read as text (lines
// end in LF whatever the system ends them with). Once more when the system
// could not start it at all: under Wine on a busy machine creating a process
// has failed at times (seen once in many runs), which says nothing of the
// windows; a second failure fails the row.
void startThisTest(QProcess& program, const QString& mode)
{
    program.start(QCoreApplication::applicationFilePath(), {mode}, QIODevice::ReadOnly | QIODevice::Text);
    if (!program.waitForStarted(30000) && program.error() == QProcess::FailedToStart) {
        qInfo("could not start this test again (%s); once more", qPrintable(program.errorString()));
        program.start(QCoreApplication::applicationFilePath(), {mode}, QIODevice::ReadOnly | QIODevice::Text);
    }
}

// Run by the test in a program of its own on a screen of a given size and
// scale: shows each window, alone, as a visit does and prints, one line each,
// the window's name, what keeps it from fitting or "fits", and the size of its
// client area. Given a folder, it also keeps there the screen as it looked
// with each window (FormN.png). Stepped, it leaves each window on the screen
// until a line comes on its input, so that the caller can look at the frame
// a window manager put around it (which the program does not see). Last, the
// price list as the program first places it, opened from the start window:
// "Form2 opened from Form1".
int reportFit(const QString& shots, bool stepped)
{
    Scene scene(false);
    QTextStream out(stdout);
    const char* const names[] = {"Form1", "Form2", "Form3", "Form4"};
    for (const char* name : names) {
        for (const char* other : names)
            scene.window(QLatin1String(other))->hide();
        QWidget* window = scene.window(QLatin1String(name));
        window->show();
        // On a real desktop the frame is known once the window is on the screen.
        const bool shown = QTest::qWaitForWindowExposed(window);
        QCoreApplication::processEvents();
        auto* main = qobject_cast<QMainWindow*>(window);
        const QSize client = (main ? main->centralWidget() : window)->size();
        out << name << '\t' << (shown ? fitProblem(window) : u"not shown"_s) << '\t' << client.width() << 'x'
            << client.height() << Qt::endl;
        if (!shots.isEmpty()) {
            window->repaint();
            window->screen()->grabWindow(0).save(QDir(shots).filePath(QLatin1String(name) + u".png"_s));
        }
        if (stepped)
            QTextStream(stdin).readLine();
    }
    for (const char* other : names)
        scene.window(QLatin1String(other))->hide();
    // The price list as the program first shows it: from the start window,
    // once that is on the screen and framed (its frame then stands in for
    // the price list's, not yet known).
    ScriptedDesktop desktop;
    Forms forms(desktop);
    forms.start();
    Form1& start = forms.form1();
    const bool started = QTest::qWaitForWindowExposed(&start);
    QTest::qWait(500);
    QTest::mouseClick(start.controls().Option1, Qt::LeftButton);
    QTest::mouseClick(start.controls().cmdok, Qt::LeftButton);
    Form2& main = forms.form2();
    const bool opened = started && QTest::qWaitForWindowExposed(&main);
    QTest::qWait(500);
    const QSize client = main.centralWidget()->size();
    out << "Form2 opened from Form1" << '\t' << (opened ? fitProblem(&main) : u"not shown"_s) << '\t' << client.width()
        << 'x' << client.height() << Qt::endl;
    if (stepped)
        QTextStream(stdin).readLine();
    return 0;
}

// Run by the test in a program of its own on two monitors of different
// scales: shows the price list on the first, moves it to the second and back,
// and prints for each place, one line each, the monitor's name, what keeps
// the window from fitting or "fits", and the size of its client area.
int reportMove()
{
    Scene scene(false);
    QTextStream out(stdout);
    QWidget* window = scene.window(u"Form2"_s);
    window->show();
    const auto named = [](const QString& name) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == name)
                return screen;
        }
        return static_cast<QScreen*>(nullptr);
    };
    for (QScreen* screen : {named(u"large"_s), named(u"laptop"_s), named(u"large"_s)}) {
        if (!screen)
            return 1;
        window->move(screen->availableGeometry().topLeft() + QPoint(10, 10));
        // The move, then what the window does on its new monitor.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QSize client = static_cast<QMainWindow*>(window)->centralWidget()->size();
        out << window->screen()->name() << '\t' << fitProblem(window) << '\t' << client.width() << 'x'
            << client.height() << Qt::endl;
    }
    return 0;
}
} // namespace

class TestLook : public QObject {
    Q_OBJECT

    QPalette m_standard;
    QString m_style;
    QHash<QString, double> m_light; // each text's contrast in the light design
    QHash<QString, QString> m_fits; // the windows' reports, by screen and scale

    // The application in the given style, with that style's own colours or
    // those turned over to a dark scheme, as the desktop would start it.
    static void useStyle(const QString& style, bool dark)
    {
        QApplication::setStyle(style);
        const QPalette own = QApplication::style()->standardPalette();
        QApplication::setPalette(dark ? darkDesktop(own) : own);
    }

private slots:
    void initTestCase()
    {
        m_standard = QApplication::palette();
        m_style = QApplication::style()->name();
    }

    void cleanup()
    {
        if (QApplication::style()->name() != m_style)
            QApplication::setStyle(m_style);
        QApplication::setPalette(m_standard);
    }

    // Under every style installed, with the style's own colours and with a
    // dark scheme (the style is what QT_STYLE_OVERRIDE or the desktop picks
    // when the program starts), each text stands out from its ground at least
    // as well as in the light design: Fusion with the standard colours.
    void textsStayAsReadableAsInTheLightDesign_data()
    {
        // clang-format off
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("discounted");
        // clang-format off
        const std::pair<const char*, QStringList> texts[] = {
            {"Form1", {u"Label1"_s, u"txtimie"_s, u"cmdok"_s}},
            {"Form2",
             {u"menu"_s, u"lblwitaj"_s, u"bagaznik"_s, u"dach"_s, u"maska"_s, u"zderzak"_s, u"blotniktyl"_s,
              u"blotnikprzod"_s, u"drzwi"_s, u"prog"_s, u"auto_"_s, u"godzina"_s, u"wtrysk"_s, u"szyba"_s, u"Text1"_s,
              u"Command1"_s, u"Text12"_s, u"rabat"_s}},
            {"Form4", {u"nazwisko"_s, u"nazwiskoa"_s, u"Command1"_s, u"Label1"_s}},
            {"Form3", {u"combo1"_s, u"txtdysk"_s, u"cmdzapisz"_s}},
        };
        // clang-format on
        for (const QString& style : QStyleFactory::keys()) {
            for (const auto& [window, controls] : texts) {
                for (const QString& control : controls) {
                    QTest::addRow("%s, %s %s", qPrintable(style), window, qPrintable(control))
                        << style << window << control << false;
                }
            }
            QTest::addRow("%s, Form2 Text12 discounted, in red", qPrintable(style)) << style << "Form2"
                                                                                    << "Text12" << true;
        }
        // clang-format on
    }
    void textsStayAsReadableAsInTheLightDesign()
    {
        QFETCH(QString, style);
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(bool, discounted);
        const auto seen = [&](double& contrast) {
            Scene scene(discounted);
            QWidget* shown = scene.window(window);
            const QRect area = scene.textArea(shown, control);
            QVERIFY2(!area.isEmpty(), qPrintable(control + u" not found"_s));
            contrast = textContrast(shown->grab().toImage().copy(area));
        };
        const QString key = window + u' ' + control + (discounted ? u" discounted"_s : QString());
        if (!m_light.contains(key)) {
            double light = 0;
            seen(light);
            if (QTest::currentTestFailed())
                return;
            m_light.insert(key, light);
        }
        const double light = m_light.value(key);
        QVERIFY2(light > 1.5, qPrintable(QStringLiteral("no text seen in the light design (%1)").arg(light)));
        for (const bool dark : {false, true}) {
            useStyle(style, dark);
            double contrast = 0;
            seen(contrast);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(contrast >= light - 0.01,
                     qPrintable(QStringLiteral("contrast %1 with %2 colours, %3 in the light design")
                                    .arg(contrast)
                                    .arg(dark ? u"dark"_s : u"the style's own"_s)
                                    .arg(light)));
        }
    }

    // Check boxes are square boxes in every style and scheme: their corners
    // are drawn, a clear box is light inside, a ticked one carries a dark mark.
    void checkBoxesAreSquareBoxes_data()
    {
        // clang-format off
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("dark");
        for (const QString& style : QStyleFactory::keys()) {
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", qPrintable(style), dark ? "dark" : "own colours") << style << dark;
        }
        // clang-format on
    }
    void checkBoxesAreSquareBoxes()
    {
        QFETCH(QString, style);
        QFETCH(bool, dark);
        useStyle(style, dark);
        Scene scene(false); // Roof and Hood ticked
        Form2& main = scene.forms.form2();
        for (QCheckBox* box : {main.controls().bagaznik, main.controls().dach}) {
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const QImage image = box->grab().toImage();
            const QRgb ground = image.pixel(square.center()); // inside, between the strokes of a tick
            const auto inked = [&](int x, int y) {
                // Within a pixel of the corner, something stands out from the white inside.
                for (int dy = 0; dy <= 1; ++dy) {
                    for (int dx = 0; dx <= 1; ++dx) {
                        const QPoint p(x + (x == square.left() ? dx : -dx), y + (y == square.top() ? dy : -dy));
                        if (contrast(image.pixel(p), qRgb(255, 255, 255)) >= 1.3)
                            return true;
                    }
                }
                return false;
            };
            for (const QPoint corner : {square.topLeft(), square.topRight(), square.bottomLeft(), square.bottomRight()})
                QVERIFY2(inked(corner.x(), corner.y()),
                         qPrintable(QStringLiteral("%1: no corner drawn at %2,%3 of its box at %4,%5 %6x%7")
                                        .arg(box->objectName())
                                        .arg(corner.x())
                                        .arg(corner.y())
                                        .arg(square.x())
                                        .arg(square.y())
                                        .arg(square.width())
                                        .arg(square.height())));
            double darkest = 1.0;
            const QRect inside = square.adjusted(2, 2, -2, -2);
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x)
                    darkest = std::max(darkest, contrast(image.pixel(x, y), qRgb(255, 255, 255)));
            }
            if (box->isChecked())
                QVERIFY2(darkest >= 4.5,
                         qPrintable(QStringLiteral("%1: tick at contrast %2").arg(box->objectName()).arg(darkest)));
            else
                QVERIFY2(
                    darkest < 1.3 && contrast(ground, qRgb(255, 255, 255)) < 1.3,
                    qPrintable(
                        QStringLiteral("%1: clear box not light inside (%2)").arg(box->objectName()).arg(darkest)));
        }
    }

    void controlsSitWhereTheFormsPutThem_data()
    {
        // clang-format off
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("twips");
        for (const Place& place : places()) {
            QTest::addRow("%s %s", place.window, place.control)
                << place.window << place.control << QRect(place.left, place.top, place.width, place.height);
        }
        // clang-format on
    }
    void controlsSitWhereTheFormsPutThem()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QRect, twips);
        Scene scene(false);
        QWidget* widget = visit::named<QWidget>(*scene.window(window), control);
        if (!widget)
            return;
        // 15 twips to a pixel, from the top left of the window's client area.
        const QRect expected(twips.left() / 15.0, twips.top() / 15.0, twips.width() / 15.0, twips.height() / 15.0);
        const QRect actual = widget->geometry();
        const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
        QVERIFY2(near(actual.x(), expected.x()) && near(actual.y(), expected.y())
                     && near(actual.width(), expected.width()) && near(actual.height(), expected.height()),
                 qPrintable(QStringLiteral("at %1,%2 %3x%4, not %5,%6 %7x%8")
                                .arg(actual.x())
                                .arg(actual.y())
                                .arg(actual.width())
                                .arg(actual.height())
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height())));
    }

    void clientAreasHaveTheFormsSize_data()
    {
        // clang-format off
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("twips");
        QTest::newRow("Form1") << "Form1" << QSize(10710, 1665);
        QTest::newRow("Form2") << "Form2" << QSize(11025, 8865);
        QTest::newRow("Form3") << "Form3" << QSize(3540, 1770);
        QTest::newRow("Form4") << "Form4" << QSize(5025, 4500);
        // clang-format on
    }
    void clientAreasHaveTheFormsSize()
    {
        QFETCH(QString, window);
        QFETCH(QSize, twips);
        Scene scene(false);
        QWidget* shown = scene.window(window);
        // The main window's client area is what lies under its menu bar.
        if (auto* main = qobject_cast<QMainWindow*>(shown))
            shown = main->centralWidget();
        QCOMPARE(shown->size(), twips / 15);
    }

    // A picture whose drawing cannot be read would show an empty pane.
    void everyPictureShowsItsDrawing_data()
    {
        // clang-format off
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("picture");
        Scene scene(false);
        for (const char* window : {"Form1", "Form2", "Form3", "Form4"}) {
            for (const platform::Picture* picture : scene.window(QLatin1String(window))->findChildren<platform::Picture*>())
                QTest::addRow("%s %s", window, qPrintable(picture->objectName())) << window << picture->objectName();
        }
        // clang-format on
    }
    void everyPictureShowsItsDrawing()
    {
        QFETCH(QString, window);
        QFETCH(QString, picture);
        Scene scene(false);
        auto* shown = visit::named<platform::Picture>(*scene.window(window), picture);
        if (!shown)
            return;
#ifdef Q_OS_WIN
        // Drawn at build time: the drawing for the plain scale is there.
        QVERIFY2(!platform::drawnPicture(shown->source(), 1).isEmpty(),
                 qPrintable(shown->source() + u" was not drawn"_s));
#else
        QSvgRenderer drawing(shown->source());
        QVERIFY2(drawing.isValid(), qPrintable(shown->source() + u" cannot be read"_s));
#endif
        // Painted on a ground of a colour no drawing uses, it covers much of it.
        QImage image(shown->size(), QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        shown->render(&image);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                painted += image.pixel(x, y) != QColor(1, 2, 3).rgb();
        }
        QVERIFY2(painted > image.width() * image.height() / 4, qPrintable(QString::number(painted)));
    }

    void windowsCarryTheProgramsIcon()
    {
        Scene scene(false);
        for (const char* name : {"Form1", "Form2", "Form3", "Form4"}) {
            const QImage icon = scene.window(QLatin1String(name))->windowIcon().pixmap(48).toImage();
            QVERIFY2(!icon.isNull(), name);
            int painted = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x)
                    painted += qAlpha(icon.pixel(x, y)) > 0;
            }
            QVERIFY2(painted > icon.width() * icon.height() / 4, name);
        }
    }

    // On every screen from 800 x 600 up, at every scale from 100 % to 200 %
    // (the whole program scaled, the screen scaled, or a desktop set to a
    // higher resolution), every window fits the screen's available area and
    // every control can be reached; where the design fits, it is kept.
    void windowsFitTheScreen_data()
    {
        // clang-format off
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("setting"); // how the scale is set
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("design"); // the client area as designed
        // clang-format off
        const std::pair<const char*, QSize> windows[] = {
            {"Form1", {714, 111}}, {"Form2", {735, 591}}, {"Form3", {236, 118}}, {"Form4", {335, 300}},
            {"Form2 opened from Form1", {735, 591}}};
        const std::pair<const char*, qreal> settings[] = {
            {"QT_SCALE_FACTOR", 1.0},         {"QT_SCALE_FACTOR", 1.25}, {"QT_SCALE_FACTOR", 1.5},
            {"QT_SCALE_FACTOR", 2.0},         {"QT_SCREEN_SCALE_FACTORS", 1.5}, {"QT_SCREEN_SCALE_FACTORS", 2.0},
            {"logical DPI", 1.5},             {"logical DPI", 2.0},
        };
        // clang-format on
        for (const QSize screen : {QSize(800, 600), QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)}) {
            for (const auto& [setting, factor] : settings) {
                for (const auto& [window, design] : windows) {
                    QTest::addRow("%dx%d, %s %g, %s", screen.width(), screen.height(), setting, factor, window)
                        << screen << QString::fromLatin1(setting) << factor << QString::fromLatin1(window) << design;
                }
            }
        }
        // clang-format on
    }
    void windowsFitTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, setting);
        QFETCH(qreal, factor);
        QFETCH(QString, window);
        QFETCH(QSize, design);
        const QString key = u"%1x%2 %3 %4"_s.arg(screen.width()).arg(screen.height()).arg(setting).arg(factor);
        if (!m_fits.contains(key)) {
            // In the working folder, named from there: the platform's
            // arguments are separated by colons, as a drive letter is.
            QTemporaryDir scratch(u"screenXXXXXX"_s);
            QVERIFY(scratch.isValid());
            const int dpi = setting == u"logical DPI"_s ? qRound(96 * factor) : 96;
            QFile config(QDir::current().relativeFilePath(scratch.filePath(u"screen.json"_s)));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write(u"{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                         "\"logicalDpi\": %3, \"logicalBaseDpi\": 96}]}"_s.arg(screen.width())
                             .arg(screen.height())
                             .arg(dpi)
                             .toUtf8());
            config.close();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(u"QT_SCALE_FACTOR"_s);
            environment.remove(u"QT_SCREEN_SCALE_FACTORS"_s);
            environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + config.fileName());
            if (setting.startsWith(u"QT_"_s))
                environment.insert(setting, QString::number(factor));
            QProcess program;
            program.setProcessEnvironment(environment);
            startThisTest(program, u"--fit"_s);
            QVERIFY2(program.waitForFinished(60000),
                     qPrintable(u"the windows were not shown within a minute: "_s + program.errorString()));
            QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                     program.readAllStandardError().constData());
            m_fits.insert(key, QString::fromUtf8(program.readAllStandardOutput()));
        }
        QStringList seen;
        for (const QString& line : m_fits.value(key).split(u'\n')) {
            if (line.startsWith(window + u'\t'))
                seen = line.split(u'\t');
        }
        QVERIFY2(seen.size() == 3, qPrintable(u"no report on "_s + window + u": "_s + m_fits.value(key)));
        QVERIFY2(seen[1] == u"fits"_s, qPrintable(seen[1]));
        // 100 % on a screen of 1024 x 768 or more holds every window as designed.
        if (factor == 1.0 && screen.height() >= 768)
            QCOMPARE(seen[2], u"%1x%2"_s.arg(design.width()).arg(design.height()));
    }

    // Moved to a monitor of another scale (a laptop's own screen at 150 %
    // beside a large one at 100 %), the price list is laid out for that one;
    // moved back, it has its design again.
    void aWindowMovedToAnotherMonitorFitsThere()
    {
        QTemporaryDir scratch(u"screenXXXXXX"_s);
        QVERIFY(scratch.isValid());
        QFile config(QDir::current().relativeFilePath(scratch.filePath(u"screens.json"_s)));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(R"({"screens": [
            {"name": "large", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96},
            {"name": "laptop", "x": 1920, "y": 0, "width": 1366, "height": 768, "logicalDpi": 144, "logicalBaseDpi": 96}
        ]})");
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"QT_SCALE_FACTOR"_s);
        environment.remove(u"QT_SCREEN_SCALE_FACTORS"_s);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + config.fileName());
        QProcess program;
        program.setProcessEnvironment(environment);
        startThisTest(program, u"--move"_s);
        QVERIFY2(program.waitForFinished(60000),
                 qPrintable(u"the window was not moved within a minute: "_s + program.errorString()));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 program.readAllStandardError().constData());
        const QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], u"large\tfits\t735x591"_s);
        const QStringList laptop = lines[1].split(u'\t');
        QCOMPARE(laptop.value(0), u"laptop"_s);
        QCOMPARE(laptop.value(1), u"fits"_s);
        QVERIFY2(laptop.value(2).section(u'x', 1).toInt() < 591, qPrintable(lines[1]));
        QCOMPARE(lines[2], u"large\tfits\t735x591"_s);
    }

    // The icon spells the shop's initials as the letter tiles do: each of its
    // letters, drawn to the size of the tile's, covers the same pixels.
    void theIconSpellsTheTilesLetters_data()
    {
        // clang-format off
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("tile");
        QTest::newRow("A") << u"A"_s << u":/pictures/tile_a.svg"_s;
        QTest::newRow("S") << u"S"_s << u":/pictures/tile_s.svg"_s;
        QTest::newRow("D") << u"D"_s << u":/pictures/tile_d.svg"_s;
        // clang-format on
    }
    void theIconSpellsTheTilesLetters()
    {
        QFETCH(QString, letter);
        QFETCH(QString, tile);
#ifdef Q_OS_WIN
        QSKIP("the drawings' sources are read where there is SVG support");
#else
        QSvgRenderer icon(u":/icons/org.example.dralewin.cennik.svg"_s);
        QSvgRenderer tiles(tile);
        QVERIFY2(icon.elementExists(letter), qPrintable(u"the icon has no letter "_s + letter));
        QVERIFY2(tiles.elementExists(u"letter"_s), qPrintable(tile + u" has no letter"_s));
        const auto drawn = [](QSvgRenderer& drawing, const QString& element) {
            QImage image(82, 122, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            drawing.render(&painter, element, QRectF(1, 1, 80, 120));
            return image;
        };
        const QImage inIcon = drawn(icon, letter);
        const QImage onTile = drawn(tiles, u"letter"_s);
        int inked = 0;
        int differing = 0;
        for (int y = 0; y < inIcon.height(); ++y) {
            for (int x = 0; x < inIcon.width(); ++x) {
                const bool a = qAlpha(inIcon.pixel(x, y)) > 127;
                const bool b = qAlpha(onTile.pixel(x, y)) > 127;
                inked += b;
                differing += a != b;
            }
        }
        QVERIFY2(inked > 0, "the tile's letter was not drawn");
        QVERIFY2(differing * 50 <= inked,
                 qPrintable(QStringLiteral("%1 of the tile's %2 letter pixels differ").arg(differing).arg(inked)));
#endif
    }

    // A caption fits when its width in the box's font is no more than the
    // room the style leaves beside the box; one that does not has its full
    // text as a tooltip. The narrow face lets all but these fit.
    void captionsFitOrShowWholeAsATooltip_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("cut");
        QTest::newRow("Polish") << visit::polish
                                << QStringList{u"Tylna klapa"_s, u"pokrywa silnika"_s,
                                               u"Lakierowanie całego samochodu"_s};
        QTest::newRow("English") << visit::english << QStringList{};
        QTest::newRow("German") << visit::german << QStringList{u"Kofferklappe"_s};
        // clang-format on
    }
    void captionsFitOrShowWholeAsATooltip()
    {
        QFETCH(QString, flag);
        QFETCH(QStringList, cut);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        QStringList seenCut;
        for (QCheckBox* box : main.findChildren<QCheckBox*>()) {
            QCOMPARE(QFontInfo(box->font()).family(), QStringLiteral("Liberation Sans Narrow"));
            QStyleOptionButton option;
            option.initFrom(box);
            const int room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
            const bool fits = QFontMetricsF(box->font()).horizontalAdvance(box->text()) <= room;
            QCOMPARE(box->toolTip(), fits ? QString() : box->text());
            if (!fits)
                seenCut << box->text();
        }
        seenCut.sort();
        cut.sort();
        QCOMPARE(seenCut, cut);
    }
};

int main(int argc, char* argv[])
{
    // Run again by windowsFitTheScreen, on a screen of a given size and scale,
    // and by aWindowMovedToAnotherMonitorFitsThere, on two monitors.
    if (argc > 1 && qstrcmp(argv[1], "--move") == 0) {
        QApplication app(argc, argv);
        return reportMove();
    }
    if (argc > 1 && qstrcmp(argv[1], "--fit") == 0) {
        QApplication app(argc, argv);
        const bool stepped = argc > 2 && qstrcmp(argv[2], "--step") == 0;
        const int shots = stepped ? 3 : 2;
        return reportFit(argc > shots ? QString::fromLocal8Bit(argv[shots]) : QString(), stepped);
    }
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    TestLook test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_look.moc"
