#include "exchange/Bookmarks.h"

#include "exchange/ExchangeError.h"

#include <QRegularExpression>
#include <QStringList>

namespace jnh::exchange {

namespace {

QString decodeEntities(QString text)
{
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);"));
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).sliced(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X"))) {
            bool ok = false;
            const uint code = name.sliced(2).toUInt(&ok, 16);
            if (ok && code > 0 && code <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.sliced(1).toUInt(&ok);
            if (ok && code > 0 && code <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else {
            static const QHash<QString, QString> named = {
                {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QStringLiteral(" ")},
            };
            replacement = named.value(name.toLower(), replacement);
        }
        out += replacement;
        last = m.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    return out;
}

QString escapeHtml(const QString& text)
{
    return text.toHtmlEscaped();
}

int lineAt(const QString& text, qsizetype position, qsizetype& countedTo, int& lines)
{
    for (; countedTo < position; ++countedTo) {
        if (text[countedTo] == QLatin1Char('\n'))
            ++lines;
    }
    return lines;
}

} // namespace

ReadResult readBookmarks(const QString& html, const QString& fileName)
{
    if (!html.contains(QLatin1String("NETSCAPE-Bookmark-file-1"), Qt::CaseInsensitive))
        throw ExchangeError(
            QStringLiteral("文件“%1”不是浏览器导出的书签文件（没有 NETSCAPE-Bookmark-file-1 的声明）。").arg(fileName));
    ReadResult result;
    // The tags that matter, in order: folder headings, folder lists, links and descriptions.
    static const QRegularExpression tag(QStringLiteral("<(/?)(H3|DL|A|DD)\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(QStringLiteral("\\bHREF\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The folders we are in, each with its path ("父/子") made once: a link shares its folder's path
    // instead of joining every enclosing name again. Below 32 named levels a folder joins its 32nd
    // ancestor.
    constexpr int kDeepest = 32;
    struct Level {
        QString path;
        int depth; // named folders down to here
    };
    std::vector<Level> folders;
    QString pendingFolder;
    bool folderPending = false;
    Entry* lastLink = nullptr;
    qsizetype countedTo = 0;
    int lines = 1;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toUpper();
        const qsizetype after = m.capturedEnd();
        // The element's text: up to the next tag.
        const qsizetype nextTag = html.indexOf(QLatin1Char('<'), after);
        const QString inner =
            decodeEntities(html.sliced(after, (nextTag < 0 ? html.size() : nextTag) - after)).trimmed();
        if (name == QLatin1String("H3") && !closing) {
            pendingFolder = inner;
            folderPending = true;
            lastLink = nullptr;
        } else if (name == QLatin1String("DL") && !closing) {
            // The list after a heading is that folder's; the outermost list is the file's own.
            const Level outer = folders.empty() ? Level{QString(), 0} : folders.back();
            if (folderPending && !pendingFolder.isEmpty() && outer.depth < kDeepest) {
                const QString part = QString(pendingFolder).replace(QLatin1Char('/'), QLatin1Char('_'));
                folders.push_back(
                    {outer.path.isEmpty() ? part : outer.path + QLatin1Char('/') + part, outer.depth + 1});
            } else {
                folders.push_back(
                    {outer.path, folderPending && !pendingFolder.isEmpty() ? outer.depth + 1 : outer.depth});
            }
            folderPending = false;
        } else if (name == QLatin1String("DL") && closing) {
            if (!folders.empty())
                folders.pop_back();
            lastLink = nullptr;
        } else if (name == QLatin1String("A") && !closing) {
            const int line = lineAt(html, m.capturedStart(), countedTo, lines);
            const auto link = href.match(m.captured(3));
            QString address;
            if (link.hasMatch())
                address = decodeEntities(!link.captured(2).isEmpty()       ? link.captured(2)
                                             : !link.captured(3).isEmpty() ? link.captured(3)
                                                                           : link.captured(4))
                              .trimmed();
            lastLink = nullptr;
            if (address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)
                || address.startsWith(QLatin1String("place:"), Qt::CaseInsensitive)) {
                ++result.skippedLinks;
                continue;
            }
            if (address.isEmpty()) {
                result.unreadable.push_back({line, QStringLiteral("书签没有网址（HREF）")});
                continue;
            }
            Entry entry;
            entry.line = line;
            if (!folders.empty()) {
                entry.folder = folders.back().path;
                if (folders.back().depth > kDeepest)
                    ++result.notes.deepFolders;
            }
            entry.values[QStringLiteral("网站")] = inner.isEmpty() ? address : inner;
            entry.values[QStringLiteral("网址")] = address;
            result.entries.push_back(std::move(entry));
            lastLink = &result.entries.back();
        } else if (name == QLatin1String("DD") && !closing) {
            if (lastLink && !inner.isEmpty())
                lastLink->values[QStringLiteral("备注")] = inner;
            lastLink = nullptr;
        }
    }
    return result;
}

QString writeBookmarks(const std::vector<BookmarkFolder>& folders)
{
    QString out = QStringLiteral(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n     It will be read and overwritten.\n     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n");
    for (const BookmarkFolder& folder : folders) {
        out += QStringLiteral("    <DT><H3>%1</H3>\n    <DL><p>\n").arg(escapeHtml(folder.name));
        for (const Record& site : folder.sites) {
            out += QStringLiteral("        <DT><A HREF=\"%1\">%2</A>\n")
                       .arg(escapeHtml(site.value(QStringLiteral("网址"))),
                            escapeHtml(site.value(QStringLiteral("网站"))));
            const QString note = site.value(QStringLiteral("备注"));
            if (!note.isEmpty())
                out += QStringLiteral("        <DD>%1\n").arg(escapeHtml(note));
        }
        out += QStringLiteral("    </DL><p>\n");
    }
    out += QStringLiteral("</DL><p>\n");
    return out;
}

} // namespace jnh::exchange
