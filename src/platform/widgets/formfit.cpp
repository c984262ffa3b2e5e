#include "formfit.h"

#include "formstyle.h"
#include "look.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Room for the window's frame before the desktop has put one around it: a
// title bar and thin borders, as most desktops draw them.
QSize decorationGuess(const QWidget* window)
{
    const int border = 4;
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {2 * border, titleBar + 2 * border};
}

QRect scaled(QRect place, qreal scale)
{
    // Edges, not sizes, are rounded, so that controls that touch still do.
    const int left = qRound(place.left() * scale);
    const int top = qRound(place.top() * scale);
    const int right = qRound((place.left() + place.width()) * scale);
    const int bottom = qRound((place.top() + place.height()) * scale);
    return {left, top, std::max(1, right - left), std::max(1, bottom - top)};
}

QFont scaled(QFont font, qreal scale)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
    return font;
}
} // namespace

FormFit::FormFit(QWidget* window, QWidget* client, FormStyle* style)
    : QObject(window)
    , m_window(window)
    , m_client(client)
    , m_style(style)
    // The client area as the form gives it, taken now: once the window is
    // made, the desktop may have cut it to the screen (Windows keeps a new
    // window no larger than its screen), and what is left would be taken for
    // the design, laid out smaller only as far as that cut size needs.
    , m_clientSize(window->size())
{
    window->installEventFilter(this);
}

bool FormFit::eventFilter(QObject* watched, QEvent* event)
{
    // Before the window's own handling: it is laid out before it appears.
    if (watched == m_window && event->type() == QEvent::Show) {
        learnDesign();
        watchScreen();
        fit();
    }
    return QObject::eventFilter(watched, event);
}

void FormFit::learnDesign()
{
    if (m_learnt)
        return;
    m_learnt = true;
    // A main window's menu bar has been laid out above its client area by now.
    m_extra = m_window->size() - m_client->size();
    m_font = m_window->font();
    for (QWidget* control : m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow())
            continue;
        m_controls.append({control, control->geometry(), control->font(), control->testAttribute(Qt::WA_SetFont)});
    }
}

void FormFit::watchScreen()
{
    QWindow* handle = m_window->windowHandle();
    if (!handle || handle == m_handle)
        return;
    m_handle = handle;
    // Once the move that brought the window there is done with: the window's
    // geometry as that move left it would otherwise undo the new layout (a
    // monitor of another scale gives the window a new size while it moves).
    connect(handle, &QWindow::screenChanged, this, &FormFit::fit, Qt::QueuedConnection);
}

void FormFit::fit()
{
    QScreen* screen = m_window->screen();
    if (!screen || m_clientSize.isEmpty())
        return;
    if (screen != m_screen) {
        if (m_screen)
            disconnect(m_screen, nullptr, this, nullptr);
        m_screen = screen;
        connect(m_screen, &QScreen::availableGeometryChanged, this, &FormFit::fit);
    }
    QSize frame = decorationGuess(m_window);
    if (m_window->isVisible())
        frame = frame.expandedTo(m_window->frameGeometry().size() - m_window->size());
    const QSize room = screen->availableGeometry().size() - frame - m_extra;
    const qreal scale =
        std::min({1.0, qreal(room.width()) / m_clientSize.width(), qreal(room.height()) / m_clientSize.height()});
    layOut(std::max(scale, 0.1));
}

void FormFit::layOut(qreal scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    const bool designed = scale == 1.0;
    if (m_style)
        m_style->setScale(scale);
    m_window->setFont(designed ? m_font : scaled(m_font, scale));
    for (const Control& control : std::as_const(m_controls)) {
        if (!control.widget)
            continue;
        control.widget->setGeometry(designed ? control.place : scaled(control.place, scale));
        if (control.ownFont)
            control.widget->setFont(designed ? control.font : scaled(control.font, scale));
        control.widget->update();
    }
    const QSize client = designed ? m_clientSize : scaled(QRect(QPoint(), m_clientSize), scale).size();
    m_client->resize(client);
    m_window->resize(client + m_extra);
    // Captions that no longer fit their boxes show whole as tooltips.
    explainCutCaptions(m_window);
}

} // namespace platform
