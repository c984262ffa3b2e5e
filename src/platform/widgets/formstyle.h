#pragma once

#include <QProxyStyle>

namespace platform {

// The desktop's own style, with the classic form's metrics for check boxes
// and option buttons: a 13-pixel box or circle and at most 3 pixels to the
// caption, so that the captions keep the room the windows give them, and a
// flag's option button shows its circle whole in its 17 x 13 pixels (some
// styles draw a 22-pixel circle, which such a button cuts in half).
class FormStyle : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    // A form laid out smaller than designed takes its boxes, circles and
    // their distance to the caption smaller in the same measure.
    void setScale(qreal scale) { m_scale = scale; }

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    qreal m_scale = 1;
};

} // namespace platform
