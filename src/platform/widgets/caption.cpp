/*
 * Drops the mnemonic marks in one pass over the caption.
 */
#include "caption.h"

namespace platform {

QString captionAsShown(const QString& caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A trailing '&' stays: "A&&B&" gives "A&B&".
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

} // namespace platform
