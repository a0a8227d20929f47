/*
 * Shows one book's recycle bin in a window that leaves the rest of the program usable, where
 * entries can be searched, read, restored, erased or cleared out. A single cursor on the bin's
 * table, entries_, feeds it all: search() sets its filter, BinEntriesModel presents its rows, and
 * the commands take their keys from it. A command changes the database in a transaction and then
 * has the cursor read the entries again, whose signals reset the list and update the buttons.
 * Signals from the book's records and history bring in changes made elsewhere, and the cursor
 * closes and reopens with the book's own. List rows run opposite to cursor rows, so a row number
 * must be converted when it passes from one to the other.
 */
#include "tools/RecycleBinDialog.h"

#include "books/BookSearch.h"
#include "session/BinKeeping.h"
#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/file/RecycleBin.h"
#include "ui/Guarded.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace jnh::tools {

namespace {

// The bin's entries as a list, newest first: the record's name, its own date where the book has one
// (a memo's 日期), its group and when it was deleted. Entries go into a bin in the order of their
// deletion, so the cursor's table order turned round is the newest first.
class BinEntriesModel : public QAbstractTableModel {
public:
    // The cursor and the group names are referred to, not copied, so names filled in again by
    // readGroupNames are used the next time a cell is asked for.
    BinEntriesModel(store::TableCursor& entries, QString nameColumn, const QHash<int, QString>& groupNames,
                    QObject* parent)
        : QAbstractTableModel(parent), entries_(entries), groupNames_(groupNames)
    {
        // The name must stay first: the dialog stretches section 0 and showEntry takes its title
        // from column 0. A book with one date column gets four columns: name, date, group and time
        // of deletion.
        columns_ << std::move(nameColumn);
        for (const store::ColumnDef& column : entries_.table().columns) {
            if (column.type == store::ColumnType::Date)
                columns_ << column.name;
        }
        columns_ << store::kGroupColumn << store::kDeletedAtColumn;
        // Whatever changed, the list is made anew: it is read from memory, and a bin changes by hand.
        connect(&entries_, &store::TableCursor::aboutToReset, this, [this] { beginResetModel(); });
        // The begin and end calls have to come in pairs around the change, so each signal sent
        // before a change is matched by the one sent after it.
        connect(&entries_, &store::TableCursor::reset, this, [this] { endResetModel(); });
        connect(&entries_, &store::TableCursor::rowAboutToBeRemoved, this, [this] { beginResetModel(); });
        connect(&entries_, &store::TableCursor::rowRemoved, this, [this] { endResetModel(); });
        connect(&entries_, &store::TableCursor::rowAboutToBeInserted, this, [this] { beginResetModel(); });
        connect(&entries_, &store::TableCursor::rowInserted, this, [this] { endResetModel(); });
    }

    // With 5 rows, list row 0 is cursor row 4 and list row 4 is cursor row 0. The same sum turns a
    // cursor row back into a list row.
    int viewRow(int listRow) const { return entries_.rowCount() - 1 - listRow; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A closed cursor counts as an empty list, so the view asks for no cells while the book's
        // file is being replaced.
        return parent.isValid() || !entries_.isActive() ? 0 : entries_.rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const int row = viewRow(index.row());
        const QString& column = columns_[index.column()];
        // Looked up by name, so the order of the list's columns need not match that of the bin's
        // table.
        const QVariant value = entries_.rowValue(row, entries_.columnIndex(column));
        // A key without a known group gives an empty cell.
        if (column == store::kGroupColumn)
            return groupNames_.value(value.toInt());
        // The stored text is parsed into a time and turned into local time before it is shown.
        if (column == store::kDeletedAtColumn)
            return store::bin::deletionTime(value.toString())
                .toLocalTime()
                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return value;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return columns_.value(section);
    }

private:
    store::TableCursor& entries_;
    // The column names in the order shown; a section number is an index into this list, and each
    // name serves as both heading and cursor lookup.
    QStringList columns_;
    const QHash<int, QString>& groupNames_;
};

// Turns a stored value into the text of the entry's own window. An empty result makes entryText
// leave the column out, but a false boolean gives 否 and is therefore listed.
QString shownValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString();
}

} // namespace

