/*
 * Caps the base style's check box and option button metrics, then multiplies them by the form's
 * scale; other metrics pass through unchanged.
 */
#include "formstyle.h"

#include <algorithm>

namespace platform {

namespace {
constexpr int indicatorSide = 13;
constexpr int captionSpacing = 3;
} // namespace

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int own = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        // At scale 0.5 a 22-pixel circle is cut to 13, then rounded to 7; a box never shrinks
        // below 1 pixel.
        return std::max(1, qRound(std::min(own, indicatorSide) * m_scale));
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
        return qRound(std::min(own, captionSpacing) * m_scale);
    default:
        return own;
    }
}

} // namespace platform
