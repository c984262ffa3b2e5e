/*
 * Draws an SVG source over a widget's whole area and turns a left press and release inside it into
 * a click. Changing the source only drops the old renderer, and the next paint loads the new one.
 * Accessible names are matched on the source's last path part.
 */
#include "platform/picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <utility>

namespace platform {

Picture::Picture(QWidget* parent)
    : QWidget(parent)
{
}

Picture::~Picture() = default;

void Picture::setSource(const QString& source)
{
    if (source == m_source)
        return;
    m_source = source;
    delete m_renderer;
    m_renderer = nullptr;
    update();
    emit sourceChanged();
}

void Picture::paintEvent(QPaintEvent*)
{
    if (m_source.isEmpty())
        return;
    // Parented to the widget, so Qt frees the last renderer along with it.
    if (!m_renderer)
        m_renderer = new QSvgRenderer(m_source, this);
    QPainter painter(this);
    m_renderer->render(&painter, QRectF(rect()));
}

void Picture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void Picture::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button's release clears the flag: left down, right up, left up gives no click.
    const bool pressed = std::exchange(m_pressed, false);
    if (event->button() != Qt::LeftButton || !pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // As with a button, letting go elsewhere takes the click back.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void namePictures(QWidget* window, Language language, std::span<const PictureName> names)
{
    for (Picture* picture : window->findChildren<Picture*>()) {
        const QStringView source = picture->source();
        // Without a slash, lastIndexOf gives -1 and mid(0) keeps the whole source; "a/b.svg" gives
        // "b.svg".
        const QStringView drawing = source.mid(source.lastIndexOf(u'/') + 1);
        for (const PictureName& name : names) {
            if (drawing == name.drawing)
                picture->setAccessibleName(inLanguage(language, name.polish, name.english, name.german));
        }
    }
}

} // namespace platform
