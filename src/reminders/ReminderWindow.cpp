/*
 * Builds the reminder window and the flat list model behind it. The two combo boxes are the only
 * store of the range and calendar: refresh() reads them, hands them to the caller's select
 * function and puts the result into the model, which the list view draws. User actions leave as
 * signals carrying plain values, so the window itself opens no record and saves no default. After
 * setChoices() the list still shows the old choice until refresh() is called.
 */
#include "reminders/ReminderWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractListModel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace jnh::reminders {

// The lines as a list view shows them: a whole year of a large book is a model's rows, not items.
class ReminderLines : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setReminders(std::vector<Reminder> reminders)
    {
        // The reset makes the view drop its current row and all old indexes, which is why
        // refresh() picks a row again afterwards.
        beginResetModel();
        reminders_ = std::move(reminders);
        endResetModel();
    }
    // Null for an invalid index and for the placeholder row: with no reminders, row 0 fails 0 < 0.
    // data(), flags() and the activation handler all tell the placeholder from a reminder by this.
    // The pointer holds only until the next setReminders().
    const Reminder* at(const QModelIndex& index) const
    {
        return index.isValid() && index.row() < int(reminders_.size()) ? &reminders_[std::size_t(index.row())]
                                                                       : nullptr;
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // An empty range says so on a line of its own, which leads nowhere.
        return parent.isValid() ? 0 : std::max(1, int(reminders_.size()));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const Reminder* reminder = at(index);
        return reminder ? reminder->text : QStringLiteral("这段时间里没有要提醒的事");
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Without flags the placeholder line can be neither selected nor activated.
        return at(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    std::vector<Reminder> reminders_;
};

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoDefault(false); // Enter in the list chooses its line, never a button
    return b;
}

} // namespace

ReminderWindow::ReminderWindow(QWidget& mainWindow, Select select) : QDialog(&mainWindow), select_(std::move(select))
{
    setObjectName(QStringLiteral("Form_tx"));
    setWindowTitle(QStringLiteral("提醒"));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    // Taken over at construction; showBy() compares it again, since the main window's flag may
    // change later.
    if (mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);

    ListBox_tx = new QListView(this);
    ListBox_tx->setObjectName(QStringLiteral("ListBox_tx"));
    ListBox_tx->setAccessibleName(QStringLiteral("生日提醒"));
    ListBox_tx->setModel(lines_ = new ReminderLines(this));
    ListBox_tx->setUniformItemSizes(true); // a whole year of a large book lays out at once
    ListBox_tx->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox_tx->setToolTip(QStringLiteral("双击或按回车，到这条记录"));
    ComboBox_txfw = new QComboBox(this);
    ComboBox_txfw->setObjectName(QStringLiteral("ComboBox_txfw"));
    ComboBox_txfw->setAccessibleName(QStringLiteral("提醒范围"));
    ComboBox_txfw->addItem(QStringLiteral("7天内"), 7);
    ComboBox_txfw->addItem(QStringLiteral("30天内"), 30);
    ComboBox_txfw->addItem(QStringLiteral("一年内"), 365);
    ComboBox_txfs = new QComboBox(this);
    ComboBox_txfs->setObjectName(QStringLiteral("ComboBox_txfs"));
    ComboBox_txfs->setAccessibleName(QStringLiteral("生日的算法"));
    // The enum travels as an int, so that findData() in setChoices() can match it and mode() can
    // cast it back.
    ComboBox_txfs->addItem(QStringLiteral("公历和农历生日"), int(CalendarMode::Both));
    ComboBox_txfs->addItem(QStringLiteral("只按公历生日"), int(CalendarMode::Solar));
    ComboBox_txfs->addItem(QStringLiteral("只按农历生日"), int(CalendarMode::Lunar));
    Button_txmr = button(this, "Button_txmr", QStringLiteral("设为默认"),
                         QStringLiteral("以后按这个范围和生日的算法提醒"));
    Button_txbztx = button(this, "Button_txbztx", QStringLiteral("今天不再提醒"));
    Button_txgb = button(this, "Button_txgb", QStringLiteral("关闭"));

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("范围"), this));
    choices->addWidget(ComboBox_txfw);
    choices->addWidget(ComboBox_txfs);
    choices->addWidget(Button_txmr);
    choices->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button_txbztx);
    buttons->addWidget(Button_txgb);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(ListBox_tx);
    layout->addLayout(buttons);
    resize(520, 300);

    // Kind and key are passed by value, so a slot that refreshes the list, replacing the
    // reminders, does not disturb them.
    connect(ListBox_tx, &QListView::activated, this, [this](const QModelIndex& index) {
        if (const Reminder* reminder = lines_->at(index))
            Q_EMIT reminderChosen(reminder->kind, reminder->key);
    });
    // activated comes only from the user's choice, not from setCurrentIndex(), so setChoices()
    // does not start a selection by itself.
    for (QComboBox* combo : {ComboBox_txfw, ComboBox_txfs})
        connect(combo, &QComboBox::activated, this, [this] { refresh(); });
    connect(Button_txmr, &QPushButton::clicked, this, [this] { Q_EMIT defaultsChosen(daysAhead(), mode()); });
    connect(Button_txbztx, &QPushButton::clicked, this, [this] {
        close();
        Q_EMIT quietForToday();
    });
    connect(Button_txgb, &QPushButton::clicked, this, &QDialog::close);
}

