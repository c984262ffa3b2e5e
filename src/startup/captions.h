#pragma once

#include "language.h"

class Form2;

// Gives the main window, designed with Polish captions, its English or German
// ones. Polish needs nothing: the window already has it.
void applyMainCaptions(Form2& form, platform::Language language);
