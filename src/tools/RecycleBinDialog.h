#pragma once

#include "books/Book.h"
#include "store/cursor/TableCursor.h"
#include "ui/Effects.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QPushButton;
class QLineEdit;
class QSpinBox;
class QTableView;

namespace jnh::tools {

// One book's recycle bin: its deleted records, newest first, searched as the book is; "还原" puts the
// chosen ones back into the book, "彻底删除" and "清空回收站" erase for good after a question. It
// also shows and sets how many days the bins keep what was deleted. Not modal.
class RecycleBinDialog : public QDialog {
    Q_OBJECT

public:
    RecycleBinDialog(books::Book& book, ui::Effects& effects, QWidget* parent);
    ~RecycleBinDialog() override;

    // The handlers of its buttons; each throws what the file refuses.
    void restoreChosen();
    void eraseChosen();
    void emptyBin();
    // The chosen entry's record as text, read-only.
    void showEntry(int row);

    // The entries as listed, newest first: their keys in the bin.
    std::vector<qint64> listedKeys() const;

private:
    void search();
    void reread();
    std::vector<qint64> chosenKeys() const;
    QString entryText(int viewRow) const;
    void readGroupNames();
    void showWhatWorks();

    books::Book& book_;
    ui::Effects& effects_;
    store::TableCursor entries_;
    QHash<int, QString> groupNames_;
    QComboBox* field_;
    QLineEdit* searchBox_;
    QTableView* list_;
    QSpinBox* keepingDays_;
    QPushButton* restore_;
    QPushButton* erase_;
    QPushButton* empty_;
};

} // namespace jnh::tools
