/*
 * Checks, on plain strings, where the data file is placed and how its compaction copy is named.
 * One test derives the paths beside an executable, one chooses between that place and the user's
 * data folder, and one tells system folders from others. What would be known from the disk is
 * handed in as values, so none of the folders named has to exist.
 */
#include "session/DataFilePath.h"

#include <gtest/gtest.h>

using namespace jnh::app;

TEST(DataFilePathTest, ThePortablePlaceIsBesideTheExecutable)
{
    // Only a closing .exe, in small or capital letters, gives way to .dat: notes.ex keeps its
    // ending and becomes notes.ex.dat.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {QStringLiteral("/opt/tools/notes.exe"), QStringLiteral("/opt/tools/notes.dat"),
         QStringLiteral("/opt/tools/notes.da_")},
        {QStringLiteral("D:/Tools/NOTES.EXE"), QStringLiteral("D:/Tools/NOTES.dat"),
         QStringLiteral("D:/Tools/NOTES.da_")},
        {QStringLiteral("/usr/local/bin/jinnanghe"), QStringLiteral("/usr/local/bin/jinnanghe.dat"),
         QStringLiteral("/usr/local/bin/jinnanghe.da_")},
        {QStringLiteral("/home/u/notes.ex"), QStringLiteral("/home/u/notes.ex.dat"),
         QStringLiteral("/home/u/notes.ex.da_")},
        {QStringLiteral("/home/用户/锦囊盒.exe"), QStringLiteral("/home/用户/锦囊盒.dat"),
         QStringLiteral("/home/用户/锦囊盒.da_")},
    };
    for (const auto& [executable, data, copy] : cases) {
        EXPECT_EQ(portableDataFilePath(executable), data) << executable.toStdString();
        // Takes the expected data path, not the computed one, so a wrong data path cannot fail
        // this check too.
        EXPECT_EQ(compactCopyPath(data), copy) << executable.toStdString();
    }
}

TEST(DataFilePathTest, AnInstalledProgramKeepsItsDataInTheUsersDataFolder)
{
    struct Case {
        bool fileBeside;
        bool folderWritable;
        const char* expected;
        bool folderOwned = true;
        bool systemPrefix = false;
    };
    const char* beside = "/stick/tools/jinnanghe.dat";
    const char* dataHome = "/home/u/.local/share/jinnanghe/jinnanghe.dat";
    // The rows fix an order of precedence: a system prefix decides first, then a file already
    // beside the program, and only then whether the folder is both writable and owned.
    const std::vector<Case> cases = {
        {false, true, beside}, // portable: the folder can be written
        {true, true, beside},
        {false, false, dataHome},            // installed
        {true, false, beside},               // a file beside a read-only program: used in place
        {false, true, dataHome, false},      // a folder of someone else's that this user may write to
        {true, true, beside, false},         // ... where a data file already is
        {false, true, dataHome, true, true}, // root running a program in /usr/bin
        {true, true, dataHome, true, true},  // even where root's file was put beside it before
        {false, false, dataHome, false, true},
    };
    for (const Case& c : cases) {
        // Filled by position, and the data folder stands third here, unlike in Case.
        const DataFolderFacts facts{c.fileBeside, c.folderWritable, QStringLiteral("/home/u/.local/share"),
                                    c.folderOwned, c.systemPrefix};
        EXPECT_EQ(dataFilePathFor(QStringLiteral("/stick/tools/jinnanghe"), facts), QString::fromLatin1(c.expected))
            << c.fileBeside << c.folderWritable << c.folderOwned << c.systemPrefix;
    }
}

TEST(DataFilePathTest, SystemPrefixesAreUsrAndOpt)
{
    // The prefix must be a whole folder name at the root: /usr itself counts, /usrlocal/bin and
    // /home/u/usr/bin do not.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/usr/bin", true},     {"/usr", true},           {"/usr/local/bin", true}, {"/opt/jinnanghe/bin", true},
        {"/usr/bin/", true},    {"/usrlocal/bin", false}, {"/optional", false},     {"/home/u/usr/bin", false},
        {"/home/u/bin", false}, {"/media/stick", false},
    };
    for (const auto& [folder, system] : cases)
        EXPECT_EQ(isSystemPrefix(QString::fromLatin1(folder)), system) << folder;
}
