#pragma once

#include <QColor>
#include <QPalette>

// A desktop with a dark colour scheme: the given palette with the lightness
// of every colour turned over, so that white grounds turn black and black
// text turns white.
inline QPalette darkDesktop(const QPalette& light)
{
    QPalette dark = light;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            if (role == QPalette::NoRole)
                continue;
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            const QColor colour = light.color(g, r).toHsl();
            dark.setColor(g, r,
                          QColor::fromHslF(colour.hslHueF(), colour.hslSaturationF(), 1.0 - colour.lightnessF(),
                                           colour.alphaF()));
        }
    }
    return dark;
}
