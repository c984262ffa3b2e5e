#include "platform/picture.h"

#include <QPainter>
#include <QSvgRenderer>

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
    if (!m_renderer)
        m_renderer = new QSvgRenderer(m_source, this);
    QPainter painter(this);
    m_renderer->render(&painter, QRectF(rect()));
}

void namePictures(QWidget* window, Language language, std::span<const PictureName> names)
{
    for (Picture* picture : window->findChildren<Picture*>()) {
        const QStringView source = picture->source();
        const QStringView drawing = source.mid(source.lastIndexOf(u'/') + 1);
        for (const PictureName& name : names) {
            if (drawing == name.drawing)
                picture->setAccessibleName(inLanguage(language, name.polish, name.english, name.german));
        }
    }
}

} // namespace platform
