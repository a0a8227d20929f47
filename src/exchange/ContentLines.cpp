/*
 * Turns the octets of a vCard or iCalendar file into ContentLine records, and writes such lines
 * back. Reading goes in stages: physical lines are joined as octets, the joined text is decoded in
 * one go, and parseLine splits each logical line into name, parameters and raw value. A reader
 * then takes decodedValue first and unescapes second, with unescapeValue, structuredParts or
 * listParts. Writing runs the other way: escapeValue on the text, then appendFoldedLine for the
 * finished line.
 */
#include "exchange/ContentLines.h"

#include "exchange/TextDecoding.h"

#include <algorithm>

namespace jnh::exchange {

namespace {

// Where the property's name and parameters end: the first ":" outside double quotes.
qsizetype valueStart(QStringView line)
{
    // Each quote toggles the state, so in X;A="a:b":c the colon between a and b is passed over and
    // the one before c is returned. The result is -1 when no colon stands outside quotes.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (line[i] == QLatin1Char(':') && !quoted)
            return i;
    }
    return -1;
}

// Splits at a separator outside double quotes.
QStringList splitOutsideQuotes(QStringView text, QChar separator)
{
    // The quotes stay in the parts; parseLine takes them off later. The last part is added even
    // when empty, so there is at least one, and parseLine can call head.front() without a check.
    QStringList parts;
    QString part;
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    return parts;
}

// "item1.TEL;TYPE=CELL:139" has its colon at 19: the value is "139", the head splits into
// "item1.TEL" and "TYPE=CELL", the name becomes TEL and the group ITEM1.
ContentLine parseLine(const QString& raw, int lineNumber)
{
    ContentLine line;
    line.lineNumber = lineNumber;
    const qsizetype colon = valueStart(raw);
    // A colon at 0 leaves no name, so it counts like a missing one: the whole line becomes the
    // value and the name stays empty.
    if (colon <= 0) {
        line.value = raw;
        return line;
    }
    line.value = raw.sliced(colon + 1);
    const QStringList head = splitOutsideQuotes(QStringView(raw).first(colon), QLatin1Char(';'));
    QString name = head.front().trimmed().toUpper();
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name = name.sliced(dot + 1); // "item1.TEL": the group prefix
    line.name = name;
    if (const qsizetype dot = head.front().lastIndexOf(QLatin1Char('.')); dot >= 0)
        line.group = head.front().first(dot).trimmed().toUpper();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QString& parameter = head[i];
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        // A parameter without "=" is filed by its word: TEL;CELL gives TYPE=CELL, while the
        // encoding words go under ENCODING, where decodedValue looks for them.
        if (equals < 0) {
            const QString bare = parameter.trimmed().toUpper();
            const bool encoding = bare == QLatin1String("QUOTED-PRINTABLE") || bare == QLatin1String("BASE64")
                || bare == QLatin1String("8BIT") || bare == QLatin1String("B");
            line.parameters.append({encoding ? QStringLiteral("ENCODING") : QStringLiteral("TYPE"), bare});
            continue;
        }
        const QString key = parameter.first(equals).trimmed().toUpper();
        // TYPE=work,voice comes apart here into two pairs with the same key. A comma inside quotes
        // does not split, so a quoted list arrives whole and loses its quotes below.
        for (QString value : splitOutsideQuotes(QStringView(parameter).sliced(equals + 1), QLatin1Char(','))) {
            value = value.trimmed();
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.sliced(1, value.size() - 2);
            // Other parameters keep the case of their values, as a TZID is looked up the way it is
            // written. TYPE values go to upper case because hasType compares exactly.
            if (key != QLatin1String("TYPE")) {
                line.parameters.append({key, value});
                continue;
            }
            // vCard 4 quotes a list of types: TYPE="work,voice".
            for (const QString& type : value.toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts))
                line.parameters.append({key, type.trimmed()});
        }
    }
    return line;
}

// Takes both cases of the letters; -1 tells quotedPrintableBytes that an "=" starts no escape.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Returns octets, not text, because one character may be spread over several escapes: "=E5=BC=A0"
// gives three octets that only together are 张 in UTF-8.
QByteArray quotedPrintableBytes(QStringView value)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Both digits must lie inside the value. An "=" without two hex digits after it is kept as
        // a plain character.
        if (value[i] == QLatin1Char('=') && i + 2 < value.size() && hexValue(value[i + 1]) >= 0
            && hexValue(value[i + 2]) >= 0) {
            bytes += char(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
            i += 2;
        } else {
            bytes += QString(value[i]).toUtf8();
        }
    }
    return bytes;
}

} // namespace

