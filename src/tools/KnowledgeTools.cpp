/*
 * Adds three commands to the menu on the first column of the knowledge book's grid. They work on
 * the grid's cursor and on the page's content box, which follows the current note, so a command
 * that needs a note's text has to make that note current first. Failures in writing a file are
 * thrown as DbError out of the handlers, which are connected through connectGuarded.
 */
#include "tools/KnowledgeTools.h"

#include "store/engine/DbError.h"
#include "exchange/FileNames.h"
#include "tools/GridMenu.h"
#include "ui/Guarded.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextLayout>

namespace jnh::tools {

QString firstShownLine(const QPlainTextEdit& box)
{
    const QTextBlock block = box.document()->firstBlock();
    if (box.lineWrapMode() == QPlainTextEdit::NoWrap)
        return block.text();
    box.document()->documentLayout()->blockBoundingRect(block); // lays the block out at the box's width
    const QTextLayout* layout = block.layout();
    // Without a laid-out line there is nothing to cut at, so the whole first paragraph is
    // returned.
    if (!layout || layout->lineCount() == 0)
        return block.text();
    const QTextLine line = layout->lineAt(0);
    return block.text().mid(line.textStart(), line.textLength());
}

KnowledgeTools::KnowledgeTools(books::Book& book, ui::Effects& effects)
    : QObject(&book), book_(book), effects_(effects), content_(book.page().textField(QStringLiteral("DBMemo_khbd_nr")))
{
    QMenu* menu = attachColumnMenu(book_.page().grid, 0, QStringLiteral("PopupMenu_khbdshchbt"));
    // One handler shape serves the three items: the member pointer is copied into the inner
    // lambda, since this helper's arguments are gone by the time an item is clicked.
    const auto item = [&](const char* name, const char16_t* caption, void (KnowledgeTools::*handler)()) {
        QAction* action = addMenuItem(menu, QString::fromLatin1(name), QString::fromUtf16(caption));
        ui::connectGuarded(action, &QAction::triggered, this, effects_, &book_.page(),
                           [this, handler] { (this->*handler)(); });
    };
    item("khbdshchbt", u"生成标题", &KnowledgeTools::fillEmptyTitles);
    item("shchtxt", u"生成txt文件", &KnowledgeTools::writeTextFile);
    item("khbd_fzhdjqb", u"复制到剪切板", &KnowledgeTools::copyContent);
}

void KnowledgeTools::fillEmptyTitles()
{
    store::TableCursor& notes = book_.page().grid->cursor();
    const QString title = QStringLiteral("标题");
    // recNo() counts from 1 and moveBy() takes a distance from the first record, so record 5 is
    // kept as 4. It is read before the loop moves the cursor.
    const int back = notes.recNo() - 1;
    notes.endEdit();
    const int titleColumn = notes.columnIndex(title);
    const books::RecordHistory::Step step(book_.history(), QStringLiteral("生成标题（%1 条）"));
    // By record number: a save under a search re-reads the view and keeps the number. Only the notes
    // to fill are visited; the content box then shows each of them.
    for (int n = 0; n < notes.recordCount(); ++n) {
        // rowValue() reads row n without moving the cursor, so notes that already have a title are
        // passed over without being shown or saved.
        if (!notes.rowValue(n, titleColumn).toString().isEmpty())
            continue;
        // The move has to come before the title is taken, because firstShownLine() reads the box
        // and not the table.
        notes.first();
        notes.moveBy(n);
        notes.edit();
        notes.setValue(title, firstShownLine(*content_)); // the box shows the current note
        notes.post();
    }
    notes.first();
    notes.moveBy(back);
}

void KnowledgeTools::writeTextFile()
{
    store::TableCursor& notes = book_.page().grid->cursor();
    const QString path = QDir::current().absoluteFilePath(notes.text(QStringLiteral("标题")) + QStringLiteral(".txt"));
    const auto refuse = [&path](const QString& reason) {
        return store::DbError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
    };
    // Checked before any file is opened: a title such as "a/b" would otherwise make the path point
    // into a folder "a".
    if (!exchange::isPlainFileName(notes.text(QStringLiteral("标题")) + QStringLiteral(".txt")))
        throw refuse(QStringLiteral("文件名不能含有 \\ / : * ? \" < > | 这些字符。"));
    QSaveFile file(path);
    const QByteArray bytes = exchange::textFileBytes(content_->toPlainText());
    if (!file.open(QIODevice::WriteOnly))
        throw refuse(file.errorString());
    // The file appears under its name only with commit(), so a failed write leaves an older file
    // of that name untouched.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw refuse(file.errorString());
    effects_.showTip(book_.page().grid, QStringLiteral("已保存为 %1").arg(QDir::toNativeSeparators(path)));
}

void KnowledgeTools::copyContent()
{
    content_->selectAll();
    content_->copy();
    // Putting the cursor at the start also removes the selection that copying needed.
    QTextCursor start = content_->textCursor();
    start.movePosition(QTextCursor::Start);
    content_->setTextCursor(start);
    content_->setFocus();
}

} // namespace jnh::tools
