#pragma once

#include "books/BookCursors.h"
#include "ui/DBControls.h"
#include "ui/DBGrid.h"
#include "ui/LinkLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>

#include <map>
#include <vector>

namespace jnh::books {

// The day-count label's hint while it works.
inline const QString kDayCountHint = QStringLiteral("用模板生成");

// The controls of one book's tab, built from its BookSpec and named as documented, and their places.
class BookPage : public QWidget {
    Q_OBJECT

public:
    BookPage(const BookSpec& spec, BookCursors& cursors, store::TableCursor& settings, ui::Effects& effects,
             QWidget* parent = nullptr);

    // Places every control for the main window's client size.
    void layoutFor(int clientWidth, int clientHeight);

    QWidget* field(const QString& objectName) const;
    // A text field or a field's label by its object name, typed; a name the book does not have is a
    // fault of the program and stops it with that name.
    ui::DBMemo* textField(const QString& objectName) const;
    QLabel* label(const QString& objectName) const;
    // The multi-line text fields, which follow the word-wrap option and the chosen text font: the
    // book's own, and those a tool lays over them.
    QList<QPlainTextEdit*> largeTextFields() const;
    void addLargeTextField(QPlainTextEdit* field) { extraLargeFields_ << field; }
    // The spin's day count as its text reads; a text that is no whole number counts as 0.
    int dayCount() const;

    const BookSpec& spec;
    QLabel* groupLabel;
    ui::DBLookupComboBox* groupCombo;
    QPushButton* addButton;
    QPushButton* deleteButton;
    QPushButton* saveButton;
    QLabel* dayCountLabel = nullptr; // the memo book only: "天数"
    QSpinBox* dayCountSpin = nullptr;
    ui::LinkLabel* dayCountLink = nullptr;
    QLabel* recordGroupLabel;
    ui::DBLookupComboBox* recordGroupCombo;
    QLabel* searchLabel;
    ui::DBComboBox* searchFieldCombo;
    QLabel* containsLabel;
    ui::DBEdit* searchBox;
    ui::DBGrid* grid;
    QTabWidget* contactPages = nullptr; // the contact book only

private:
    QWidget* makeField(const FieldSpec& field, BookCursors& cursors, ui::Effects& effects, QWidget* parent);
    void layoutContactPages();
    // The grid's fixed column widths, each widened to the widest value the book gives for it.
    std::vector<int> fittedColumnWidths() const;

    std::map<QString, QWidget*> fields_;
    std::map<QString, QLabel*> labels_;
    QList<QPlainTextEdit*> extraLargeFields_;
};

} // namespace jnh::books