// Keys are stored in upper case and compared exactly, so the name must be asked for in upper case.
// A repeated parameter gives several values, in the order of the line; none gives an empty list.
QStringList ContentLine::parameter(const QString& parameterName) const
{
    QStringList values;
    for (const auto& [key, given] : parameters) {
        if (key == parameterName)
            values << given;
    }
    return values;
}

// The type must be given in upper case, as parseLine stores it.
bool ContentLine::hasType(QLatin1StringView type) const
{
    return std::any_of(parameters.begin(), parameters.end(), [type](const auto& parameter) {
        return parameter.first == QLatin1String("TYPE") && parameter.second == type;
    });
}

QString ContentLine::decodedValue() const
{
    // ENCODING=quoted-printable keeps its own case in parseLine, unlike the bare word, so case is
    // ignored here.
    const QStringList encoding = parameter(QStringLiteral("ENCODING"));
    if (!encoding.contains(QStringLiteral("QUOTED-PRINTABLE"), Qt::CaseInsensitive))
        return value;
    const QByteArray bytes = quotedPrintableBytes(value);
    const QStringList charset = parameter(QStringLiteral("CHARSET"));
    // The charset the line names is tried first. If that gives no text, the guesses below still
    // get their turn.
    if (!charset.isEmpty()) {
        if (auto text = decodeCharset(bytes, charset.front()))
            return *text;
    }
    // UTF-8 goes before GB18030 because it is the stricter test: Chinese text in GB18030 seldom
    // forms valid UTF-8, while many UTF-8 sequences also pass as GB18030. Latin-1 comes last since
    // it has a character for every octet and cannot fail.
    if (auto text = decodeCharset(bytes, QStringLiteral("UTF-8")))
        return *text;
    return decodeCharset(bytes, QStringLiteral("GB18030")).value_or(QString::fromLatin1(bytes));
}

namespace {

// A logical line while it is gathered, with how far its head has been scanned for the ":" that ends
// it, so that a long head is read once however many soft breaks follow it.
struct Gathered {
    QByteArray raw;
    int lineNumber;
    qsizetype scanned = 0;
    bool quoted = false;
    qsizetype colon = -1;
    bool quotedPrintable = false;

    // Goes on from `scanned` with the quote state it had, so it may be called again after octets
    // were added to raw. This holds because octets already scanned don't change before the colon
    // is found: the caller chops an "=" only when quotedPrintable is set, which needs the colon.
    void findColon()
    {
        for (; colon < 0 && scanned < raw.size(); ++scanned) {
            if (raw[scanned] == '"')
                quoted = !quoted;
            else if (raw[scanned] == ':' && !quoted) {
                colon = scanned;
                // Looks at the head alone, so the same words inside a value don't count. It
                // matches the bare form as well as ENCODING=QUOTED-PRINTABLE.
                quotedPrintable = colon > 0 && raw.first(colon).toUpper().contains("QUOTED-PRINTABLE");
            }
        }
    }
};

} // namespace

std::vector<ContentLine> parseContentLines(const QByteArray& bytes, const QString& fileName)
{
    // A fold may fall between the octets of one character: the lines are joined as octets and
    // only then decoded.
    QByteArray octets = bytes;
    // The search for line ends below goes octet by octet, which UTF-16 would break, so such a file
    // becomes UTF-8 first. A UTF-8 mark is cut off, or it would end up in the first line's name.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        octets = decodeText(bytes, fileName).toUtf8();
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        octets = bytes.sliced(3);

    std::vector<Gathered> logical;
    int number = 0;
    qsizetype from = 0;
    // A file that ends in a line break gives one more, empty line here. It is not kept, but it
    // does take the "=" off a quoted-printable value that the file ends on.
    while (from <= octets.size()) {
        qsizetype end = from;
        while (end < octets.size() && octets[end] != '\r' && octets[end] != '\n')
            ++end;
        const QByteArrayView physical(octets.constData() + from, end - from);
        ++number;
        // CR LF is one line end; counted as two, it would put the line numbers out.
        if (end < octets.size() && octets[end] == '\r' && end + 1 < octets.size() && octets[end + 1] == '\n')
            ++end;
        from = end + 1;

        // Exactly one blank goes: "SUMMARY:ab" followed by " cd" becomes "SUMMARY:abcd", and a
        // second blank would belong to the text. The joined line keeps the number of its first
        // line.
        if (!logical.empty() && !physical.isEmpty() && (physical[0] == ' ' || physical[0] == '\t')) {
            logical.back().raw += physical.sliced(1);
            continue;
        }
        // A quoted-printable value ending in "=" goes on on the next line (a soft line break).
        if (!logical.empty() && logical.back().raw.endsWith('=')) {
            // A base64 value can also end in "=", as padding. The head has to say quoted-printable
            // before the next line is taken in, or the following property would be swallowed.
            Gathered& last = logical.back();
            last.findColon();
            if (last.quotedPrintable) {
                last.raw.chop(1);
                last.raw += physical;
                continue;
            }
        }
        // Blank lines are dropped but already counted, so the later line numbers still match the
        // file.
        if (!physical.trimmed().isEmpty())
            logical.push_back({physical.toByteArray(), number});
    }

    // Decoded all at once, so that the whole file decides between UTF-8 and GB18030.
    QByteArray joined;
    qsizetype total = 0;
    for (const Gathered& line : logical)
        total += line.raw.size() + 1;
    joined.reserve(total);
    for (const Gathered& line : logical) {
        joined += line.raw;
        joined += '\n';
    }
    const QString text = decodeText(joined, fileName);

    std::vector<ContentLine> lines;
    lines.reserve(logical.size());
    // The n-th line of the decoded text is paired with the n-th gathered line to recover its
    // number. That works because raw never holds a line end itself.
    qsizetype start = 0;
    for (const Gathered& line : logical) {
        // A decoder that took a line's end into a broken character leaves fewer ends than lines.
        if (start > text.size())
            break;
        qsizetype stop = text.indexOf(QLatin1Char('\n'), start);
        if (stop < 0)
            stop = text.size();
        lines.push_back(parseLine(text.sliced(start, stop - start), line.lineNumber));
        start = stop + 1;
    }
    return lines;
}

