#pragma once

#include "exchange/Records.h"

#include <QString>

#include <vector>

namespace jnh::exchange {

// A note from a .md or .txt file: 标题 from its first "# " heading, else the file name without its
// extension; 内容 the rest (the blank line after the heading dropped, line ends "\n").
Entry readNote(const QString& text, const QString& fileName);

// A note as Markdown: "# 标题", a blank line, 内容.
QString writeNote(const Record& note);
// Every note in one Markdown text, one after another.
QString writeNotes(const std::vector<Record>& notes);
// A file name for each note, after its title made safe, unique with " (2)", " (3)" …; ".md" added.
std::vector<QString> noteFileNames(const std::vector<Record>& notes);

} // namespace jnh::exchange
