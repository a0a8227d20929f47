#include "support/ProgramFixture.h"

#include "app/FirstStart.h"
#include "app/Program.h"
#include "store/DataFile.h"

#include <QTest>

namespace jnh::test {

ProgramFixture::ProgramFixture()
{
    store::createDataFile(dataFile(), testKey(), app::firstStartContent());
    db = std::make_unique<store::Database>(dataFile(), testKey());
}

void ProgramFixture::setting(const QString& column, const QVariant& value)
{
    db->exec(QStringLiteral("UPDATE 初始化 SET %1=?").arg(store::quotedName(column)), {value});
}

void ProgramFixture::start()
{
    db.reset();
    window = app::startProgram(effects, folder.path(QStringLiteral("jnh.exe")));
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void ProgramFixture::stopAndReopenFile()
{
    window.reset();
    db = std::make_unique<store::Database>(dataFile(), testKey());
}

} // namespace jnh::test
