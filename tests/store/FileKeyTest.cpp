#include "store/engine/Database.h"
#include "store/engine/DbError.h"
#include "store/engine/FileKey.h"
#include "support/TempFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::store;

namespace {

class FileKeyTest : public ::testing::Test {
protected:
    // A file made under `key`, holding one row.
    void make(const QString& path, const FileKey& key)
    {
        Database made(path, key, Database::Mode::Create);
        made.exec(QStringLiteral("CREATE TABLE t (x)"));
        made.exec(QStringLiteral("INSERT INTO t VALUES (42)"));
    }

    static bool opens(const QString& path, const FileKey& key)
    {
        try {
            Database db(path, key);
            Statement read = db.prepare(QStringLiteral("SELECT x FROM t"));
            return read.step() && read.integer(0) == 42;
        } catch (const DbError& error) {
            EXPECT_EQ(error.cause(), DbError::Cause::NotADatabase) << error.message().toStdString();
            return false;
        }
    }

    test::TempFolder folder;
};

// The key derived here and given in the engine's raw form opens what the engine made from the
// passphrase itself, for both strengths; a file refuses any other passphrase or strength.
TEST_F(FileKeyTest, TheDerivedKeyOpensWhatThePassphraseMade)
{
    const FileKey program("build key", FileKey::kProgramKeyIterations);
    const FileKey password(QStringLiteral("口令 one").toUtf8(), FileKey::kPasswordKeyIterations);
    for (const FileKey* key : {&program, &password}) {
        SCOPED_TRACE(key->iterations());
        const QString path = folder.path(QStringLiteral("f%1.dat").arg(key->iterations()));
        make(path, *key);
        bool passphrase = true;
        EXPECT_TRUE(key->engineKeyFor(path, &passphrase).startsWith("x'"));
        EXPECT_FALSE(passphrase);
        // A key of its own, with nothing derived yet, and the one that made the file.
        EXPECT_TRUE(opens(
            path, FileKey(key == &program ? "build key" : QStringLiteral("口令 one").toUtf8(), key->iterations())));
        EXPECT_TRUE(opens(path, *key));
    }
    const QString passwordFile = folder.path(QStringLiteral("f%1.dat").arg(FileKey::kPasswordKeyIterations));
    EXPECT_FALSE(opens(passwordFile, program));
    EXPECT_FALSE(opens(passwordFile, FileKey(QStringLiteral("口令 one").toUtf8(), FileKey::kProgramKeyIterations)));
    EXPECT_FALSE(opens(passwordFile, FileKey(QStringLiteral("口令 two").toUtf8(), FileKey::kPasswordKeyIterations)));
}

// Whoever holds the passphrase opens the file with the engine's own shell, given the strength.
TEST_F(FileKeyTest, TheShellOpensAPasswordFileWithThePassphraseAndTheIterationCount)
{
    const QString path = folder.path(QStringLiteral("p.dat"));
    make(path, FileKey("secret", FileKey::kPasswordKeyIterations));
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {path});
    ASSERT_TRUE(shell.waitForStarted());
    shell.write(QStringLiteral("PRAGMA key = 'secret';\nPRAGMA kdf_iter = %1;\nPRAGMA cipher_page_size = %2;\n"
                               "SELECT x FROM t;\n")
                    .arg(FileKey::kPasswordKeyIterations)
                    .arg(kCipherPageSize)
                    .toUtf8());
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.readAllStandardOutput().trimmed(), QByteArray("42"));
}

// Copies share what was derived: a new salt is stretched once, and the key with its salt makes a
// file that the passphrase opens.
TEST_F(FileKeyTest, AKeyWithItsSaltMakesAFileThePassphraseOpens)
{
    const FileKey key("secret", FileKey::kPasswordKeyIterations);
    const QByteArray salt = FileKey::newSalt();
    ASSERT_EQ(salt.size(), FileKey::kSaltSize);
    EXPECT_NE(salt, FileKey::newSalt());
    const QString path = folder.path(QStringLiteral("s.dat"));
    {
        Database scratch(folder.path(QStringLiteral("scratch.dat")), key, Database::Mode::Create);
        scratch.exec(QStringLiteral("ATTACH DATABASE ? AS made KEY ?"),
                     {path, QString::fromLatin1(key.engineKeyWithSalt(salt))});
        scratch.exec(QStringLiteral("PRAGMA made.cipher_page_size = %1").arg(kCipherPageSize));
        scratch.exec(QStringLiteral("CREATE TABLE made.t (x)"));
        scratch.exec(QStringLiteral("INSERT INTO made.t VALUES (42)"));
        scratch.exec(QStringLiteral("DETACH DATABASE made"));
    }
    EXPECT_EQ(test::readAll(path).left(FileKey::kSaltSize), salt);
    EXPECT_TRUE(opens(path, FileKey("secret", FileKey::kPasswordKeyIterations)));
}

} // namespace
