#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace jnh::exchange {

// One property of a vCard or an iCalendar file ("item1.TEL;TYPE=CELL:139…"), unfolded, with its
// parameters; its value still escaped and, where the line says so, quoted-printable.
struct ContentLine {
    int lineNumber = 0; // of the line it starts on, from 1
    QString name;       // upper case, the group prefix taken off
    QString group;      // the group prefix ("ITEM1"), upper case; empty for none
    // Upper-case names; a bare parameter ("TEL;CELL") counts as a TYPE; values upper case for TYPE.
    QList<std::pair<QString, QString>> parameters;
    QString value;

    QStringList parameter(const QString& parameterName) const;
    bool hasType(QLatin1StringView type) const;
    // The value as text: quoted-printable and CHARSET undone, escapes not yet.
    QString decodedValue() const;
};

// The lines of a file (CR LF, LF or CR ends), unfolded: a line starting with a blank continues the one
// before, and a quoted-printable value ending in "=" goes on on the next line. The octets are joined
// before they are decoded (UTF-8, else GB18030; ExchangeError naming the file when neither), since a
// fold may split a character. Lines that are not properties are kept with an empty name, for the
// reader to refuse.
std::vector<ContentLine> parseContentLines(const QByteArray& bytes, const QString& fileName);
std::vector<ContentLine> parseContentLines(const QString& text);

// \\n, \\N, \\, \\; and \\\\ undone.
QString unescapeValue(QStringView value);
// A structured value's parts, split at unescaped ";" and unescaped each.
QStringList structuredParts(QStringView value);
// A list value's parts (CATEGORIES), split at unescaped "," and unescaped each.
QStringList listParts(QStringView value);
// Backslashes, commas, semicolons and line breaks escaped.
QString escapeValue(const QString& value);
// The line `name:value` appended to `out`, folded at 75 octets of UTF-8 (never inside a character),
// CR LF at its end.
void appendFoldedLine(QString& out, QStringView name, QStringView value);

} // namespace jnh::exchange
