#pragma once

#include "session/DataFileSession.h"
#include "window/MainWindow.h"
#include "store/engine/Database.h"
#include "support/RecordingEffects.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <deque>
#include <memory>

namespace jnh::test {

// The real program on a new data file that each test may seed first through `db`: the data as the
// entry holds them, and the main window over them.
class ProgramFixture : public ::testing::Test {
protected:
    ProgramFixture();
    ~ProgramFixture() override;

    QString executable() const { return folder.path(QStringLiteral("jnh.exe")); }
    QString dataFile() const { return folder.path(QStringLiteral("jnh.dat")); }
    void setting(const QString& column, const QVariant& value);

    // Closes the seeding connection and runs the start-up as the entry does, for the program at
    // `executablePath` (by default beside the data file); the window stays hidden. False when the
    // start-up failed: its error is recorded and there is no window.
    bool startUp(const QString& executablePath = {});
    // The start-up, then the window shown.
    void start();
    // Ends the program without its closing step and opens the file for seeding again.
    void stopAndReopenFile();
    // Leaves the folder without a data file, as before the first start.
    void removeDataFile();

    // The passwords typed in turn at a login that a start on a file under a password shows; "取消"
    // is pressed when none is left. What the user-name box showed is kept.
    std::deque<QString> loginAnswers;
    QStringList loginNamesShown;
    bool endedByUser = false; // the last start-up ended at such a login

    TempFolder folder;
    RecordingEffects effects;
    app::DataFileSession session;
    app::MainData& data = session.data();
    std::unique_ptr<store::Database> db;
    std::unique_ptr<app::MainWindow> window;
};

} // namespace jnh::test
