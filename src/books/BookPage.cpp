#include "books/BookPage.h"

#include "store/Schema.h"

#include <QHeaderView>
#include <QTextDocument>

namespace jnh::books {

namespace {

QLabel* makeLabel(const QString& name, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Widths the tool row uses, wide (W >= 740) and narrow.
struct ToolWidths {
    int comboWide, comboNarrow, buttonWide, buttonNarrow;
};

ToolWidths toolWidths(const QString& stem)
{
    if (stem == u"bwl")
        return {64, 47, 46, 30};
    if (stem == u"txl")
        return {92, 47, 46, 40};
    return {92, 72, 46, 40};
}

int labelWidth(const QLabel* label)
{
    return label->fontMetrics().horizontalAdvance(label->text());
}

void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

int right(const QWidget* widget)
{
    return widget->x() + widget->width();
}

} // namespace

BookPage::BookPage(const BookSpec& bookSpec, BookCursors& cursors, store::TableCursor& settings, ui::Effects& effects,
                   QWidget* parent)
    : QWidget(parent), spec(bookSpec)
{
    setObjectName(spec.tabName);
    const QString& stem = spec.stem;
    groupLabel = makeLabel(QStringLiteral("Label_%1fz").arg(stem), QStringLiteral("分组"), this);
    groupCombo = new ui::DBLookupComboBox(settings, settingsColumn(spec, u"分组"), cursors.groups, store::kGroupKeyColumn,
                                          store::kGroupColumn, effects, this);
    groupCombo->setObjectName(QStringLiteral("DBLookupComboBox_%1fz").arg(stem));
    // A stored group that no longer exists: the book shows every group.
    groupCombo->setFallbackEntry(store::kAllGroups);
    addButton = makeButton(QStringLiteral("Button_%1zj").arg(stem), QStringLiteral("增加"), this);
    deleteButton = makeButton(QStringLiteral("Button_%1shch").arg(stem), QStringLiteral("删除"), this);
    saveButton = makeButton(QStringLiteral("Button_%1bc").arg(stem), QStringLiteral("保存"), this);
    recordGroupLabel = makeLabel(QStringLiteral("Label_%1zhdfz").arg(stem), QStringLiteral("分组"), this);
    recordGroupCombo = new ui::DBLookupComboBox(cursors.records, store::kGroupColumn, cursors.recordGroups,
                                                store::kGroupKeyColumn, store::kGroupColumn, effects, this);
    recordGroupCombo->setObjectName(QStringLiteral("DBLookupComboBox_%1zhdfz").arg(stem));
    searchLabel = makeLabel(QStringLiteral("Label_%1sszd").arg(stem), QStringLiteral("搜索"), this);
    searchFieldCombo = new ui::DBComboBox(settings, settingsColumn(spec, u"搜索字段"), spec.searchFields, effects, this);
    searchFieldCombo->setObjectName(QStringLiteral("DBComboBox_%1sszd").arg(stem));
    containsLabel = makeLabel(QStringLiteral("Label_%1ssnr").arg(stem), QStringLiteral("包含"), this);
    searchBox = new ui::DBEdit(settings, settingsColumn(spec, u"搜索内容"), effects, this);
    searchBox->setObjectName(QStringLiteral("DBEdit_%1_ssnr").arg(stem));

    grid = new ui::DBGrid(cursors.records, spec.gridColumns, effects, this);
    grid->setObjectName(QStringLiteral("DBGrid_%1_bg").arg(stem));

    QWidget* fieldParent = this;
    if (stem == u"txl") {
        contactPages = new QTabWidget(this);
        contactPages->setObjectName(QStringLiteral("PageControl_txl"));
        const char16_t* pages[][2] = {{u"TabSheet_gr", u"个人"}, {u"TabSheet_jt", u"家庭"}, {u"TabSheetgs", u"公司"}};
        for (const auto& [name, caption] : pages) {
            auto* page = new QWidget;
            page->setObjectName(QString::fromUtf16(name));
            contactPages->addTab(page, QString::fromUtf16(caption));
        }
    }
    for (const FieldSpec& field : spec.fields) {
        if (contactPages)
            fieldParent = contactPages->widget(field.page);
        fields_[field.objectName] = makeField(field, cursors, effects, fieldParent);
        if (!field.labelName.isEmpty())
            labels_[field.objectName] = makeLabel(field.labelName, field.caption, fieldParent);
    }
}

QWidget* BookPage::makeField(const FieldSpec& field, BookCursors& cursors, ui::Effects& effects, QWidget* parent)
{
    QWidget* widget = nullptr;
    if (field.kind == FieldSpec::Kind::FixedList) {
        widget = new ui::DBComboBox(cursors.records, field.column, field.entries, effects, parent);
    } else {
        auto* memo = new ui::DBMemo(cursors.records, field.column, effects, parent);
        memo->setSelectAllOnDoubleClick(field.selectAllOnDoubleClick);
        if (field.kind == FieldSpec::Kind::OneLine) {
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            memo->document()->setDocumentMargin(1);
        } else {
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        widget = memo;
    }
    widget->setObjectName(field.objectName);
    return widget;
}

QWidget* BookPage::field(const QString& objectName) const
{
    const auto found = fields_.find(objectName);
    return found == fields_.end() ? nullptr : found->second;
}

void BookPage::layoutFor(int w, int h)
{
    const bool wide = w >= 740;
    const ToolWidths widths = toolWidths(spec.stem);
    const int comboWidth = wide ? widths.comboWide : widths.comboNarrow;
    const int buttonWidth = wide ? widths.buttonWide : widths.buttonNarrow;

    place(groupLabel, 2, 5, labelWidth(groupLabel), 12);
    place(groupCombo, right(groupLabel) + 2, 2, comboWidth, 20);
    place(addButton, right(groupCombo) + 2, 0, buttonWidth, 23);
    place(deleteButton, right(addButton), 0, buttonWidth, 23);
    place(saveButton, right(deleteButton), 0, buttonWidth, 23);
    const int anchor = right(saveButton);
    place(recordGroupLabel, anchor + 5, 5, labelWidth(recordGroupLabel), 12);
    place(recordGroupCombo, right(recordGroupLabel) + 2, 2, comboWidth, 20);
    place(searchLabel, right(recordGroupCombo) + 5, 5, labelWidth(searchLabel), 12);
    place(searchFieldCombo, right(searchLabel) + 2, 1, spec.searchComboWidth, 20);
    place(containsLabel, right(searchFieldCombo) + 5, 5, labelWidth(containsLabel), 12);
    const int searchLeft = right(containsLabel) + 2;
    place(searchBox, searchLeft, 2, w - searchLeft - 13, 20);

    place(grid, -1, 26, anchor + 1, h - 55);
    const int gridWidth = grid->width();
    QHeaderView* header = grid->horizontalHeader();
    if (spec.stem == u"bwl") {
        header->resizeSection(0, 63);
        header->resizeSection(1, gridWidth - 63 - 35);
    } else if (spec.stem == u"txl") {
        header->resizeSection(0, 49);
        header->resizeSection(1, gridWidth - 49 - 72 - 35);
        header->resizeSection(2, 72);
    } else {
        header->resizeSection(0, gridWidth - 33);
    }

    const int areaLeft = anchor + 2;
    if (contactPages) {
        place(contactPages, areaLeft, 25, w - areaLeft - 8, h - 56);
        layoutContactPages();
    } else if (spec.stem == u"sites") {
        QLabel* label = labels_.at(QStringLiteral("DBMemo_sites_wzh"));
        place(label, recordGroupLabel->x(), 29, labelWidth(label), 12);
        const int addressLeft = right(label) + 2;
        place(field(QStringLiteral("DBMemo_sites_wzh")), addressLeft, 25, w - addressLeft - 13, 21);
        place(field(QStringLiteral("DBMemo_sites_nr")), areaLeft, 51, w - areaLeft - 10, h - 83);
    } else {
        place(fields_.begin()->second, areaLeft, 26, w - areaLeft - 10, h - 58);
    }
}

void BookPage::layoutContactPages()
{
    const int p = contactPages->width();
    const int q = contactPages->height();
    const auto f = [this](const char* name) { return fields_.at(QString::fromLatin1(name)); };
    const auto l = [this](const char* name) { return labels_.at(QString::fromLatin1(name)); };
    const auto label = [&](const char* name, int left, int top) { place(l(name), left, top, labelWidth(l(name)), 12); };

    // 个人, row 1
    label("DBMemo_gr_xm", 5, 5);
    place(f("DBMemo_gr_xm"), 33, 1, 78, 21);
    const int c1 = (p - right(f("DBMemo_gr_xm")) - 8) / 3 - labelWidth(l("DBMemo_gr_xm")) - 5 - 3;
    label("DBComboBox_gr_xb", right(f("DBMemo_gr_xm")) + 5, 5);
    place(f("DBComboBox_gr_xb"), right(l("DBComboBox_gr_xb")) + 3, 0, c1, 22);
    label("DBComboBox_gr_xx", right(f("DBComboBox_gr_xb")) + 5, 5);
    place(f("DBComboBox_gr_xx"), right(l("DBComboBox_gr_xx")) + 3, 0, c1, 22);
    place(f("DBComboBox_gr_hf"), p - c1 - 8, 0, c1, 22);
    label("DBComboBox_gr_hf", f("DBComboBox_gr_hf")->x() - labelWidth(l("DBComboBox_gr_hf")) - 3, 5);
    // row 2
    label("DBMemo_gr_shr", 5, 31);
    place(f("DBMemo_gr_shr"), 33, 27, 78, 21);
    const int c2 = (p - right(f("DBMemo_gr_shr")) - 8) / 2 - labelWidth(l("DBMemo_gr_shr")) - 5 - 3;
    label("DBMemo_gr_shj", right(f("DBMemo_gr_shr")) + 5, 31);
    place(f("DBMemo_gr_shj"), right(l("DBMemo_gr_shj")) + 3, 27, c2, 21);
    place(f("DBMemo_gr_tx"), p - c2 - 8, 27, c2, 21);
    label("DBMemo_gr_tx", f("DBMemo_gr_tx")->x() - labelWidth(l("DBMemo_gr_tx")) - 3, 31);
    // row 3 follows the columns of row 2
    label("DBComboBox_gr_xl", 5, 57);
    place(f("DBComboBox_gr_xl"), 33, 52, 78, 22);
    label("DBMemo_gr_zhy", l("DBMemo_gr_shj")->x(), 57);
    place(f("DBMemo_gr_zhy"), f("DBMemo_gr_shj")->x(), 53, c2, 21);
    label("DBMemo_gr_yx", l("DBMemo_gr_tx")->x(), 57);
    place(f("DBMemo_gr_yx"), f("DBMemo_gr_tx")->x(), 53, c2, 21);
    // row 4
    label("DBMemo_gr_site", 5, 83);
    const int c3 = (p - 8) / 3 - labelWidth(l("DBMemo_gr_zhy")) - 5 - 3;
    place(f("DBMemo_gr_site"), right(l("DBMemo_gr_site")) + 3, 79, c3, 21);
    label("DBMemo_gr_kj", right(f("DBMemo_gr_site")) + 5, 83);
    place(f("DBMemo_gr_dy"), p - c3 - 8, 79, c3, 21);
    label("DBMemo_gr_dy", f("DBMemo_gr_dy")->x() - labelWidth(l("DBMemo_gr_dy")) - 3, 83);
    const int spaceLeft = right(l("DBMemo_gr_kj")) + 3;
    place(f("DBMemo_gr_kj"), spaceLeft, 79, l("DBMemo_gr_dy")->x() - 5 - spaceLeft, 21);
    place(f("DBMemo_gr_qt"), 0, 104, p - 7, q - 106);

    // 家庭
    label("DBMemo_jt_dh", 5, 5);
    place(f("DBMemo_jt_dh"), 35, 1, 92, 21);
    label("DBMemo_jt_dzh", right(f("DBMemo_jt_dh")) + 5, 5);
    place(f("DBMemo_jt_yb"), p - 50 - 8, 1, 50, 21);
    label("DBMemo_jt_yb", f("DBMemo_jt_yb")->x() - 3 - labelWidth(l("DBMemo_jt_yb")), 5);
    const int addressLeft = right(l("DBMemo_jt_dzh")) + 3;
    place(f("DBMemo_jt_dzh"), addressLeft, 1, l("DBMemo_jt_yb")->x() - 5 - addressLeft, 21);
    place(f("DBMemo_jt_qt"), 0, 27, p - 7, q - 54);

    // 公司
    label("DBMemo_gs_mch", 5, 5);
    place(f("DBMemo_gs_dh"), p - 123 - 8, 1, 123, 21);
    label("DBMemo_gs_dh", f("DBMemo_gs_dh")->x() - 3 - labelWidth(l("DBMemo_gs_dh")), 5);
    const int nameLeft = right(l("DBMemo_gs_mch")) + 3;
    place(f("DBMemo_gs_mch"), nameLeft, 1, l("DBMemo_gs_dh")->x() - right(l("DBMemo_gs_mch")) - 8, 21);
    const int c4 = int((l("DBMemo_gs_dh")->x() - 5) / 2.0 - 5 - labelWidth(l("DBMemo_gs_zhy")) - 3);
    label("DBMemo_gs_zhy", 5, 31);
    place(f("DBMemo_gs_zhy"), right(l("DBMemo_gs_zhy")) + 3, 27, c4, 21);
    place(f("DBMemo_gs_dy"), right(f("DBMemo_gs_mch")) - c4, 27, c4, 21);
    label("DBMemo_gs_dy", f("DBMemo_gs_dy")->x() - 3 - labelWidth(l("DBMemo_gs_dy")), 31);
    label("DBMemo_gs_chzh", l("DBMemo_gs_dh")->x(), 31);
    place(f("DBMemo_gs_chzh"), f("DBMemo_gs_dh")->x(), 27, f("DBMemo_gs_dh")->width(), 21);
    label("DBMemo_gs_dzh", 5, 57);
    place(f("DBMemo_gs_dzh"), f("DBMemo_gs_mch")->x(), 53, f("DBMemo_gs_mch")->width(), 21);
    label("DBMemo_gs_yb", l("DBMemo_gs_dh")->x(), 57);
    place(f("DBMemo_gs_yb"), f("DBMemo_gs_dh")->x(), 53, f("DBMemo_gs_dh")->width(), 21);
    place(f("DBMemo_gs_qt"), 0, 79, p - 7, q - 106);
}

} // namespace jnh::books
