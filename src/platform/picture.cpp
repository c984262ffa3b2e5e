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
    m_source = source;
    delete m_renderer;
    m_renderer = nullptr;
    update();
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

namespace {
QString pictureName(QStringView source, Language language)
{
    const QStringView file = source.mid(source.lastIndexOf(u'/') + 1);
    // The three tiles spell the shop's initials.
    if (file == u"tile_a.svg")
        return inLanguage(language, u"Litera A", u"Letter A", u"Buchstabe A");
    if (file == u"tile_s.svg")
        return inLanguage(language, u"Litera S", u"Letter S", u"Buchstabe S");
    if (file == u"tile_d.svg")
        return inLanguage(language, u"Litera D", u"Letter D", u"Buchstabe D");
    if (file == u"flag_gb.svg")
        return inLanguage(language, u"Flaga Wielkiej Brytanii", u"Flag of the United Kingdom",
                          u"Flagge des Vereinigten Königreichs");
    if (file == u"flag_de.svg")
        return inLanguage(language, u"Flaga Niemiec", u"Flag of Germany", u"Flagge Deutschlands");
    if (file == u"flag_pl.svg")
        return inLanguage(language, u"Flaga Polski", u"Flag of Poland", u"Flagge Polens");
    if (file == u"car.svg")
        return inLanguage(language, u"Rysunek samochodu", u"Car drawing", u"Autozeichnung");
    return {};
}
} // namespace

void namePictures(QWidget* window, Language language)
{
    for (Picture* picture : window->findChildren<Picture*>())
        picture->setAccessibleName(pictureName(picture->source(), language));
}

} // namespace platform
