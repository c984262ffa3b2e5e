#pragma once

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

} // namespace platform
