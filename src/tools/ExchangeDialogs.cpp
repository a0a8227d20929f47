/*
 * Builds the two dialogs around importing into and exporting from a book. The import dialog shows
 * a finished plan (what will be added, skipped or could not be read) and lets the user choose the
 * target group; each new choice refills the group column of the preview. The export dialog asks
 * for the range and the format. Neither moves any records: the caller reads the answers from the
 * widgets through group(), wholeBook() and choice() once the dialog has closed.
 */
#include "tools/ExchangeDialogs.h"

#include "store/engine/Schema.h"
#include "ui/Controls.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QHeaderView>
#include <QVBoxLayout>

namespace jnh::tools {

namespace {

// The box owns the button and places it by its role in the platform's order, not in the order of
// the calls.
QPushButton* namedButton(QDialogButtonBox* box, const QString& name, const QString& caption,
                         QDialogButtonBox::ButtonRole role)
{
    QPushButton* button = box->addButton(caption, role);
    button->setObjectName(name);
    return button;
}

// The entries as rows of their values in `columns`, and an empty last column when `groupColumn`;
// `spoken` is what a screen reader calls the list.
QTableWidget* entryTable(QWidget* parent, const QString& name, const QString& spoken, const QStringList& columns,
                         const std::vector<exchange::Entry>& entries, std::size_t count, bool groupColumn)
{
    // `count` is an upper limit: 10 with 4 entries gives 4 rows, 10 with 50 gives the first 10.
    // Row n is therefore always entry n, which showGroups relies on.
    auto* table = new QTableWidget(int(std::min(count, entries.size())), int(columns.size()) + (groupColumn ? 1 : 0),
                                   parent);
    table->setObjectName(name);
    table->setAccessibleName(spoken);
    table->setHorizontalHeaderLabels(groupColumn ? columns + QStringList{store::kGroupColumn} : columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < columns.size(); ++column) {
            // One line a cell: a note's many lines show as its first.
            const QString value = entries[std::size_t(row)].values.value(columns[column]);
            table->setItem(row, column, new QTableWidgetItem(value.section(QLatin1Char('\n'), 0, 0)));
        }
    }
    // Done once the cells are filled, because the widths are measured from their contents.
    table->resizeColumnsToContents();
    return table;
}

} // namespace