void ReminderWindow::setChoices(int daysAhead, CalendarMode mode)
{
    // findData() gives -1 for a count not offered. With 14, say, an item is appended after the
    // three at 0 to 2 and becomes index 3; a later call with 14 finds it there, so no duplicate
    // arises.
    int range = ComboBox_txfw->findData(daysAhead);
    if (range < 0) {
        ComboBox_txfw->addItem(QStringLiteral("%1天内").arg(daysAhead), daysAhead);
        range = ComboBox_txfw->count() - 1;
    }
    ComboBox_txfw->setCurrentIndex(range);
    // A mode that matches no item gives -1, raised to 0: both calendars.
    ComboBox_txfs->setCurrentIndex(std::max(0, ComboBox_txfs->findData(int(mode))));
}

int ReminderWindow::daysAhead() const
{
    return ComboBox_txfw->currentData().toInt();
}

CalendarMode ReminderWindow::mode() const
{
    return CalendarMode(ComboBox_txfs->currentData().toInt());
}

int ReminderWindow::refresh()
{
    std::vector<Reminder> reminders = select_(daysAhead(), mode());
    // Counted before the move below, which leaves the vector's contents unspecified.
    const int count = int(reminders.size());
    auto* lines = lines_;
    lines->setReminders(std::move(reminders));
    // Makes the nearest reminder current, so Enter works at once; an empty list has only the
    // placeholder, which is left alone.
    if (count > 0)
        ListBox_tx->setCurrentIndex(lines->index(0));
    return count;
}

void ReminderWindow::showBy(const QWidget& mainWindow, bool takeFocus)
{
    const bool onTop = mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // Changing a window flag hides a visible window, so this comes before the visibility test and
    // show() below, and only when the flag differs. A window hidden this way is placed in the
    // corner again.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // A window already on screen stays where the user moved it.
    if (!isVisible()) {
        const QRect main = mainWindow.frameGeometry();
        const QSize outer = frameGeometry().size();
        // With the main window's right edge at 1919 and an outer width of 520, the left edge is
        // 1919 - 520 - 16 = 1383.
        move(main.right() - outer.width() - 16, main.bottom() - outer.height() - 16);
    }
    // Set before show(), which reads it when the window appears.
    setAttribute(Qt::WA_ShowWithoutActivating, !takeFocus);
    show();
    raise();
    if (takeFocus) {
        activateWindow();
        ListBox_tx->setFocus();
    }
}

} // namespace jnh::reminders
