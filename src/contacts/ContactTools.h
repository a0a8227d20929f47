#pragma once

#include "books/BookPage.h"
#include "store/cursor/TableCursor.h"
#include "ui/Effects.h"

#include <QObject>

class QPlainTextEdit;

namespace jnh::contacts {

// The contact book's tools on its three sub-tabs: the analysis memo laid over the 其它 memo, the
// labels that build the common-information text, the birthday analysis and the two cards, and the
// links that open home pages, the 空间 address and mail.
class ContactTools : public QObject {
    Q_OBJECT

public:
    ContactTools(books::BookPage& page, store::TableCursor& records, ui::Effects& effects);

    QPlainTextEdit* analysisMemo() const { return Memo_gr_shr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class F>
    void onClick(const char* label, const QString& hint, bool hand, std::optional<QColor> hover, F&& work);
    QString value(const QString& column) const;
    void showAnalysis(const QString& text);
    // The card into the analysis memo and onto the clipboard, said beside the label clicked.
    void copyCard(const QString& card, const QString& clickedLabel);
    void analyseBirthday();
    void showBiorhythmChart();

    books::BookPage& page_;
    store::TableCursor& records_;
    ui::Effects& effects_;
    QPlainTextEdit* Memo_gr_shr;
    QWidget* memoViewport_ = nullptr; // compared only: it may be half destroyed when its events come
    QWidget* otherMemo_;              // DBMemo_gr_qt, which the analysis memo lies over
};

} // namespace jnh::contacts
