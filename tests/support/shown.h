#pragma once

#include <QString>

// A caption as the user reads it: '&' only marks the letter of its mnemonic,
// and "&&" shows one '&'.
inline QString shown(const QString& caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}
