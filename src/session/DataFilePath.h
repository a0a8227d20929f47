#pragma once

#include <QString>

namespace jnh::app {

// The data file's place beside the executable, carrying its name: on a name ending in ".exe" the last
// three characters become "dat" (notes.exe -> notes.dat), elsewhere ".dat" is appended (jinnanghe ->
// jinnanghe.dat). The whole folder can be carried elsewhere with the program.
QString portableDataFilePath(const QString& executablePath);

// What the choice of the data file's place looks at.
struct DataFolderFacts {
    bool portableFileExists = false; // a data file already sits beside the executable
    bool executableFolderWritable = false;
    QString dataHome;                  // $XDG_DATA_HOME, or ~/.local/share
    bool executableFolderOwned = true; // the user running the program owns the folder
    bool systemPrefix = false;         // the folder is under /usr or /opt
};

// An installed program, whoever runs it (root too, who may write anywhere): the executable's folder
// is under /usr or /opt.
bool isSystemPrefix(const QString& folder);

// Beside the executable when a data file is already there (used in place, even read-only) or when
// that folder can be written and is the user's own (the portable use); otherwise, and always for a
// program in a system prefix, in the program's folder of the user's data home:
// <data home>/jinnanghe/<the same file name>.
QString dataFilePathFor(const QString& executablePath, const DataFolderFacts& facts);

// The same, from the file system and the environment as they are.
QString dataFilePath(const QString& executablePath);

// Makes the data file's folder when it is missing, owner-only (the program's folder in the user's
// data home at the first start). Throws with the folder's name when it cannot be made.
void makeDataFolder(const QString& dataFilePath);

// The temporary copy made while compacting, beside the data file: "da_" in place of "dat".
QString compactCopyPath(const QString& dataFilePath);

} // namespace jnh::app
