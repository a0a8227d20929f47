/*
 * Sets the address in a Windows Internet shortcut while leaving the other entries of an existing
 * one in place. The writer reads the old file whole, has its bytes turned into the new text in
 * memory, and only then replaces the file, so the text work never touches the disk. A file that
 * does not exist counts as empty bytes, which gives a fresh two-line shortcut.
 */
#include "tools/Favorites.h"

#include "store/engine/DbError.h"
#include "exchange/FileNames.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

namespace jnh::tools {

QByteArray shortcutWithAddress(const QByteArray& existing, const QString& address)
{
    const QString urlLine = QStringLiteral("URL=") + address;
    if (existing.isEmpty())
        return exchange::textFileBytes(QStringLiteral("[InternetShortcut]\r\n") + urlLine + QStringLiteral("\r\n"));
    const QString text = QStringDecoder("GB18030").decode(existing);
    QStringList lines = text.split(QLatin1Char('\n'));
    // A CR left at a line's end is cut here, so files with LF or CR LF breaks are handled alike;
    // the join at the end puts CR LF back.
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // "a\r\nb\r\n" splits into "a", "b" and an empty piece. That piece is dropped because the
    // return adds a final break itself; kept, it would add one blank line at each save.
    const bool endsWithBreak = !lines.isEmpty() && lines.last().isEmpty();
    if (endsWithBreak)
        lines.removeLast();
    // Find the section and, inside it, the key; INI names ignore letter case.
    qsizetype section = -1;
    for (qsizetype i = 0; i < lines.size() && section < 0; ++i) {
        if (lines[i].trimmed().compare(QStringLiteral("[InternetShortcut]"), Qt::CaseInsensitive) == 0)
            section = i;
    }
    // Without the section, header and key go at the very end, where they cannot cut another
    // section in two.
    if (section < 0) {
        lines << QStringLiteral("[InternetShortcut]") << urlLine;
    } else {
        // The search for the key stops at the next header, so a URL key of another section is left
        // alone. With the header at 0, one key at 1 and "[Other]" at 2, end is 2.
        qsizetype end = section + 1;
        while (end < lines.size() && !lines[end].trimmed().startsWith(QLatin1Char('[')))
            ++end;
        qsizetype key = -1;
        for (qsizetype i = section + 1; i < end && key < 0; ++i) {
            // For a line without "=", section() returns the whole line, so a bare "URL" would
            // match by name; hence the separate test for "=".
            const QString name = lines[i].section(QLatin1Char('='), 0, 0).trimmed();
            if (lines[i].contains(QLatin1Char('=')) && name.compare(QStringLiteral("URL"), Qt::CaseInsensitive) == 0)
                key = i;
        }
        if (key >= 0)
            lines[key] = urlLine;
        else
            lines.insert(section + 1, urlLine);
    }
    return exchange::textFileBytes(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void writeShortcut(const QString& path, const QString& address)
{
    const auto refuse = [&] {
        return store::DbError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
    };
    QByteArray existing;
    // A file that exists but cannot be opened stops the work here. Going on with empty bytes would
    // replace its other lines with a bare new shortcut. The reading handle is closed at the end of
    // this block, before the file is replaced.
    if (QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw refuse();
        existing = file.readAll();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw refuse();
    const QByteArray bytes = shortcutWithAddress(existing, address);
    // commit() is tried only after all bytes were taken; until it succeeds the old file stays as
    // it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw refuse();
}

} // namespace jnh::tools
