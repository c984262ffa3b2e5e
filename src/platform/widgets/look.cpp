#include "look.h"

#include "caption.h"
#include "formfit.h"
#include "formstyle.h"
#include "windowframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPalette>
#include <QPixmapCache>
#include <QPushButton>
#ifdef CENNIK_FONTS_SHIPPED
#include <QFontInfo>
#endif
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QWidget>
#include <memory>

namespace platform {

namespace {
#ifdef CENNIK_FONTS_SHIPPED
// Windows has the classic form font, but not the narrow face the captions
// were fitted to on Linux: the program brings that face along in its
// folder (fonts\), and names it, so that both look the same.
constexpr QLatin1StringView formFamily("Liberation Sans Narrow");
#else
constexpr QLatin1StringView formFamily("MS Sans Serif");
#endif

// The classic form font, used by every control that names no font of its own.
QFont formFont()
{
    QFont font(formFamily);
    font.setPointSizeF(8.25);
    return font;
}

QFont labelFont()
{
    QFont font(formFamily);
    font.setPointSizeF(9.75);
    font.setBold(true);
    return font;
}

// Qt's standard light palette, the one a standard desktop gives, with every
// colour of every group set, so that nothing of the desktop's own scheme is
// mixed in.
const QPalette& standardLight()
{
    static const QPalette palette = [] {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QPalette standard = fusion->standardPalette();
        QPalette fixed;
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                if (role == QPalette::NoRole)
                    continue;
                const auto g = QPalette::ColorGroup(group);
                const auto r = QPalette::ColorRole(role);
                fixed.setBrush(g, r, standard.brush(g, r));
            }
        }
        return fixed;
    }();
    return palette;
}

#ifdef CENNIK_FONTS_SHIPPED
// Whether text asked for in `font` is drawn in that face: its own, or the one
// the system names for it (MS Shell Dlg stands for Tahoma on older Windows).
bool faceIsThere(const QFont& font)
{
    const QString shown = QFontInfo(font).family();
    if (shown.compare(font.family(), Qt::CaseInsensitive) == 0)
        return true;
    const QString standIn = standInFace(font.family());
    return !standIn.isEmpty() && shown.compare(standIn, Qt::CaseInsensitive) == 0;
}

// The message boxes, menus and tool tips are set in the system's face, as in
// every other program, where the system has it. Where it has not (a Wine
// prefix as it comes, with neither Tahoma nor Arial), Windows draws them in
// whatever face it finds, a serif one: they get the sans face the program
// brings, at the system's size.
void useFacesThatAreThere()
{
    const auto brought = [](QFont font) {
        font.setFamilies({QStringLiteral("Liberation Sans")});
        return font;
    };
    // The program's own face for everything, the kinds' faces included.
    if (!faceIsThere(QApplication::font()))
        QApplication::setFont(brought(QApplication::font()));
    for (const char* kind : {"QMessageBox", "QMenu", "QMenuBar", "QTipLabel", "QStatusBar"}) {
        const QFont font = QApplication::font(kind);
        if (!faceIsThere(font))
            QApplication::setFont(brought(font), kind);
    }
}
#endif

void paintRole(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}
} // namespace

void useFormLook()
{
    static const bool done = [] {
#ifdef CENNIK_FONTS_SHIPPED
        const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
        for (const QString& face : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
            QFontDatabase::addApplicationFont(fonts.filePath(face));
        // Should the face be missing, the nearest Windows has.
        QFont::insertSubstitutions(formFamily, {QStringLiteral("Arial Narrow"), QStringLiteral("Arial")});
        // Where the system has no Arial (a Wine prefix as it comes), what
        // asks for it gets the face brought along, not a serif stand-in.
        if (!QFontDatabase::hasFamily(QStringLiteral("Arial")))
            QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
#endif
        // Narrow faces first: the classic form font is a narrow one, and the
        // job captions were fitted to it.
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Nimbus Sans Narrow"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        // The name field must stay monospace.
        QFont::insertSubstitutions(QStringLiteral("Lucida Console"),
                                   {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
        QPixmapCache::setCacheLimit(0);
        return true;
    }();
    (void)done;
    // The desktop's style, with the form's metrics; again whenever the style
    // was changed since.
    if (!qobject_cast<FormStyle*>(QApplication::style())) {
        QApplication::setStyle(new FormStyle(QApplication::style()->name()));
#ifdef CENNIK_FONTS_SHIPPED
        // A style set takes the system's faces anew.
        useFacesThatAreThere();
#endif
    }
}

void dressWindow(QWidget* window)
{
    // The ground is the form's own colour; the rest is the standard's.
    QPalette fixed = standardLight();
    fixed.setBrush(QPalette::Window, window->palette().brush(QPalette::Window));
    window->setPalette(fixed);
    const QColor labelText = fixed.color(QPalette::ToolTipBase);
    const QColor highlight3d = fixed.color(QPalette::Light);

    // Children inherit the window's font unless their form set one.
    window->setFont(formFont());

    // Everything on the form's ground, a main window's menu bar too, is drawn
    // in a style that paints in the colours it is given, with square check
    // boxes: some desktop styles paint buttons and check boxes in colours of
    // their own (dark grey under Adwaita-Dark, whatever the palette says) or
    // draw check boxes as circles, unreadable on the fixed red ground or
    // looking like option buttons. The menus that open follow the desktop.
    auto* style = new FormStyle(QStringLiteral("Fusion"));
    style->setParent(window);
    auto* main = qobject_cast<QMainWindow*>(window);
    QWidget* ground = main && main->centralWidget() ? main->centralWidget() : window;
    for (QWidget* control : ground->findChildren<QWidget*>())
        control->setStyle(style);
    if (main)
        main->menuBar()->setStyle(style);

    // A window too large for its screen is laid out smaller.
    new FormFit(window, ground, style);

    for (QLabel* label : window->findChildren<QLabel*>()) {
        label->setFont(labelFont());
        paintRole(label, QPalette::WindowText, labelText);
    }
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        // A check box fills its ground from the button colour.
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, highlight3d);
        palette.setColor(QPalette::Button, highlight3d);
        box->setPalette(palette);
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // A button whose form gives it a colour of its own keeps it.
        if (!button->testAttribute(Qt::WA_SetPalette))
            paintRole(button, QPalette::Button, highlight3d);
    }
}

void explainCutCaptions(QWidget* window)
{
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        const QString shown = captionAsShown(box->text());
        const bool cut = QFontMetricsF(box->font()).horizontalAdvance(shown) > room.width();
        box->setToolTip(cut ? shown : QString());
    }
}

QIcon programIcon()
{
#ifdef CENNIK_PICTURES_DRAWN_AHEAD
    // Drawn at build time at the sizes Windows shows (no QtSvg here).
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/cennik-%1.png").arg(size), QSize(size, size));
    return icon;
#else
    return QIcon::fromTheme(QStringLiteral("org.example.dralewin.cennik"),
                            QIcon(QStringLiteral(":/icons/org.example.dralewin.cennik.svg")));
#endif
}

void removeControlBox(QWidget* window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

} // namespace platform
