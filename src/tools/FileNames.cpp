/*
 * Checks names typed for files and turns text into the bytes of a text file.
 */
#include "tools/FileNames.h"

#include <QStringEncoder>

namespace jnh::tools {

bool isPlainFileName(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return false;
    }
    return name != QStringLiteral(".") && name != QStringLiteral("..");
}

QByteArray textFileBytes(const QString& text)
{
    // Existing CR LF pairs are reduced to LF first; replacing LF directly would turn them into CR
    // CR LF.
    QString crLf = text;
    crLf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QStringEncoder("GB18030").encode(crLf);
}

} // namespace jnh::tools
