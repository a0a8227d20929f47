/*
 * Builds the dialogs that ask before an import or an export; neither reads nor writes a record or
 * a file. Each constructor fills its widgets from the values passed in, the caller runs exec(),
 * and the answers are then read from the widgets through group(), wholeBook() and choice(). The
 * dialog object therefore has to outlive its closing, which is why both constructors turn off
 * deletion on close.
 */
#include "tools/ExchangeDialogs.h"

#include "ui/Controls.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace jnh::tools {

namespace {

// The box creates and owns the button. The role decides whether a click raises the box's accepted
// or rejected signal, so the callers connect the box and not each button.
QPushButton* namedButton(QDialogButtonBox* box, const QString& name, const QString& caption,
                         QDialogButtonBox::ButtonRole role)
{
    QPushButton* button = box->addButton(caption, role);
    button->setObjectName(name);
    return button;
}

} // namespace

ImportDialog::ImportDialog(QWidget& mainWindow, const QString& bookCaption, const exchange::ImportPlan& plan,
                           const std::vector<exchange::BookGroup>& groups, int chosenGroup, bool folders)
    : folders_(folders)
{
    ui::setUpMainWindowDialog(this, QStringLiteral("Form_dr"), QStringLiteral("导入"), QSize(520, 360), mainWindow);
    setAttribute(Qt::WA_DeleteOnClose, false); // its caller reads the answers after it closes
    Label_drsm = new QLabel(this);
    Label_drsm->setObjectName(QStringLiteral("Label_drsm"));
    Label_drsm->setWordWrap(true);
    // The last number adds the unreadable entries that are only counted to those listed below: 3
    // counted and 2 listed show as 5.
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
    QStringList lines;
    for (const exchange::Unreadable& entry : plan.unreadable)
        lines << QStringLiteral("%1 第 %2 行：%3").arg(entry.file).arg(entry.line).arg(entry.why);
    Memo_drcw->setPlainText(lines.join(QLatin1Char('\n')));
    // A hidden widget takes no room in the layout, so with nothing unreadable the dialog shows
    // only the summary and the group.
    Memo_drcw->setVisible(!lines.isEmpty());

    ComboBox_drfz = new QComboBox(this);
    ComboBox_drfz->setObjectName(QStringLiteral("ComboBox_drfz"));
    // The key -1 marks this entry for group(). It goes in first, so it is row 0 whenever it is
    // offered.
    if (folders)
        ComboBox_drfz->addItem(QStringLiteral("按书签文件夹分组（没有的分组会新建）"), -1);
    // Each entry carries its group's key, so the answer does not depend on the row it stands in.
    for (const exchange::BookGroup& group : groups)
        ComboBox_drfz->addItem(group.name, group.key);
    // findData() gives -1 for a group not in the list, and max() turns that into the first row.
    // With folders offered, row 0 is the folders entry, whatever chosenGroup says.
    ComboBox_drfz->setCurrentIndex(folders ? 0 : std::max(0, ComboBox_drfz->findData(chosenGroup)));

    auto* buttons = new QDialogButtonBox(this);
    Button_dr = namedButton(buttons, QStringLiteral("Button_dr"), QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    Button_qx = namedButton(buttons, QStringLiteral("Button_qx"), QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // With nothing to add, the summary and the unreadable entries can still be read, but the
    // dialog can only be cancelled.
    Button_dr->setEnabled(!plan.toAdd.empty());
    Button_dr->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_drsm);
    layout->addWidget(Memo_drcw, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("导入到分组"), ComboBox_drfz);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
}

std::optional<int> ImportDialog::group() const
{
    const int key = ComboBox_drfz->currentData().toInt();
    // Both tests are needed: without the folders entry a negative key has no special meaning and
    // is returned as it is.
    if (folders_ && key < 0)
        return std::nullopt;
    return key;
}

// The counts serve only the captions. The choices are copied, as choice() hands out a reference
// into the dialog's own list.
ExportDialog::ExportDialog(QWidget& mainWindow, const QString& bookCaption, int shown, int whole,
                           const std::vector<Choice>& choices)
    : choices_(choices)
{
    ui::setUpMainWindowDialog(this, QStringLiteral("Form_dc"), QStringLiteral("导出"), QSize(420, 200), mainWindow);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Radio buttons with the same parent exclude each other, so checking one clears the other and
    // wholeBook() needs to ask only one of them.
    RadioButton_dcxs = new QRadioButton(QStringLiteral("当前显示的记录（%1 条）").arg(shown), this);
    RadioButton_dcxs->setObjectName(QStringLiteral("RadioButton_dcxs"));
    RadioButton_dczb = new QRadioButton(QStringLiteral("整本“%1”（%2 条）").arg(bookCaption).arg(whole), this);
    RadioButton_dczb->setObjectName(QStringLiteral("RadioButton_dczb"));
    RadioButton_dcxs->setChecked(true);
    ComboBox_dcgs = new QComboBox(this);
    ComboBox_dcgs->setObjectName(QStringLiteral("ComboBox_dcgs"));
    // Added in the order of choices_, so that the row chosen is the index choice() uses.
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
    // An empty combo box has the index -1, which max() raises to 0; the list must still hold at
    // least one choice. The reference is good only as long as the dialog lives.
    return choices_[std::size_t(std::max(0, ComboBox_dcgs->currentIndex()))];
}

} // namespace jnh::tools
