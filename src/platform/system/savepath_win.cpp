#include "savepath.h"

#include <QRegularExpression>

namespace platform {

QString savePath(const QString& drive, const QString& rest, const QString& home)
{
    Q_UNUSED(home);
    // "C:" with "kosztorys" would be the drive's current folder, which for the
    // program is its own folder; the clerk means the drive itself, as on Linux.
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:$"));
    if (driveLetter.match(drive).hasMatch() && !rest.startsWith(QLatin1Char('\\'))
        && !rest.startsWith(QLatin1Char('/')))
        return drive + QLatin1Char('\\') + rest;
    return drive + rest;
}

std::optional<QChar> forbiddenCharacter(const QString& path)
{
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    const qsizetype start = driveLetter.match(path).hasMatch() ? 2 : 0;
    for (qsizetype at = start; at < path.size(); ++at) {
        const QChar character = path[at];
        if (character.unicode() < 32 || QStringView(u"<>:\"|?*").contains(character))
            return character;
    }
    return std::nullopt;
}

} // namespace platform
