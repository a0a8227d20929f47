/*
 * Builds the backup window in code and drives making and restoring copies of the data file through
 * the session. The constructor ends with a fill, and each backup or restore attempt fills again,
 * so the table and the remembered copies are replaced together. A table row is used directly as an
 * index into those copies, so the two must keep the same order. Both actions run guarded: an
 * exception from saving, copying or restoring ends the handler and appears in the error box.
 */
#include "window/BackupDialog.h"

#include "ui/SizeText.h"

#include "access/AccessDialogs.h"

#include "store/engine/Database.h"
#include "ui/Controls.h"
#include "ui/Guarded.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

namespace jnh::app {

namespace {

constexpr QSize kClientSize(560, 320);
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

BackupDialog::BackupDialog(ui::Effects& effects, DataFileSession& session, std::function<void()> saveFirst,
                           QWidget& window)
    : QDialog(&window), effects_(effects), session_(session), saveFirst_(std::move(saveFirst))
{
    ui::setUpMainWindowDialog(this, QStringLiteral("Form_bf"), QStringLiteral("备份与恢复"), kClientSize, window);

    ListView_bf = new QTableWidget(0, 6, this);
    ListView_bf->setObjectName(QStringLiteral("ListView_bf"));
    ListView_bf->setAccessibleName(QStringLiteral("备份列表"));
    ListView_bf->setGeometry(8, 8, kClientSize.width() - 16, 240);
    ListView_bf->setHorizontalHeaderLabels({QStringLiteral("备份时间"), QStringLiteral("大小"),
                                            QStringLiteral("备忘录"), QStringLiteral("通讯录"),
                                            QStringLiteral("葵花宝典"), QStringLiteral("网站收藏")});
    // The columns take 150 + 5 × 75 = 525 of the table's 544 pixels, which leaves 19 for the frame
    // and a vertical scroll bar.
    ListView_bf->verticalHeader()->hide();
    ListView_bf->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView_bf->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_bf->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView_bf->horizontalHeader()->resizeSection(0, 150);
    for (int column = 1; column < 6; ++column)
        ListView_bf->horizontalHeader()->resizeSection(column, 75);

    Label_bfwz = ui::makeLabel(this, QStringLiteral("Label_bfwz"), QString());
    Label_bfwz->setGeometry(8, 254, kClientSize.width() - 16, 20);

    auto* Button_ljbf = ui::makeButton(this, QStringLiteral("Button_ljbf"), QStringLiteral("立即备份"),
                                       QRect(8, 284, 90, 25));
    Button_hf = ui::makeButton(this, QStringLiteral("Button_hf"), QStringLiteral("恢复"), QRect(106, 284, 90, 25));
    auto* Button_gb = ui::makeButton(this, QStringLiteral("Button_gb"), QStringLiteral("关闭"),
                                     QRect(kClientSize.width() - 98, 284, 90, 25));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then start
    // a backup or a restore from the list.
    for (QPushButton* button : {Button_ljbf, Button_hf, Button_gb})
        button->setAutoDefault(false);
    ui::connectGuarded(Button_ljbf, &QPushButton::clicked, this, effects_, [this] { backUpNow(); });
    ui::connectGuarded(Button_hf, &QPushButton::clicked, this, effects_, [this] { restoreChosen(); });
    connect(Button_gb, &QPushButton::clicked, this, &QDialog::close);
    connect(ListView_bf, &QTableWidget::itemSelectionChanged, this,
            [this] { Button_hf->setEnabled(!ListView_bf->selectedItems().isEmpty()); });
    fill();
}

// Reads the session's list afresh and rebuilds the rows from it. The chosen row is lost, so a
// caller that wants one selected does that afterwards.
void BackupDialog::fill()
{
    const QString folder = session_.backupFolder();
    const QList<DataFileSession::CopyListing> listed = session_.copies();
    copies_.clear();
    for (const DataFileSession::CopyListing& listing : listed)
        copies_.push_back(listing.copy);
    Label_bfwz->setText(QStringLiteral("备份文件夹：") + QDir::toNativeSeparators(folder));
    Label_bfwz->setToolTip(Label_bfwz->text());
    ListView_bf->setRowCount(int(copies_.size()));
    for (int row = 0; row < copies_.size(); ++row) {
        const DataFileSession::CopyListing& listing = listed[row];
        QStringList cells{listing.copy.taken.toString(kTimeFormat), ui::sizeText(listing.copy.bytes)};
        if (listing.counts) {
            // The counts fill columns 2 to 5 in the order they come, so that order has to match
            // the headings.
            for (const store::backups::BookCount& count : *listing.counts)
                cells << QString::number(count.records);
        } else {
            // Only three cells exist for such a copy; value() gives an empty string for columns 3
            // to 5, which stay blank.
            cells << QStringLiteral("无法读取");
        }
        for (int column = 0; column < ListView_bf->columnCount(); ++column)
            ListView_bf->setItem(row, column, new QTableWidgetItem(cells.value(column)));
    }
    ListView_bf->clearSelection();
    // Set by hand because clearing an already empty selection emits no signal, as on the first
    // fill.
    Button_hf->setEnabled(false);
}

void BackupDialog::backUpNow()
{
    // Pending edits go in first; if saving them throws, no copy is made.
    saveFirst_();
    session_.backUpNow();
    fill();
    // The newest copy is listed first, so this marks the one just made, and the selection signal
    // enables the restore button again.
    ListView_bf->selectRow(0);
}

void BackupDialog::restoreChosen()
{
    const QList<QTableWidgetSelectionRange> chosen = ListView_bf->selectedRanges();
    if (chosen.isEmpty())
        return;
    // Taken by value: fill() below rebuilds copies_, and the closing message still needs this
    // copy's time.
    const store::backups::Copy copy = copies_[chosen.front().topRow()];
    // A copy keeps the key in force when it was made: one made under another password asks for it.
    QString password;
    DataFileSession::CopyKey copyKey = session_.copyKey(copy.path);
    if (copyKey == DataFileSession::CopyKey::None) {
        const std::optional<QString> typed = effects_.askPassword(
            this, QStringLiteral("该备份使用旧密码加密，请输入当时的密码"));
        if (!typed)
            return;
        password = *typed;
        copyKey = session_.copyKey(copy.path, password);
        // A second miss ends the attempt with nothing changed; the user presses the button again
        // to retry.
        if (copyKey == DataFileSession::CopyKey::None) {
            effects_.showInformation(this, access::texts::kWrongPassword);
            return;
        }
    }
    QString question = QStringLiteral("用 %1 的备份替换现在的数据文件吗？\n现在的数据文件会先另存为一份备份。")
                           .arg(copy.taken.toString(kTimeFormat));
    // A copy that opens with the data file's own key changes nothing about the password, so the
    // question gets no extra line.
    if (copyKey != DataFileSession::CopyKey::FileKey)
        question += copyKey == DataFileSession::CopyKey::ProgramKey
            ? QStringLiteral("\n这份备份不是用密码加密的：恢复以后，数据文件不再由密码加密。")
            : QStringLiteral("\n恢复以后，数据文件的密码是这份备份当时的密码。");
    if (!effects_.confirm(this, question))
        return;
    try {
        // Checked before the pending edits are saved, so a data file that can't be written stops
        // the restore at its first step.
        store::requireWritable(*session_.data().database());
        saveFirst_(); // a refused save stops here, with nothing else changed
        session_.restore(copy, password);
    } catch (...) {
        // The failed attempt may already have altered the set of copies, so the list is read again
        // before the error travels on to the guard.
        fill();
        throw;
    }
    fill();
    effects_.showInformation(this, QStringLiteral("已恢复 %1 的备份。").arg(copy.taken.toString(kTimeFormat)));
}

} // namespace jnh::app
