#pragma once

// Files from outside that are shaped to make a reader slow or hungry, each about `size` bytes: the
// shapes that were found to take quadratic time or a kilobyte or more of memory a row.
#include <QByteArray>

namespace jnh::test {

// A quoted-printable property whose name-and-parameters part is half the file, then soft line breaks.
inline QByteArray softBreaksAfterALongHead(qsizetype size, bool calendar)
{
    QByteArray text = calendar ? "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nDUE;VALUE=DATE:20261220\r\nSUMMARY:x\r\n"
                                 "DESCRIPTION;ENCODING=QUOTED-PRINTABLE;X-P="
                               : "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:x\r\nNOTE;ENCODING=QUOTED-PRINTABLE;X-P=";
    text.reserve(size + 64);
    text += QByteArray(size / 2, 'a');
    text += ':';
    while (text.size() < size)
        text += "=41=\r\n";
    text += "=41\r\n";
    text += calendar ? "END:VTODO\r\nEND:VCALENDAR\r\n" : "END:VCARD\r\n";
    return text;
}

// Bookmarks in folders nested ever deeper (as many folders as links, a little more), the links last.
inline QByteArray deepFoldersOfLinks(qsizetype size)
{
    QByteArray text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    text.reserve(size + 64);
    while (text.size() < size * 55 / 100)
        text += "<DT><H3>f</H3><DL><p>\n";
    while (text.size() < size)
        text += "<DT><A HREF=\"x\">y</A>\n";
    return text;
}

// A CSV of one-letter rows under one column.
inline QByteArray tinyCsvRows(qsizetype size, const QByteArray& column)
{
    QByteArray text = column + "\n";
    text.reserve(size + 8);
    for (char letter = 'a'; text.size() < size; letter = letter == 'z' ? 'a' : char(letter + 1)) {
        text += letter;
        text += '\n';
    }
    return text;
}

} // namespace jnh::test
