/*
 * Paints a picture stretched to the widget's rectangle and turns a left press and release inside
 * it into clicked(). setSource drops what was loaded for the old source and asks for a repaint;
 * paintEvent then loads what it needs, either an SVG renderer or the PNG that drawnPicture picks
 * for the current device pixels. namePictures finds its pictures by the file name in their source.
 */
#include "picture.h"

#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>
#ifndef CENNIK_PICTURES_DRAWN_AHEAD
#include <QSvgRenderer>
#endif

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
#ifdef CENNIK_PICTURES_DRAWN_AHEAD
    // The pixmap must go too: a source without drawings gives an empty file name, equal to the
    // cleared one, so paintEvent would not reload and the old picture would stay.
    m_drawnFile.clear();
    m_drawn = QPixmap();
#else
    delete m_renderer;
    m_renderer = nullptr;
#endif
    update();
    emit sourceChanged();
}

void Picture::paintEvent(QPaintEvent*)
{
    if (m_source.isEmpty())
        return;
    QPainter painter(this);
#ifdef CENNIK_PICTURES_DRAWN_AHEAD
    // The screen's scale may have changed since the last paint (another
    // monitor), or the window been laid out smaller: the drawing follows.
    const QString file = drawnPicture(m_source, QSizeF(size()) * devicePixelRatioF());
    if (file != m_drawnFile) {
        m_drawnFile = file;
        m_drawn = QPixmap(file);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_drawn);
#else
    if (!m_renderer)
        m_renderer = new QSvgRenderer(m_source, this);
    m_renderer->render(&painter, QRectF(rect()));
#endif
}

QString drawnPicture(const QString& source, qreal scale)
{
    static constexpr std::pair<qreal, QStringView> drawings[] = {
        {1.0, u""}, {1.25, u"@1.25x"}, {1.5, u"@1.5x"}, {2.0, u"@2x"}};
    const QStringView base = QStringView(source).chopped(source.endsWith(QLatin1String(".svg")) ? 4 : 0);
    QString found;
    for (const auto& [drawnScale, suffix] : drawings) {
        QString file = base.toString();
        file += suffix;
        file += u".png";
        if (!QFile::exists(file))
            continue;
        // Remembered before the test, so the largest existing file is left when none suffices. For
        // scale 1.3, the 1.25 drawing is noted, then replaced by the 1.5 one, which ends the
        // search.
        found = file;
        // A scale of 1.2499999 is a scale of 1.25.
        if (drawnScale >= scale - 1e-3)
            break;
    }
    return found;
}

QString drawnPicture(const QString& source, QSizeF pixels)
{
    const QString plain = drawnPicture(source, 1.0);
    const QSize plainSize = plain.isEmpty() ? QSize() : QImageReader(plain).size();
    if (plainSize.isEmpty())
        return plain;
    // The more demanding side decides: a 100 x 50 drawing shown on 125 x 75 pixels gives 1.25 and
    // 1.5, so 1.5 is asked for.
    return drawnPicture(source, std::max(pixels.width() / plainSize.width(), pixels.height() / plainSize.height()));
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
    // Cleared on the release of any button, so letting go of the right one while the left is held
    // cancels the click.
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
        // Without a slash lastIndexOf gives -1, and the whole source is compared.
        const QStringView drawing = source.mid(source.lastIndexOf(u'/') + 1);
        for (const PictureName& name : names) {
            if (drawing == name.drawing)
                picture->setAccessibleName(inLanguage(language, name.polish, name.english, name.german));
        }
    }
}

} // namespace platform