ImportDialog::ImportDialog(QWidget& mainWindow, const QString& bookCaption, const QStringList& columns,
                           const exchange::ImportPlan& plan, const std::vector<exchange::BookGroup>& groups,
                           int chosenGroup, bool folders)
    : plan_(plan), groups_(groups), chosenGroup_(chosenGroup), folders_(folders)
{
    ui::setUpMainWindowDialog(this, QStringLiteral("Form_dr"), QStringLiteral("导入"), QSize(640, 440), mainWindow);
    setAttribute(Qt::WA_DeleteOnClose, false); // its caller reads the answers after it closes
    Label_drsm = new QLabel(this);
    Label_drsm->setObjectName(QStringLiteral("Label_drsm"));
    Label_drsm->setWordWrap(true);
    // The unreadable count adds entries known only by number to those listed with a reason: 2
    // unlisted and 3 listed read as 5 here, while the tab below counts the 3 it can show.
    QString summary = QStringLiteral("导入到“%1”：将增加 %2 条；已存在、将跳过 %3 条；无法读取 %4 条。")
                          .arg(bookCaption)
                          .arg(plan.toAdd.size())
                          .arg(plan.duplicates)
                          .arg(plan.notes.unlistedUnreadable + int(plan.unreadable.size()));
    if (plan.skippedLinks > 0)
        summary += QStringLiteral("另有 %1 个 javascript:/place: 书签不导入。").arg(plan.skippedLinks);
    summary += plan.notes.sentences().join(QString());
    Label_drsm->setText(summary);

    Memo_drcw = new QPlainTextEdit(this);
    Memo_drcw->setObjectName(QStringLiteral("Memo_drcw"));
    Memo_drcw->setReadOnly(true);
    Memo_drcw->setAccessibleName(QStringLiteral("无法读取的条目"));
    QStringList lines;
    for (const exchange::Unreadable& entry : plan.unreadable)
        lines << QStringLiteral("%1 第 %2 行：%3").arg(entry.file).arg(entry.line).arg(entry.why);
    Memo_drcw->setPlainText(lines.join(QLatin1Char('\n')));

    // The last argument adds the group column, which stays empty until showGroups fills it.
    TableWidget_drzj = entryTable(this, QStringLiteral("TableWidget_drzj"), QStringLiteral("将增加的记录"), columns,
                                  plan.toAdd, kListed, true);
    TableWidget_drtg = entryTable(this, QStringLiteral("TableWidget_drtg"), QStringLiteral("将跳过的记录"), columns,
                                  plan.skipped, plan.skipped.size(), false);
    TabWidget_dr = new QTabWidget(this);
    TabWidget_dr->setObjectName(QStringLiteral("TabWidget_dr"));
    TabWidget_dr->setAccessibleName(QStringLiteral("导入的内容"));
    // The note appears only where the list is shorter than the total: 12 skipped with 10 listed
    // adds “（列出前 10 条）”, while 10 of 10 adds nothing.
    const auto listedText = [](int all, std::size_t listed) {
        return std::size_t(all) > listed ? QStringLiteral("（列出前 %1 条）").arg(listed) : QString();
    };
    TabWidget_dr->addTab(TableWidget_drzj,
                         QStringLiteral("将增加 %1 条").arg(plan.toAdd.size())
                             + listedText(int(plan.toAdd.size()), std::size_t(kListed)));
    // The total comes from `duplicates` and the rows from `skipped`, which may hold fewer entries.
    TabWidget_dr->addTab(TableWidget_drtg,
                         QStringLiteral("将跳过 %1 条").arg(plan.duplicates)
                             + listedText(plan.duplicates, plan.skipped.size()));
    TabWidget_dr->addTab(Memo_drcw, QStringLiteral("无法读取 %1 条").arg(lines.size()));
    // The indexes follow the order of the addTab calls above, and a hidden tab keeps its index.
    // With all three empty the whole tab widget is hidden, leaving just the summary.
    TabWidget_dr->setTabVisible(0, !plan.toAdd.empty());
    TabWidget_dr->setTabVisible(1, !plan.skipped.empty());
    TabWidget_dr->setTabVisible(2, !lines.isEmpty());
    TabWidget_dr->setVisible(!plan.toAdd.empty() || !plan.skipped.empty() || !lines.isEmpty());

    ComboBox_drfz = new QComboBox(this);
    ComboBox_drfz->setObjectName(QStringLiteral("ComboBox_drfz"));
    // The data -1 marks the choice by folder, which showGroups and group() recognise by its being
    // negative. It is added first, so that index 0 selects it below.
    if (folders)
        ComboBox_drfz->addItem(QStringLiteral("按书签文件夹分组（没有的分组会新建）"), -1);
    for (const exchange::BookGroup& group : groups)
        ComboBox_drfz->addItem(group.name, group.key);
    // findData gives -1 when `chosenGroup` is not in the list; max turns that into the first
    // entry.
    ComboBox_drfz->setCurrentIndex(folders ? 0 : std::max(0, ComboBox_drfz->findData(chosenGroup)));
    // Connected after the box is filled and set, so the steps above do not trigger showGroups; the
    // direct call then fills the column for the initial choice. The table must exist by then.
    connect(ComboBox_drfz, &QComboBox::currentIndexChanged, this, &ImportDialog::showGroups);
    showGroups();

    auto* buttons = new QDialogButtonBox(this);
    Button_dr = namedButton(buttons, QStringLiteral("Button_dr"), QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    Button_qx = namedButton(buttons, QStringLiteral("Button_qx"), QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // A plan with nothing to add can still be read, but only cancelled.
    Button_dr->setEnabled(!plan.toAdd.empty());
    Button_dr->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_drsm);
    layout->addWidget(TabWidget_dr, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("导入到分组"), ComboBox_drfz);
    layout->addLayout(form);
    // The tabs have a stretch of 1 and this spacer 0, so the tabs take the spare height while
    // shown; when they are hidden the spacer takes it and keeps the rows above together.
    layout->addStretch();
    layout->addWidget(buttons);
}

void ImportDialog::showGroups()
{
    // The group each record goes into: the one chosen, or its bookmark folder's (the top level's the
    // book's own choice).
    const int chosen = ComboBox_drfz->currentData().toInt();
    // Stays empty when no group has the wanted key, and the cells are then blank.
    QString chosenName;
    for (const exchange::BookGroup& group : groups_) {
        // Under the choice by folder this finds the name for records without a folder of their
        // own, so the group given to the constructor is used.
        if (group.key == (chosen < 0 ? chosenGroup_ : chosen))
            chosenName = group.name;
    }
    // The group column is the last one, as entryTable puts it after the book's columns.
    const int column = TableWidget_drzj->columnCount() - 1;
    for (int row = 0; row < TableWidget_drzj->rowCount(); ++row) {
        const QString& folder = plan_.toAdd[std::size_t(row)].folder;
        // By folder, a record from the folder "工作" shows "工作", while one with no folder, or with
        // the name that stands for all groups, shows the chosen group. With a group picked, every
        // row shows that group.
        const bool ownFolder = chosen < 0 && !folder.isEmpty() && folder != store::kAllGroups;
        // setItem deletes the cell's earlier item, so repeated choices do not pile up items.
        TableWidget_drzj->setItem(row, column, new QTableWidgetItem(ownFolder ? folder : chosenName));
    }
}

std::optional<int> ImportDialog::group() const
{
    const int key = ComboBox_drfz->currentData().toInt();
    // No value means one group per bookmark folder; otherwise the key of the one group for all
    // records.
    if (folders_ && key < 0)
        return std::nullopt;
    return key;
}

ExportDialog::ExportDialog(QWidget& mainWindow, const QString& bookCaption, int shown, int whole,
                           const std::vector<Choice>& choices)
    : choices_(choices)
{
    ui::setUpMainWindowDialog(this, QStringLiteral("Form_dc"), QStringLiteral("导出"), QSize(420, 200), mainWindow);
    // wholeBook() and choice() read the widgets, so these must outlive the closing of the dialog.
    setAttribute(Qt::WA_DeleteOnClose, false);
    RadioButton_dcxs = new QRadioButton(QStringLiteral("当前显示的记录（%1 条）").arg(shown), this);
    RadioButton_dcxs->setObjectName(QStringLiteral("RadioButton_dcxs"));
    RadioButton_dczb = new QRadioButton(QStringLiteral("整本“%1”（%2 条）").arg(bookCaption).arg(whole), this);
    RadioButton_dczb->setObjectName(QStringLiteral("RadioButton_dczb"));
    // The two buttons share a parent and so exclude each other; one is checked from the start, so
    // there is always an answer.
    RadioButton_dcxs->setChecked(true);
    ComboBox_dcgs = new QComboBox(this);
    ComboBox_dcgs->setObjectName(QStringLiteral("ComboBox_dcgs"));
    // Added in the order of `choices_`, so an index in the box is also the index of the choice.
    for (const Choice& choice : choices_)
        ComboBox_dcgs->addItem(choice.label);
    auto* buttons = new QDialogButtonBox(this);
    namedButton(buttons, QStringLiteral("Button_dc"), QStringLiteral("导出"), QDialogButtonBox::AcceptRole)
        ->setDefault(true);
    namedButton(buttons, QStringLiteral("Button_qx"), QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioButton_dcxs);
    layout->addWidget(RadioButton_dczb);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("格式"), ComboBox_dcgs);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
}

bool ExportDialog::wholeBook() const
{
    return RadioButton_dczb->isChecked();
}

const ExportDialog::Choice& ExportDialog::choice() const
{
    // An index of -1, which means no selection, becomes 0, so `choices_` must hold at least one
    // entry. The reference points into `choices_` and is valid no longer than that is.
    return choices_[std::size_t(std::max(0, ComboBox_dcgs->currentIndex()))];
}

} // namespace jnh::tools