// The book's table must have a bin, since the result of binOf is used without a test. The cursor
// only gets its table name here; reread() gives it a database and opens it.
RecycleBinDialog::RecycleBinDialog(books::Book& book, ui::Effects& effects, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), book_(book), effects_(effects),
      entries_(store::binOf(book.cursors().records.table())->name)
{
    const books::BookSpec& spec = book_.spec();
    setObjectName(QStringLiteral("Form_hsz"));
    setWindowTitle(QStringLiteral("回收站 - ") + spec.caption);
    setModal(false);
    resize(640, 440);

    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("ComboBox_hsz_sszd"));
    field_->setAccessibleName(QStringLiteral("搜索范围"));
    field_->addItems(spec.searchFields);
    field_->setCurrentText(books::kCombinedSearch);
    searchBox_ = new QLineEdit(this);
    searchBox_->setObjectName(QStringLiteral("Edit_hsz_ss"));
    searchBox_->setAccessibleName(QStringLiteral("搜索内容"));
    searchBox_->setPlaceholderText(QStringLiteral("搜索回收站"));
    searchBox_->setClearButtonEnabled(true);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("搜索"), this));
    searchRow->addWidget(field_);
    searchRow->addWidget(searchBox_, 1);

    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("DBGrid_hsz"));
    list_->setAccessibleName(QStringLiteral("回收站里的记录"));
    // The list owns the model, while the cursor and the group names it reads belong to the dialog.
    list_->setModel(new BinEntriesModel(entries_, spec.nameColumn, groupNames_, list_));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    // The name takes what the others leave, each wide enough for its usual text.
    QHeaderView* header = list_->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    const int columns = list_->model()->columnCount();
    for (int column = 1; column < columns; ++column) {
        // The heading tells which sample text sets the width. Whatever is neither group nor time
        // of deletion is a date, as the model adds no other columns after the name.
        const QString title = list_->model()->headerData(column, Qt::Horizontal).toString();
        const QString widest = title == store::kGroupColumn ? QStringLiteral("分组分组分组")
            : title == store::kDeletedAtColumn              ? QStringLiteral("0000-00-00 00:00:00")
                                                            : QStringLiteral("0000-00-00");
        header->resizeSection(column, fontMetrics().horizontalAdvance(widest) + 16);
    }

    const auto button = [this](const char* name, const char16_t* caption) {
        auto* b = new QPushButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons in a dialog are automatic defaults otherwise, and Enter in the search box would
        // press one of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* restore = button("Button_hsz_hy", u"还原");
    QPushButton* erase = button("Button_hsz_chdsc", u"彻底删除");
    QPushButton* empty = button("Button_hsz_qk", u"清空回收站");
    QPushButton* close = button("Button_hsz_gb", u"关闭");
    keepingDays_ = new QSpinBox(this);
    keepingDays_->setObjectName(QStringLiteral("SpinEdit_hsz_blts"));
    keepingDays_->setAccessibleName(QStringLiteral("保留天数"));
    // The lowest value, 0, is displayed as 永久 instead of "0 天", because a spin box shows its
    // special text at its minimum.
    keepingDays_->setRange(0, 3650);
    keepingDays_->setSuffix(QStringLiteral(" 天"));
    keepingDays_->setSpecialValueText(QStringLiteral("永久"));
    // Set before valueChanged is connected, so opening the window does not store the setting
    // again.
    keepingDays_->setValue(app::binKeepingDays());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restore);
    buttons->addWidget(erase);
    buttons->addWidget(empty);
    buttons->addSpacing(16);
    buttons->addWidget(new QLabel(QStringLiteral("保留"), this));
    buttons->addWidget(keepingDays_);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    // Connected only after the field list was filled and its choice set, so building the window
    // starts no search.
    ui::connectGuarded(searchBox_, &QLineEdit::textChanged, this, effects_, [this] { search(); });
    ui::connectGuarded(field_, &QComboBox::currentIndexChanged, this, effects_, [this] { search(); });
    ui::connectGuarded(restore, &QPushButton::clicked, this, effects_, [this] { restoreChosen(); });
    ui::connectGuarded(erase, &QPushButton::clicked, this, effects_, [this] { eraseChosen(); });
    ui::connectGuarded(empty, &QPushButton::clicked, this, effects_, [this] { emptyBin(); });
    ui::connectGuarded(list_, &QAbstractItemView::doubleClicked, this, effects_,
                       [this](const QModelIndex& index) { showEntry(index.row()); });
    // A button acts only where it has something to act on: the chosen entries, or any entry at all.
    restore_ = restore;
    erase_ = erase;
    empty_ = empty;
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RecycleBinDialog::showWhatWorks);
    // A reset clears the selection without sending selectionChanged, so the buttons need this
    // signal too.
    connect(list_->model(), &QAbstractItemModel::modelReset, this, &RecycleBinDialog::showWhatWorks);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Takes effect with each change, without a button to confirm it. The call names no book, so
    // the setting is not this book's alone.
    connect(keepingDays_, &QSpinBox::valueChanged, this, [](int days) { app::setBinKeepingDays(days); });

    // Records deleted while the bin is open come in at the top; an undo may move them either way.
    store::TableCursor& records = book_.cursors().records;
    ui::connectGuarded(&records, &store::TableCursor::recordWritten, this, effects_,
                       [this](const store::RecordWrite& write) {
                           // Only a write that names a bin entry matters here, and only that entry
                           // is read again. A closed cursor is skipped, as reread() reads
                           // everything when it opens.
                           if (write.binKey && entries_.isActive())
                               entries_.refreshRecords({*write.binKey});
                       });
    // An undo or redo can concern several entries at once, so the keys arrive as a list.
    ui::connectGuarded(&book_.history(), &books::RecordHistory::binChanged, this, effects_,
                       [this](const std::vector<qint64>& binKeys) {
                           if (entries_.isActive())
                               entries_.refreshRecords(binKeys);
                       });
    // The file replaced (a restore, a compaction) closes the book's cursor; the list goes with it.
    connect(&records, &store::TableCursor::closed, this, [this] { entries_.close(); });
    // The book's cursor being open again is the sign that the new file can be read; reread() then
    // opens the bin's cursor on it.
    connect(&records, &store::TableCursor::opened, this, [this] { ui::guarded(effects_, this, [this] { reread(); }); });
    ui::guarded(effects_, this, [this] { reread(); });
    // Needed once by hand: where reread() finds no bin table the list is never reset, and the
    // buttons would keep their initial state.
    showWhatWorks();
}

