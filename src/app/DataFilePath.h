#pragma once

#include <QString>

namespace jnh::app {

// The data file's place beside the executable, carrying its name: on a name ending in ".exe" the last
// three characters become "dat" (notes.exe -> notes.dat), elsewhere ".dat" is appended (jinnanghe ->
// jinnanghe.dat). The whole folder can be carried elsewhere with the program.
QString portableDataFilePath(const QString& executablePath);

// What the choice of the data file's place looks at.
struct DataFolderFacts {
    bool portableFileExists = false;       // a data file already sits beside the executable
    bool executableFolderWritable = false;
    QString dataHome;                      // $XDG_DATA_HOME, or ~/.local/share
};

// Beside the executable when a data file is already there (used in place, even read-only) or when
// that folder can be written (the portable use); otherwise, as for an installed program, in the
// program's folder of the user's data home: <data home>/jinnanghe/<the same file name>.
QString dataFilePathFor(const QString& executablePath, const DataFolderFacts& facts);

// The same, from the file system and the environment as they are.
QString dataFilePath(const QString& executablePath);

// The temporary copy made while compacting, beside the data file: "da_" in place of "dat".
QString compactCopyPath(const QString& dataFilePath);

} // namespace jnh::app
