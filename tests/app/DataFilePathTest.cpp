/*
 * Checks where the program looks for its data file, using path strings alone. The first test fixes
 * how the data file's and the compact copy's names follow from the executable's, the second how
 * the folder is chosen between the program's own and the user's.
 */
#include "app/DataFilePath.h"

#include <gtest/gtest.h>

using namespace jnh::app;

TEST(DataFilePathTest, ThePortablePlaceIsBesideTheExecutable)
{
    // An .exe ending in either letter case is replaced, while any other name is kept whole and
    // extended: notes.ex gives notes.ex.dat, not notes.dat.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {QStringLiteral("/opt/tools/notes.exe"), QStringLiteral("/opt/tools/notes.dat"), QStringLiteral("/opt/tools/notes.da_")},
        {QStringLiteral("D:/Tools/NOTES.EXE"), QStringLiteral("D:/Tools/NOTES.dat"), QStringLiteral("D:/Tools/NOTES.da_")},
        {QStringLiteral("/usr/local/bin/jinnanghe"), QStringLiteral("/usr/local/bin/jinnanghe.dat"),
         QStringLiteral("/usr/local/bin/jinnanghe.da_")},
        {QStringLiteral("/home/u/notes.ex"), QStringLiteral("/home/u/notes.ex.dat"), QStringLiteral("/home/u/notes.ex.da_")},
        {QStringLiteral("/home/用户/锦囊盒.exe"), QStringLiteral("/home/用户/锦囊盒.dat"), QStringLiteral("/home/用户/锦囊盒.da_")},
    };
    for (const auto& [executable, data, copy] : cases) {
        EXPECT_EQ(portableDataFilePath(executable), data) << executable.toStdString();
        // Starts from the expected data path, so a wrong result above doesn't cause a second
        // failure here.
        EXPECT_EQ(compactCopyPath(data), copy) << executable.toStdString();
    }
}

TEST(DataFilePathTest, AnInstalledProgramKeepsItsDataInTheUsersDataFolder)
{
    struct Case {
        bool fileBeside;
        bool folderWritable;
        const char* expected;
    };
    // All four combinations. The user's folder is taken in just one: no file beside the program
    // and no right to create one there.
    const std::vector<Case> cases = {
        {false, true, "/stick/tools/jinnanghe.dat"},                  // portable: the folder can be written
        {true, true, "/stick/tools/jinnanghe.dat"},
        {false, false, "/home/u/.local/share/jinnanghe/jinnanghe.dat"}, // installed
        {true, false, "/stick/tools/jinnanghe.dat"},                  // a file beside a read-only program: used in place
    };
    for (const Case& c : cases) {
        // What is known of the disk goes in as values, so the installed case needs no read-only
        // folder on the test machine.
        const DataFolderFacts facts{c.fileBeside, c.folderWritable, QStringLiteral("/home/u/.local/share")};
        EXPECT_EQ(dataFilePathFor(QStringLiteral("/stick/tools/jinnanghe"), facts), QString::fromLatin1(c.expected))
            << c.fileBeside << c.folderWritable;
    }
}