// Goes through UTF-8 so that text and files share one path; there is no file name to put into an
// error.
std::vector<ContentLine> parseContentLines(const QString& text)
{
    return parseContentLines(text.toUtf8(), QString());
}

// One pass from the left, so that an escaped backslash followed by n stays a backslash and an n,
// where replacing one escape after another would make a line break of it. Any other escaped
// character stands for itself, and a lone backslash at the end is kept.
QString unescapeValue(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            text += (next == QLatin1Char('n') || next == QLatin1Char('N')) ? QChar(u'\n') : next;
        } else {
            text += value[i];
        }
    }
    return text;
}

namespace {

// Splits the raw value first and unescapes each part afterwards; the other order would make an
// escaped separator look like a real one. With ";", the value a\;b;c gives "a;b" and "c". Empty
// parts are kept, since a part's position carries its meaning in a structured value.
QStringList partsSplitAt(QStringView value, QChar separator)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\')) {
            ++i;
        } else if (value[i] == separator) {
            parts << unescapeValue(value.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts << unescapeValue(value.sliced(start));
    return parts;
}

} // namespace

QStringList structuredParts(QStringView value)
{
    return partsSplitAt(value, QLatin1Char(';'));
}

QStringList listParts(QStringView value)
{
    return partsSplitAt(value, QLatin1Char(','));
}

// For one text, not a whole structured value: its parts must be escaped before they are joined, or
// the separators between them would be escaped too. "a,b" becomes "a\,b".
QString escapeValue(const QString& value)
{
    // Most values need nothing: they are shared, not copied.
    if (std::none_of(value.begin(), value.end(), [](QChar c) {
            return c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\n')
                || c == QLatin1Char('\r');
        }))
        return value;
    QString text;
    text.reserve(value.size());
    for (QChar c : withNewlines(value)) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';'))
            text += QLatin1Char('\\');
        if (c == QLatin1Char('\n'))
            text += QStringLiteral("\\n");
        else
            text += c;
    }
    return text;
}

namespace {

// Appends `text` to a line that already holds `octets` octets, folding where 75 would be passed.
void appendFolding(QString& out, QStringView text, int& octets)
{
    // A run of characters that fits whole goes in at once.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
        const char16_t u = text[i].unicode();
        // The length in UTF-8: 4 octets for a surrogate pair, 1 for ASCII, 2 below 0x800, else 3.
        // The text itself stays UTF-16.
        const int size = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        // With 74 octets on the line, a Chinese character of 3 would make 77, so the break goes
        // before it. The new line starts at 1 for the blank that marks the fold, and stands at 4
        // after the character.
        if (octets + size > 75) {
            out += text.sliced(runStart, i - runStart);
            out += QStringLiteral("\r\n ");
            runStart = i;
            octets = 1;
        }
        octets += size;
        if (pair)
            ++i;
    }
    out += text.sliced(runStart);
}

} // namespace

// One count runs through the three calls, so the limit covers name, colon and value together. The
// name may carry parameters. The value must be escaped already: a bare line break in it would end
// the property.
void appendFoldedLine(QString& out, QStringView name, QStringView value)
{
    int octets = 0;
    appendFolding(out, name, octets);
    appendFolding(out, u":", octets);
    appendFolding(out, value, octets);
    out += QStringLiteral("\r\n");
}

} // namespace jnh::exchange