RecycleBinDialog::~RecycleBinDialog() = default;

// Restoring and erasing need a selection. Emptying depends on the stored count, not the listed
// one: with 8 entries and a search that finds none it stays enabled, because it clears the whole
// bin.
void RecycleBinDialog::showWhatWorks()
{
    const bool chosen = list_->selectionModel()->hasSelection();
    restore_->setEnabled(chosen);
    erase_->setEnabled(chosen);
    empty_->setEnabled(entries_.isActive() && entries_.storedRecordCount() > 0);
}

// Maps group keys to names for the list and the entry window. It runs only from reread(), so a
// group renamed while the window is open shows its new name after the next reread. Clearing first
// means that a closed groups cursor leaves no old names behind.
void RecycleBinDialog::readGroupNames()
{
    groupNames_.clear();
    const store::TableCursor& groups = book_.cursors().groups;
    if (!groups.isActive())
        return;
    const int key = groups.columnIndex(store::kGroupKeyColumn);
    const int name = groups.columnIndex(store::kGroupColumn);
    for (int row = 0; row < groups.rowCount(); ++row)
        groupNames_.insert(groups.rowValue(row, key).toInt(), groups.rowValue(row, name).toString());
}

// An open cursor just reads its rows again. A closed one, at the start or after the file was
// replaced, is given the database and opened, provided the book itself is open and its file has
// the bin's table.
void RecycleBinDialog::reread()
{
    readGroupNames();
    store::Database* db = book_.cursors().records.database();
    if (entries_.isActive()) {
        entries_.reread();
        return;
    }
    // A file only read, made before the bins, has none: the list stays empty.
    if (!db || !book_.cursors().records.isActive() || !db->tableExists(entries_.tableName()))
        return;
    // Taken from the book's cursor each time, so that both work on the same database.
    entries_.setDatabase(db);
    entries_.open();
    // The search box may still hold text from before the file was replaced, and the reopened list
    // has to follow it.
    search();
}

// Sets the filter from the text and field as they stand. An empty box lists the whole bin; the
// text is not trimmed, so a single blank counts as a search.
void RecycleBinDialog::search()
{
    if (!entries_.isActive())
        return;
    const QString text = searchBox_->text();
    entries_.setFilter(text.isEmpty() ? store::Filter()
                                      : books::searchFilter(book_.spec(), true, 0, field_->currentText(), text));
}

// Gives the keys so that the index equals the list row: cursor keys 3, 5, 9 become 9, 5, 3, and
// list row 0 is entry 9. It must turn the order exactly as the model does, or a command would act
// on the wrong entries.
std::vector<qint64> RecycleBinDialog::listedKeys() const
{
    std::vector<qint64> keys = entries_.isActive() ? entries_.viewKeys() : std::vector<qint64>();
    std::reverse(keys.begin(), keys.end());
    return keys;
}

// Rows come in the selection's order, not the list's. With 9, 5, 3 listed and rows 2 and 0
// selected, the keys may arrive as 3, 9 and leave as 9, 3.
std::vector<qint64> RecycleBinDialog::chosenKeys() const
{
    const std::vector<qint64> listed = listedKeys();
    std::vector<qint64> keys;
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    for (const QModelIndex& row : rows)
        keys.push_back(listed[std::size_t(row.row())]);
    // In the list's order, newest first.
    std::sort(keys.begin(), keys.end(), std::greater<>());
    return keys;
}

