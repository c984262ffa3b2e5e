#pragma once

#include "platform/language.h"

#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace platform {

// A picture from the program's resources, drawn from its vector source at
// whatever size and display scale the window has, so it stays crisp.
class Picture : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource)

public:
    explicit Picture(QWidget* parent = nullptr);
    ~Picture() override;

    QString source() const { return m_source; }
    void setSource(const QString& source);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_source;
    QSvgRenderer* m_renderer = nullptr; // read on first paint, not at start
};

// Names every picture of the window by what it shows, in the given language:
// a picture has no text of its own for a screen reader to read.
void namePictures(QWidget* window, Language language);

} // namespace platform
