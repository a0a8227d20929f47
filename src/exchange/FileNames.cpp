/*
 * Checks typed file names, makes file names out of titles and encodes text for a file. The check
 * and the replacement share isForbidden, so they agree on which characters are refused.
 */
#include "exchange/FileNames.h"

#include <QStringEncoder>

#include <algorithm>

namespace jnh::exchange {

namespace {

bool isForbidden(QChar c)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    return forbidden.contains(c) || c.unicode() < 0x20;
}

} // namespace

bool isPlainFileName(const QString& name)
{
    if (std::any_of(name.begin(), name.end(), isForbidden))
        return false;
    return name != QStringLiteral(".") && name != QStringLiteral("..");
}

QString safeFileName(const QString& title)
{
    QString name = title;
    std::replace_if(name.begin(), name.end(), isForbidden, QLatin1Char('_'));
    // The cut comes before the trimming, since it may leave a blank or dot at the new end.
    name = name.left(100);
    // Windows drops trailing dots and blanks; a leading dot hides the file elsewhere.
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    while (!name.isEmpty() && (name.front() == QLatin1Char('.') || name.front().isSpace()))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("无标题") : name;
}

QByteArray textFileBytes(const QString& text)
{
    QString crLf = text;
    // Existing CR LF goes down to LF first; otherwise it would come out as CR CR LF.
    crLf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QStringEncoder("GB18030").encode(crLf);
}

} // namespace jnh::exchange
