#pragma once

#include "books/Book.h"

#include <QObject>

class QPlainTextEdit;

namespace jnh::tools {

// The first line of a text box's text as the box shows it: with word wrap, its first displayed line.
QString firstShownLine(const QPlainTextEdit& box);

// The knowledge book's pop-up menu on its 标题 column: titles made from the notes' first lines, a
// note written as a text file named after its title, a note's content copied to the clipboard.
class KnowledgeTools : public QObject {
    Q_OBJECT

public:
    KnowledgeTools(books::Book& book, ui::Effects& effects);

    void fillEmptyTitles(); // 生成标题
    void writeTextFile();   // 生成txt文件
    void copyContent();     // 复制到剪切板

private:
    books::Book& book_;
    ui::Effects& effects_;
    QPlainTextEdit* content_;
};

} // namespace jnh::tools
