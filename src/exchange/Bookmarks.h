#pragma once

#include "exchange/Records.h"

#include <QString>

#include <vector>

namespace jnh::exchange {

// Sites from the bookmarks file every browser exports (the "Netscape bookmark file"): 网站 from the
// link's text, 网址 from its HREF, 备注 from its <DD>, each entry's folder as "父/子". Links to
// javascript: and place: addresses are skipped and counted. ExchangeError for an HTML file that is
// no bookmarks file.
ReadResult readBookmarks(const QString& html, const QString& fileName);

// A group's sites, for the bookmarks file.
struct BookmarkFolder {
    QString name;
    std::vector<Record> sites;
};
// A bookmarks file every browser imports: one folder per group.
QString writeBookmarks(const std::vector<BookmarkFolder>& folders);

} // namespace jnh::exchange
