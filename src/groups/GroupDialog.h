#pragma once

#include "store/cursor/TableCursor.h"
#include "ui/Effects.h"

#include <QDialog>

class QPushButton;

namespace jnh::ui {
class DBGrid;
}

namespace jnh::groups {

inline const QString kNoFreeKeyMessage = QStringLiteral(
    "这本已有 256 个分组，分组编号 0 到 255 都已用完，不能再增加。请先删除不用的分组。");

// The group dialog: adds, deletes, renames and reorders the groups of one book, working directly
// on the group table through the given cursor (in the table's own order, no filter, no sort). The
// buttons save at once; a name typed into the grid waits for "保存" or a move to another row, and
// one still pending when the dialog closes is dropped.
class GroupDialog : public QDialog {
    Q_OBJECT

public:
    GroupDialog(ui::Effects& effects, store::TableCursor& groups, QWidget& mainWindow);

    void done(int result) override; // every way of closing: the pending name is dropped

private:
    template <class F> void handle(F&& work);
    void addGroup();
    void removeGroup();
    void moveGroupUp();
    void moveGroupDown();
    void DataSetPost();
    void updateSaveButton();

    ui::Effects& effects_;
    store::TableCursor& groups_;
    ui::DBGrid* DBGrid_fz;
    QPushButton* Button_bc;
};

} // namespace jnh::groups
