#pragma once

#include "exchange/BookExchange.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

namespace jnh::tools {

// "导入": what an import will do before it does it: how many records are added (the first ones listed
// by the book's grid columns, with the group each goes into), which are already in the book and are
// skipped, which entries could not be read and why, and the group they go into ("导入" writes).
class ImportDialog : public QDialog {
    Q_OBJECT

public:
    // `folders`: the bookmarks' folders may become groups, offered first. `columns`: the book's grid
    // columns, which name a record.
    ImportDialog(QWidget& mainWindow, const QString& bookCaption, const QStringList& columns,
                 const exchange::ImportPlan& plan, const std::vector<exchange::BookGroup>& groups, int chosenGroup,
                 bool folders);

    // The group chosen; nothing for the folders as groups.
    std::optional<int> group() const;

    static constexpr int kListed = 200; // the records to add shown in the list

private:
    void showGroups();

    const exchange::ImportPlan& plan_;
    std::vector<exchange::BookGroup> groups_;
    int chosenGroup_;
    QLabel* Label_drsm;
    QTabWidget* TabWidget_dr;
    QTableWidget* TableWidget_drzj;
    QTableWidget* TableWidget_drtg;
    QPlainTextEdit* Memo_drcw;
    QComboBox* ComboBox_drfz;
    QPushButton* Button_dr;
    QPushButton* Button_qx;
    bool folders_;
};

// "导出": the records shown or the whole book, and the format.
class ExportDialog : public QDialog {
    Q_OBJECT

public:
    struct Choice {
        exchange::Format format;
        bool toFolder; // the notes' one file per note
        QString label;
        QString extension; // without the dot; empty for a folder
    };
    ExportDialog(QWidget& mainWindow, const QString& bookCaption, int shown, int whole,
                 const std::vector<Choice>& choices);

    bool wholeBook() const;
    const Choice& choice() const;

private:
    QRadioButton* RadioButton_dcxs;
    QRadioButton* RadioButton_dczb;
    QComboBox* ComboBox_dcgs;
    std::vector<Choice> choices_;
};

} // namespace jnh::tools
