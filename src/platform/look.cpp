#include "platform/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPixmapCache>
#include <QPushButton>
#include <QWidget>

namespace platform {

namespace {
// The classic form font, used by every control that names no font of its own.
QFont formFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    return font;
}

QFont labelFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    return font;
}

void paintRole(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}
} // namespace

void useClassicFonts()
{
    static const bool done = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        // The name field must stay monospace.
        QFont::insertSubstitutions(QStringLiteral("Lucida Console"),
                                   {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
        return true;
    }();
    (void)done;
}

void paintWithoutPictureCache()
{
    QPixmapCache::setCacheLimit(0);
}

void dressWindow(QWidget* window)
{
    const QPalette system = window->palette();
    const QColor labelText = system.color(QPalette::ToolTipBase);
    const QColor highlight3d = system.color(QPalette::Light);

    // Children inherit the window's font unless their form set one.
    window->setFont(formFont());

    for (QLabel* label : window->findChildren<QLabel*>()) {
        label->setFont(labelFont());
        paintRole(label, QPalette::WindowText, labelText);
    }
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        box->setAutoFillBackground(true);
        paintRole(box, QPalette::Window, highlight3d);
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // A button whose form gives it a colour of its own keeps it.
        if (!button->palette().isBrushSet(QPalette::Active, QPalette::Button))
            paintRole(button, QPalette::Button, highlight3d);
    }
}

void removeControlBox(QWidget* window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

} // namespace platform
