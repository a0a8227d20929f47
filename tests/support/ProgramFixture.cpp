#include "support/ProgramFixture.h"

#include "access/LoginDialog.h"
#include "app/FirstStart.h"
#include "app/Program.h"
#include "store/file/DataFile.h"

#include <QFile>
#include <QTest>

namespace jnh::test {

ProgramFixture::ProgramFixture()
{
    store::createDataFile(dataFile(), testKey(), app::firstStartContent());
    db = std::make_unique<store::Database>(dataFile(), testKey());
}

ProgramFixture::~ProgramFixture()
{
    // As the entry ends: the windows go before the data.
    window.reset();
    access::deleteOpenLoginDialogs();
}

void ProgramFixture::setting(const QString& column, const QVariant& value)
{
    db->exec(QStringLiteral("UPDATE 初始化 SET %1=?").arg(store::quotedName(column)), {value});
}

bool ProgramFixture::startUp(const QString& executablePath)
{
    db.reset();
    window = app::startProgram(effects, session, executablePath.isEmpty() ? executable() : executablePath);
    return window != nullptr;
}

void ProgramFixture::start()
{
    ASSERT_TRUE(startUp());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void ProgramFixture::stopAndReopenFile()
{
    window.reset();
    db = std::make_unique<store::Database>(dataFile(), testKey());
}

void ProgramFixture::removeDataFile()
{
    db.reset();
    QFile::remove(dataFile());
}

} // namespace jnh::test