// Moves the chosen entries back into the book and goes to the first of them. The keys are taken
// once at the start, because refreshing the cursor resets the list and drops the selection.
void RecycleBinDialog::restoreChosen()
{
    const std::vector<qint64> chosen = chosenKeys();
    if (chosen.empty())
        return;
    store::TableCursor& records = book_.cursors().records;
    // An edit still open in the book is saved before the restore writes to the same table.
    records.endEdit();
    store::Database& db = *records.database();
    store::requireWritable(db);
    std::vector<qint64> keys;
    // One transaction for all of them, so a failure halfway leaves no entry restored without the
    // others. The keys returned are those of the records in the book, whereas the chosen ones
    // belong to the bin.
    db.transaction([&] { keys = store::bin::restore(db, records.table(), chosen); });
    // Both cursors have to follow: the entries leave this list and the records come into the
    // book's grid.
    entries_.refreshRecords(chosen);
    records.refreshRecords(keys);
    book_.afterPost(); // under the search of a group the flags follow, as after a save
    // When the book's present view does not hold the record, showRecord brings it up. Taking the
    // front relies on restore returning at least one key for a choice that is not empty.
    if (!records.moveToKey(keys.front()))
        book_.showRecord(keys.front());
}

// The keys are collected before the question, so exactly the number named in it is erased, even if
// the list changes while the box is open.
void RecycleBinDialog::eraseChosen()
{
    const std::vector<qint64> chosen = chosenKeys();
    if (chosen.empty())
        return;
    if (!effects_.confirm(this, QStringLiteral("彻底删除选中的 %1 条记录？删除后不能再还原。").arg(chosen.size())))
        return;
    store::Database& db = *book_.cursors().records.database();
    store::requireWritable(db);
    db.transaction([&] { store::bin::erase(db, book_.cursors().records.table(), chosen); });
    entries_.refreshRecords(chosen);
}

// Clears the whole bin whatever the search shows, which is why the test and the number in the
// question use the stored count.
void RecycleBinDialog::emptyBin()
{
    if (!entries_.isActive() || entries_.storedRecordCount() == 0)
        return;
    if (!effects_.confirm(
            this,
            QStringLiteral("清空回收站？其中的 %1 条记录将被彻底删除，不能再还原。").arg(entries_.storedRecordCount())))
        return;
    store::Database& db = *book_.cursors().records.database();
    store::requireWritable(db);
    db.transaction([&] { store::bin::empty(db, book_.cursors().records.table()); });
    // There is no list of keys to refresh here, so the cursor is read again as a whole.
    entries_.reread();
}

// Builds one line per column, the name followed by its value, for a cursor row rather than a list
// row. It goes through the columns of the book's table, not the bin's, so the time of deletion is
// not among them.
QString RecycleBinDialog::entryText(int viewRow) const
{
    QStringList lines;
    const store::TableDef& book = book_.cursors().records.table();
    for (const store::ColumnDef& column : book.columns) {
        if (column.name == store::kFilterFlagColumn)
            continue;
        const QVariant value = entries_.rowValue(viewRow, entries_.columnIndex(column.name));
        // The group is stored as a key and needs its name; one without a known name comes out
        // empty and its line is dropped.
        const QString shown = column.name == store::kGroupColumn ? groupNames_.value(value.toInt()) : shownValue(value);
        // Only what the record holds: a contact's dozens of empty columns are no news.
        if (!shown.isEmpty())
            lines << column.name + QStringLiteral("：") + shown;
    }
    return lines.join(QLatin1Char('\n'));
}

// Opens a separate window with the text of one entry, given by its list row. No pointer to it is
// kept, so several entries can be open side by side; each shows the text as it was when opened.
void RecycleBinDialog::showEntry(int row)
{
    // A row that no longer exists, or a cursor closed meanwhile, opens nothing.
    if (!entries_.isActive() || row < 0 || row >= entries_.rowCount())
        return;
    auto* view = new QDialog(this, Qt::Dialog | Qt::WindowStaysOnTopHint);
    view->setObjectName(QStringLiteral("Form_hsz_jl"));
    // The window deletes itself when closed; one still open goes with the dialog, its parent.
    view->setAttribute(Qt::WA_DeleteOnClose);
    const QModelIndex name = list_->model()->index(row, 0);
    view->setWindowTitle(QStringLiteral("回收站 - ") + name.data().toString());
    auto* text = new QPlainTextEdit(view);
    text->setObjectName(QStringLiteral("Memo_hsz_jl"));
    text->setReadOnly(true);
    // The same turn as the model's viewRow: with 5 entries, list row 1 is cursor row 3.
    text->setPlainText(entryText(int(entries_.rowCount()) - 1 - row));
    auto* close = new QPushButton(QStringLiteral("关闭"), view);
    close->setObjectName(QStringLiteral("Button_hsz_jl_gb"));
    // Enter closes the window, as the read-only text has no use for the key.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, view, &QDialog::close);
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(text);
    layout->addWidget(close, 0, Qt::AlignRight);
    view->resize(480, 420);
    view->show();
}

} // namespace jnh::tools
