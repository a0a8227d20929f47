#include "groups/GroupDialog.h"

#include "groups/GroupKeys.h"
#include "store/engine/Schema.h"
#include "ui/Controls.h"
#include "ui/DBGrid.h"
#include "ui/Guarded.h"

#include <QHeaderView>
#include <QPushButton>

namespace jnh::groups {

namespace {

constexpr QSize kClientSize(205, 323);
constexpr int kGridWidth = 126;
constexpr int kNameColumnWidth = 78;

} // namespace

GroupDialog::GroupDialog(ui::Effects& effects, store::TableCursor& groups, QWidget& mainWindow)
    : QDialog(&mainWindow), effects_(effects), groups_(groups)
{
    ui::setUpMainWindowDialog(this, QStringLiteral("Form_fz"), QStringLiteral("分组"), kClientSize, mainWindow);

    DBGrid_fz = new ui::DBGrid(groups_, {store::kGroupColumn}, effects_, this);
    DBGrid_fz->setObjectName(QStringLiteral("DBGrid_fz"));
    DBGrid_fz->setAccessibleName(QStringLiteral("分组列表"));
    // Keys are given by "增加" alone, and "全部" is removed only through "删除" after a rename.
    DBGrid_fz->setRowKeysEnabled(false);
    DBGrid_fz->setGeometry(0, 0, kGridWidth, kClientSize.height());
    DBGrid_fz->horizontalHeader()->resizeSection(0, kNameColumnWidth);

    struct Button {
        const char* name;
        const char16_t* caption;
        void (GroupDialog::*click)();
    };
    const Button buttons[] = {
        {"Button_zj", u"增加", &GroupDialog::addGroup},    {"Button_shch", u"删除", &GroupDialog::removeGroup},
        {"Button_sy", u"上移", &GroupDialog::moveGroupUp}, {"Button_xy", u"下移", &GroupDialog::moveGroupDown},
        {"Button_bc", u"保存", &GroupDialog::DataSetPost}, {"Button_fh", u"返回", nullptr},
    };
    QWidget* previous = DBGrid_fz;
    int top = 16;
    for (const Button& b : buttons) {
        QPushButton* button = ui::makeButton(this, QString::fromLatin1(b.name), QString::fromUtf16(b.caption),
                                             QRect(kGridWidth + 8, top, 66, 25));
        button->setAutoDefault(false);
        if (b.click)
            connect(button, &QPushButton::clicked, this,
                    [this, click = b.click] { handle([this, click] { (this->*click)(); }); });
        else
            connect(button, &QPushButton::clicked, this, &QDialog::close);
        setTabOrder(previous, button);
        previous = button;
        top += 50;
        if (QByteArray(b.name) == "Button_bc")
            Button_bc = button;
    }
    for (auto signal :
         {&store::TableCursor::stateChanged, &store::TableCursor::currentChanged, &store::TableCursor::reset})
        connect(&groups_, signal, this, &GroupDialog::updateSaveButton);
    updateSaveButton();
    DBGrid_fz->setFocus();
}

template <class F> void GroupDialog::handle(F&& work)
{
    ui::guarded(effects_, this, std::forward<F>(work));
    updateSaveButton();
}

void GroupDialog::updateSaveButton()
{
    Button_bc->setEnabled(groups_.isActive() && groups_.isEditing());
}

void GroupDialog::addGroup()
{
    groups_.endEdit(); // a name typed into the grid is saved by the move to the new row
    std::vector<int> keys;
    const int keyColumn = groups_.columnIndex(store::kGroupKeyColumn);
    for (int row = 0; row < groups_.rowCount(); ++row)
        keys.push_back(groups_.rowValue(row, keyColumn).toInt());
    // Taken from all rows of the table, so a key freed by a deletion is given again.
    const std::optional<int> key = smallestFreeKey(keys);
    if (!key) {
        // A key given twice would merge two groups' records.
        effects_.showInformation(this, kNoFreeKeyMessage);
        return;
    }
    groups_.append();
    groups_.setValue(store::kGroupColumn, QStringLiteral("分组"));
    groups_.setValue(store::kGroupKeyColumn, *key);
    groups_.post();
}

void GroupDialog::removeGroup()
{
    // The row is recognised by its name, not its key.
    if (groups_.recordCount() > 0 && groups_.text(store::kGroupColumn) != store::kAllGroups)
        groups_.del();
}

void GroupDialog::moveGroupUp()
{
    // Pending typing is ended before the rows are exchanged. recNo counts from 1, so record 1 has
    // no row above it.
    groups_.endEdit();
    if (groups_.recNo() > 1)
        groups_.exchangeWith(groups_.currentRow() - 1);
}

void GroupDialog::moveGroupDown()
{
    groups_.endEdit();
    // With 5 records, record 4 can still move down and record 5 stays; a recNo below 1 moves
    // nothing.
    if (groups_.recNo() >= 1 && groups_.recNo() < groups_.recordCount())
        groups_.exchangeWith(groups_.currentRow() + 1);
}

void GroupDialog::DataSetPost()
{
    if (groups_.isEditing())
        groups_.post();
}

void GroupDialog::done(int result)
{
    // Only "保存" or a move to another row saves a typed name.
    if (groups_.isActive())
        groups_.cancel();
    QDialog::done(result);
}

} // namespace jnh::groups
