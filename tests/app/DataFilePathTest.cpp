#include "app/DataFilePath.h"

#include <gtest/gtest.h>

using namespace jnh::app;

TEST(DataFilePathTest, SitsBesideTheExecutable)
{
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {QStringLiteral("/opt/tools/notes.exe"), QStringLiteral("/opt/tools/notes.dat"), QStringLiteral("/opt/tools/notes.da_")},
        {QStringLiteral("D:/Tools/NOTES.EXE"), QStringLiteral("D:/Tools/NOTES.dat"), QStringLiteral("D:/Tools/NOTES.da_")},
        {QStringLiteral("/usr/local/bin/jinnanghe"), QStringLiteral("/usr/local/bin/jinnanghe.dat"),
         QStringLiteral("/usr/local/bin/jinnanghe.da_")},
        {QStringLiteral("/home/u/notes.ex"), QStringLiteral("/home/u/notes.ex.dat"), QStringLiteral("/home/u/notes.ex.da_")},
        {QStringLiteral("/home/用户/锦囊盒.exe"), QStringLiteral("/home/用户/锦囊盒.dat"), QStringLiteral("/home/用户/锦囊盒.da_")},
    };
    for (const auto& [executable, data, copy] : cases) {
        EXPECT_EQ(dataFilePath(executable), data) << executable.toStdString();
        EXPECT_EQ(compactCopyPath(executable), copy) << executable.toStdString();
    }
}
