#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace jnh::books {

// What sets the four books apart; everything else about a book is written once.
struct BookSpec {
    QString stem;           // bwl, txl, khbd, sites: the middle of every control's name
    QString tabName;        // object name of the book's tab
    QString caption;        // the tab's text, also the stem of the settings columns
    QString recordTable;
    QString groupTable;
    QString initialSort;    // until the stored sort replaces it at start-up
    QStringList starterGroups; // groups of a new data file after "全部"
};

enum BookIndex { MemoBook = 0, ContactBook = 1, KnowledgeBook = 2, SiteBook = 3 };
inline constexpr int kBookCount = 4;

// The four books in tab order: memo, contact, knowledge, site.
const std::array<BookSpec, kBookCount>& bookSpecs();

} // namespace jnh::books
