#pragma once

#include "language.h"

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <span>
#include <string_view>

class QSvgRenderer;

namespace platform {

// A picture from the program's resources, drawn from its vector source at
// whatever size and display scale the window has, so it stays crisp. Where
// there is no SVG support (Windows), it was drawn at build time at the usual
// display scales, and the drawing made for the window's scale is shown. A
// click on it (the left button pressed and let go over it) is told by clicked().
class Picture : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit Picture(QWidget* parent = nullptr);
    ~Picture() override;

    QString source() const { return m_source; }
    void setSource(const QString& source);

signals:
    void sourceChanged();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_source;
    bool m_pressed = false;
    QSvgRenderer* m_renderer = nullptr; // read on first paint, not at start
    QString m_drawnFile;                // where there is no SVG support: the drawing shown
    QPixmap m_drawn;
};

// Of the drawings made ahead from SOURCE.svg (SOURCE.png at the drawing's own
// size, SOURCE@1.25x.png, SOURCE@1.5x.png, SOURCE@2x.png), the one for a
// screen of the given scale: the smallest that is not smaller than the
// screen needs, else the largest. Empty when there is none.
QString drawnPicture(const QString& source, qreal scale);

// The same for a picture that covers the given device pixels: its screen's
// scale times the window's own where it is laid out smaller than designed.
// The drawing at the plain scale has the picture's designed size.
QString drawnPicture(const QString& source, QSizeF pixels);

// What a drawing shows, in the three languages: a picture has no text of its
// own for a screen reader to read.
struct PictureName {
    std::u16string_view drawing; // the file name of the picture's source
    std::u16string_view polish;
    std::u16string_view english;
    std::u16string_view german;
};

// Names every picture of the window whose drawing is in the list by what it
// shows, in the given language.
void namePictures(QWidget* window, Language language, std::span<const PictureName> names);

} // namespace platform
