#pragma once

#include "picture.h"

#include <array>

// The three letter tiles that spell the shop's initials, as the start, main
// and discount windows show them.
inline constexpr std::array<platform::PictureName, 3> letterTiles = {{
    {u"tile_a.svg", u"Litera A", u"Letter A", u"Buchstabe A"},
    {u"tile_s.svg", u"Litera S", u"Letter S", u"Buchstabe S"},
    {u"tile_d.svg", u"Litera D", u"Letter D", u"Buchstabe D"},
}};
