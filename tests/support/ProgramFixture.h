#pragma once

#include "app/MainWindow.h"
#include "store/Database.h"
#include "support/RecordingEffects.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace jnh::test {

// The real main window on a new data file that each test may seed first through `db`.
class ProgramFixture : public ::testing::Test {
protected:
    ProgramFixture();

    QString dataFile() const { return folder.path(QStringLiteral("jnh.dat")); }
    void setting(const QString& column, const QVariant& value);

    // Closes the seeding connection and starts the program, its window shown.
    void start();
    // Ends the program without its closing step and opens the file for seeding again.
    void stopAndReopenFile();

    TempFolder folder;
    RecordingEffects effects;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<app::TForm_jnh> window;
};

} // namespace jnh::test
