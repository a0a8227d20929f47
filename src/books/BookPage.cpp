/*
 * Builds the controls of one book's tab from its BookSpec and places them for a given window size.
 * The constructor creates and binds the controls and files each field and its label under the
 * field's object name; it sets no geometry itself. layoutFor then places the tool row from left to
 * right, lets the end of its buttons set the grid's width, and gives the space to the right to the
 * detail area. Both steps branch on the same spec values, so a control that a book lacks stays
 * null and is skipped.
 */
#include "books/BookPage.h"

#include "books/ContactPagesLayout.h"
#include "store/engine/Schema.h"
#include "ui/Controls.h"
#include "ui/LinkLabel.h"

#include <QHeaderView>
#include <QStyle>

#include <limits>
#include <QTextDocument>

namespace jnh::books {

namespace {

// Measured in the label's own font at each layout, so a later font or text change counts only
// after layoutFor runs again.
int labelWidth(const QLabel* label)
{
    return label->fontMetrics().horizontalAdvance(label->text());
}

// Sizes are clamped because a small window makes the computed ones negative: with w 300 and
// searchLeft 500 the search box would get 300 - 500 - 13 = -213 and gets 0 instead.
void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

// One past the last pixel, unlike QRect::right(), so a neighbour placed exactly here touches
// without overlapping.
int right(const QWidget* widget)
{
    return widget->x() + widget->width();
}

} // namespace

// The page keeps a reference to the spec, not a copy, so the spec must outlive it.
BookPage::BookPage(const BookSpec& bookSpec, BookCursors& cursors, store::TableCursor& settings, ui::Effects& effects,
                   QWidget* parent)
    : QWidget(parent), spec(bookSpec)
{
    setObjectName(spec.tabName);
    const QString& stem = spec.stem;
    groupLabel = ui::makeLabel(this, QStringLiteral("Label_%1fz").arg(stem), QStringLiteral("分组"));
    // Bound to the settings, not to the records: this choice says which group the book shows,
    // while recordGroupCombo below is bound to the group column of the current record.
    groupCombo = new ui::DBLookupComboBox(settings, settingsColumn(spec, u"分组"), cursors.groups,
                                          store::kGroupKeyColumn, store::kGroupColumn, effects, this);
    groupCombo->setObjectName(QStringLiteral("DBLookupComboBox_%1fz").arg(stem));
    // A stored group that no longer exists: the book shows every group.
    groupCombo->setFallbackEntry(store::kAllGroups);
    addButton = ui::makeButton(this, QStringLiteral("Button_%1zj").arg(stem), QStringLiteral("增加"));
    deleteButton = ui::makeButton(this, QStringLiteral("Button_%1shch").arg(stem), QStringLiteral("删除"));
    saveButton = ui::makeButton(this, QStringLiteral("Button_%1bc").arg(stem), QStringLiteral("保存"));
    // The label, spin and link are made together or all stay null, which is why layoutFor may test
    // the spin alone.
    if (spec.dayCountEntry) {
        dayCountLabel = ui::makeLabel(this, QStringLiteral("Label_%1_tsh").arg(stem), QStringLiteral("天数"));
        dayCountSpin = new QSpinBox(this);
        dayCountSpin->setObjectName(QStringLiteral("SpinEdit_%1tsh").arg(stem));
        // No practical bound; 31 at every start, never stored.
        dayCountSpin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        dayCountSpin->setValue(31);
        dayCountLabel->setBuddy(dayCountSpin);
        // Clickable with the hand cursor, but no highlight.
        dayCountLink = ui::LinkLabel::attach(dayCountLabel, kDayCountHint, true, std::nullopt);
    }
    recordGroupLabel = ui::makeLabel(this, QStringLiteral("Label_%1zhdfz").arg(stem), QStringLiteral("分组"));
    recordGroupCombo = new ui::DBLookupComboBox(cursors.records, store::kGroupColumn, cursors.recordGroups,
                                                store::kGroupKeyColumn, store::kGroupColumn, effects, this);
    recordGroupCombo->setObjectName(QStringLiteral("DBLookupComboBox_%1zhdfz").arg(stem));
    searchLabel = ui::makeLabel(this, QStringLiteral("Label_%1sszd").arg(stem), QStringLiteral("搜索"));
    searchFieldCombo = new ui::DBComboBox(settings, settingsColumn(spec, u"搜索字段"), spec.searchFields, effects,
                                          this);
    searchFieldCombo->setObjectName(QStringLiteral("DBComboBox_%1sszd").arg(stem));
    containsLabel = ui::makeLabel(this, QStringLiteral("Label_%1ssnr").arg(stem), QStringLiteral("包含"));
    searchBox = new ui::DBEdit(settings, settingsColumn(spec, u"搜索内容"), effects, this);
    searchBox->setObjectName(QStringLiteral("DBEdit_%1_ssnr").arg(stem));

    grid = new ui::DBGrid(cursors.records, spec.gridColumns, effects, this);
    grid->setObjectName(QStringLiteral("DBGrid_%1_bg").arg(stem));

    QWidget* fieldParent = this;
    if (spec.detail == DetailLayout::ContactPages) {
        contactPages = new QTabWidget(this);
        contactPages->setObjectName(QStringLiteral("PageControl_txl"));
        contactPages->setAccessibleName(QStringLiteral("个人、家庭、公司"));
        // The order of the tabs must match FieldSpec::page, which is used below as the tab index.
        const char16_t* pages[][2] = {{u"TabSheet_gr", u"个人"}, {u"TabSheet_jt", u"家庭"}, {u"TabSheetgs", u"公司"}};
        for (const auto& [name, caption] : pages) {
            // Made without a parent because addTab takes ownership of it.
            auto* page = new QWidget;
            page->setObjectName(QString::fromUtf16(name));
            contactPages->addTab(page, QString::fromUtf16(caption));
        }
    }
    for (const FieldSpec& field : spec.fields) {
        // A page number outside 0 to 2 would give a null parent here, leaving the field outside
        // the tab.
        if (contactPages)
            fieldParent = contactPages->widget(field.page);
        QWidget* made = makeField(field, cursors, effects, fieldParent);
        // Both maps use the field's object name as key. The label widget itself is named
        // labelName, and label() searches by that name instead.
        fields_[field.objectName] = made;
        if (!field.labelName.isEmpty())
            labels_[field.objectName] = ui::makeLabel(fieldParent, field.labelName, field.caption);
        // A screen reader names a field by the label beside it, else by its column.
        if (!field.labelName.isEmpty())
            labels_[field.objectName]->setBuddy(made);
        else
            made->setAccessibleName(field.column);
    }
    // The tool row's controls, named by what they are: two of them stand beside the same "分组".
    groupLabel->setBuddy(groupCombo);
    groupCombo->setAccessibleName(QStringLiteral("分组"));
    recordGroupLabel->setBuddy(recordGroupCombo);
    recordGroupCombo->setAccessibleName(QStringLiteral("这条记录的分组"));
    searchLabel->setBuddy(searchFieldCombo);
    searchFieldCombo->setAccessibleName(QStringLiteral("搜索范围"));
    containsLabel->setBuddy(searchBox);
    searchBox->setAccessibleName(QStringLiteral("搜索内容"));
    grid->setAccessibleName(spec.caption + QStringLiteral("列表"));
}

// Fixed lists become combo boxes and both text kinds become DBMemo, all bound to the records
// cursor. selectAllOnDoubleClick has no effect on a fixed list.
QWidget* BookPage::makeField(const FieldSpec& field, BookCursors& cursors, ui::Effects& effects, QWidget* parent)
{
    QWidget* widget = nullptr;
    if (field.kind == FieldSpec::Kind::FixedList) {
        widget = new ui::DBComboBox(cursors.records, field.column, field.entries, effects, parent);
    } else {
        auto* memo = new ui::DBMemo(cursors.records, field.column, effects, parent);
        memo->setSelectAllOnDoubleClick(field.selectAllOnDoubleClick);
        memo->setOneLine(field.kind == FieldSpec::Kind::OneLine);
        widget = memo;
    }
    widget->setObjectName(field.objectName);
    return widget;
}

// Reads the text rather than value(), which can still hold the last valid number while the user is
// typing. A lone "-" or a number too large for int gives 0, as does a book without the spin.
int BookPage::dayCount() const
{
    bool ok = false;
    const int days = dayCountSpin ? dayCountSpin->cleanText().toInt(&ok) : 0;
    return ok ? days : 0;
}

QWidget* BookPage::field(const QString& objectName) const
{
    const auto found = fields_.find(objectName);
    return found == fields_.end() ? nullptr : found->second;
}

// A fixed-list field stops the program just as an unknown name does, since its combo box fails the
// cast. Use field() where null is an acceptable answer.
ui::DBMemo* BookPage::textField(const QString& objectName) const
{
    auto* memo = qobject_cast<ui::DBMemo*>(field(objectName));
    if (!memo)
        qFatal("The book %s has no text field %s", qUtf8Printable(spec.stem), qUtf8Printable(objectName));
    return memo;
}

QLabel* BookPage::label(const QString& objectName) const
{
    // The search is recursive, so labels on the contact pages are found too.
    auto* found = findChild<QLabel*>(objectName);
    if (!found)
        qFatal("The book %s has no label %s", qUtf8Printable(spec.stem), qUtf8Printable(objectName));
    return found;
}

QList<QPlainTextEdit*> BookPage::largeTextFields() const
{
    QList<QPlainTextEdit*> large;
    for (const FieldSpec& field : spec.fields) {
        if (field.kind == FieldSpec::Kind::MultiLine)
            large << textField(field.objectName);
    }
    return large + extraLargeFields_;
}

// Each control's position is read back from the one placed before it, so the order of these calls
// matters. A width of 740 counts as wide, 739 as narrow.
void BookPage::layoutFor(int w, int h)
{
    const bool wide = w >= 740;
    const ToolWidths& widths = spec.toolWidths;
    const int comboWidth = wide ? widths.comboWide : widths.comboNarrow;
    const int buttonWidth = wide ? widths.buttonWide : widths.buttonNarrow;

    place(groupLabel, 2, 5, labelWidth(groupLabel), 12);
    place(groupCombo, right(groupLabel) + 2, 2, comboWidth, 20);
    place(addButton, right(groupCombo) + 2, 0, buttonWidth, 23);
    place(deleteButton, right(addButton), 0, buttonWidth, 23);
    place(saveButton, right(deleteButton), 0, buttonWidth, 23);
    // The right edge of the last control before the record's group; the grid ends here and the
    // detail area begins 2 pixels further on.
    int anchor = right(saveButton);
    if (dayCountSpin) {
        place(dayCountLabel, anchor + 5, 5, labelWidth(dayCountLabel), 12);
        place(dayCountSpin, right(dayCountLabel) + 2, 1, wide ? 49 : 40, 21);
        anchor = right(dayCountSpin);
    }
    place(recordGroupLabel, anchor + 5, 5, labelWidth(recordGroupLabel), 12);
    place(recordGroupCombo, right(recordGroupLabel) + 2, 2, comboWidth, 20);
    place(searchLabel, right(recordGroupCombo) + 5, 5, labelWidth(searchLabel), 12);
    place(searchFieldCombo, right(searchLabel) + 2, 1, spec.searchComboWidth, 20);
    place(containsLabel, right(searchFieldCombo) + 5, 5, labelWidth(containsLabel), 12);
    const int searchLeft = right(containsLabel) + 2;
    place(searchBox, searchLeft, 2, w - searchLeft - 13, 20);

    // Starting at -1 with width anchor + 1 puts the right edge exactly at anchor.
    place(grid, -1, 26, anchor + 1, h - 55);
    const int gridWidth = grid->width();
    QHeaderView* header = grid->horizontalHeader();
    const std::vector<int> columns = fittedColumnWidths();
    // What the fixed columns leave over: a grid of 300 with margin 30 and columns 80, absorbing,
    // 60 gives 300 - 30 - 80 - 60 = 130.
    int absorbing = gridWidth - spec.gridWidths.margin;
    for (int width : columns)
        absorbing -= width == kAbsorbing ? 0 : width;
    for (std::size_t c = 0; c < columns.size(); ++c)
        header->resizeSection(int(c), columns[c] == kAbsorbing ? absorbing : columns[c]);

    const int areaLeft = anchor + 2;
    switch (spec.detail) {
    case DetailLayout::ContactPages:
        // The tabs need their new size first, because layoutContactPages computes from it.
        place(contactPages, areaLeft, 25, w - areaLeft - 8, h - 56);
        layoutContactPages();
        break;
    // The address row starts under the record's group label and ends at w - 13, in line with the
    // search box. The spec must hold both field names used here.
    case DetailLayout::AddressAndMemo: {
        QLabel* label = labels_.at(QStringLiteral("DBMemo_sites_wzh"));
        place(label, recordGroupLabel->x(), 29, labelWidth(label), 12);
        const int addressLeft = right(label) + 2;
        place(field(QStringLiteral("DBMemo_sites_wzh")), addressLeft, 25, w - addressLeft - 13, 21);
        place(field(QStringLiteral("DBMemo_sites_nr")), areaLeft, 51, w - areaLeft - 10, h - 83);
        break;
    }
    case DetailLayout::OneMemo:
        // Takes the first field by object name, not by spec order, so this layout expects a book
        // with exactly one field.
        place(fields_.begin()->second, areaLeft, 26, w - areaLeft - 10, h - 58);
        break;
    }
}

// The absorbing column is left alone because max would replace its -1 mark with a real width. The
// sample list may be shorter than the columns; those beyond it keep their fixed width.
std::vector<int> BookPage::fittedColumnWidths() const
{
    std::vector<int> widths = spec.gridWidths.columns;
    const std::vector<QString>& samples = spec.gridWidths.atLeast;
    for (std::size_t c = 0; c < widths.size() && c < samples.size(); ++c) {
        if (widths[c] != kAbsorbing && !samples[c].isEmpty())
            widths[c] = std::max(widths[c], grid->columnWidthFor(samples[c]));
    }
    return widths;
}

// Rectangles are relative to each field's own tab page. at() throws for a name the spec did not
// create, so the geometry and the spec must list the same fields and labels.
void BookPage::layoutContactPages()
{
    const ContactPlaces places = contactPagesGeometry(
        contactPages->width(), contactPages->height(),
        [this](const QString& name) { return labelWidth(labels_.at(name)); });
    for (const auto& [name, rect] : places.fields)
        fields_.at(name)->setGeometry(rect);
    for (const auto& [name, rect] : places.labels)
        labels_.at(name)->setGeometry(rect);
}

} // namespace jnh::books
