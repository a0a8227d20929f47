#pragma once

#include "store/cursor/Filter.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace jnh::books {

// One bound text field beside a book's grid.
struct FieldSpec {
    enum class Kind { OneLine, MultiLine, FixedList };
    QString objectName = {}; // DBMemo_gr_xm
    QString column = {};     // 姓名
    Kind kind = Kind::OneLine;
    QString labelName = {}; // empty: the field has no label
    QString caption = {};
    QStringList entries = {}; // of a fixed list
    int page = 0;             // contact pages: 0 个人, 1 家庭, 2 公司
    bool selectAllOnDoubleClick = true;
};

// A column that an add sets, in the order the add sets them.
struct AddDefault {
    enum class Value { Today, ChosenGroup, Text, True };
    QString column;
    Value value;
    QString text = {};
};

// Widths of the tool row's combos and buttons, in a wide window (W >= 740) and a narrow one.
struct ToolWidths {
    int comboWide, comboNarrow, buttonWide, buttonNarrow;
};

// The grid's column widths: fixed ones, and one column (kAbsorbing) that takes what the grid's
// width leaves, less a margin for the indicator column and the scroll bar.
inline constexpr int kAbsorbing = -1;
struct GridWidths {
    std::vector<int> columns;
    int margin;
    // Per column, a text it is at least as wide as in the grid's font, cell margins added (the design's
    // pixels assumed a narrower face); empty: the fixed width alone. The absorbing column gives up the rest.
    std::vector<QString> atLeast = {};
};

// What stands right of the grid: one large text field, the site's address row above its note,
// or the contact pages.
enum class DetailLayout { OneMemo, AddressAndMemo, ContactPages };

// What sets the four books apart; everything else about a book is written once.
struct BookSpec {
    QString stem;    // bwl, txl, khbd, sites: the middle of every control's name
    QString tabName; // object name of the book's tab
    QString caption; // the tab's text, also the stem of the settings columns
    QString recordTable;
    QString groupTable;
    QString initialSort;       // until the stored sort replaces it at start-up
    QStringList starterGroups; // groups of a new data file after "全部"
    QStringList gridColumns;
    QString nameColumn;                       // what names a record to the user: 标题, 姓名 or 网站
    QStringList searchFields;                 // the search-field list, "综合" last
    QList<store::Filter::Term> combinedTerms; // the name or title term is also spelled in pinyin
    std::vector<AddDefault> addDefaults;
    int addSelectsColumn; // grid column selected after an add (past the last: the last)
    std::vector<FieldSpec> fields;
    int searchComboWidth;
    ToolWidths toolWidths;
    GridWidths gridWidths;
    DetailLayout detail;
    // The memo book's quick entry: a "天数" label and a day-count spin after the buttons.
    bool dayCountEntry = false;
};

enum BookIndex { MemoBook = 0, ContactBook = 1, KnowledgeBook = 2, SiteBook = 3 };
inline constexpr int kBookCount = 4;

inline const QString kCombinedSearch = QStringLiteral("综合");

// The four books in tab order: memo, contact, knowledge, site.
const std::array<BookSpec, kBookCount>& bookSpecs();

// The settings column of a book: its caption followed by 分组, 搜索字段, 搜索内容, 索引 or 指针.
QString settingsColumn(const BookSpec& book, const char16_t* suffix);

} // namespace jnh::books
