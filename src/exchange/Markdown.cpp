/*
 * Turns a note's text into an Entry and back, and picks file names for exported notes. Reading
 * evens out line ends, takes a leading first-level heading as 标题 and joins the rest as 内容; writing
 * puts the two back in that shape. noteFileNames returns its names in the order of its input, so
 * the two lists pair by index.
 */
#include "exchange/Markdown.h"

#include "exchange/FileNames.h"
#include "exchange/TextDecoding.h"

#include <QFileInfo>
#include <QSet>

namespace jnh::exchange {

Entry readNote(const QString& text, const QString& fileName)
{
    QStringList lines = withNewlines(text).split(QLatin1Char('\n'));
    Entry note;
    note.line = 1;
    QString title = QFileInfo(fileName).completeBaseName();
    // The first heading of the first level, where the text starts with one (blank lines before it
    // allowed).
    qsizetype first = 0;
    while (first < lines.size() && lines[first].trimmed().isEmpty())
        ++first;
    if (first < lines.size() && lines[first].startsWith(QLatin1String("# "))) {
        title = lines[first].sliced(2).trimmed();
        // Blank lines before the heading go with it. When the heading is the last line, the list
        // is left empty and 内容 comes out as an empty string.
        lines = lines.mid(first + 1);
        if (!lines.isEmpty() && lines.front().trimmed().isEmpty())
            lines.removeFirst();
    }
    QString content = lines.join(QLatin1Char('\n'));
    while (content.endsWith(QLatin1Char('\n')))
        content.chop(1);
    note.values[QStringLiteral("标题")] = title;
    note.values[QStringLiteral("内容")] = content;
    return note;
}

QString writeNote(const Record& note)
{
    // A newline inside the title would end the heading early and move the rest into 内容 on reading
    // back.
    return QStringLiteral("# ") + note.value(QStringLiteral("标题")).replace(QLatin1Char('\n'), QLatin1Char(' '))
        + QStringLiteral("\n\n") + withNewlines(note.value(QStringLiteral("内容"))) + QLatin1Char('\n');
}

QString writeNotes(const std::vector<Record>& notes)
{
    QStringList parts;
    for (const Record& note : notes)
        parts << writeNote(note);
    return parts.join(QLatin1Char('\n'));
}

std::vector<QString> noteFileNames(const std::vector<Record>& notes)
{
    std::vector<QString> names;
    QSet<QString> taken; // compared without case: some file systems ignore it
    for (const Record& note : notes) {
        const QString base = safeFileName(note.value(QStringLiteral("标题")));
        QString name = base + QStringLiteral(".md");
        // With "a.md" and "a (2).md" taken, n stops at 3. Each candidate is tested again, so a
        // base that is itself "a (2)" cannot collide.
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = QStringLiteral("%1 (%2).md").arg(base).arg(n);
        taken.insert(name.toLower());
        names.push_back(name);
    }
    return names;
}

} // namespace jnh::exchange
