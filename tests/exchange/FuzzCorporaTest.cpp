#include "Targets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Every input the fuzzing kept, the ones that once broke a reader among them, read again by the
// readers as the program is built: each ends, with entries or the reader's own refusal.
TEST(FuzzCorporaTest, EveryKeptInputIsReadOrRefused)
{
    for (const auto& [name, target] : jnh::fuzz::kTargets) {
        SCOPED_TRACE(name);
        const QDir corpus(QStringLiteral(JNH_FUZZ_CORPORA) + QLatin1Char('/') + QLatin1String(name));
        const QStringList inputs = corpus.entryList(QDir::Files);
        EXPECT_FALSE(inputs.isEmpty());
        for (const QString& input : inputs) {
            QFile file(corpus.filePath(input));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << input.toStdString();
            const QByteArray bytes = file.readAll();
            SCOPED_TRACE(input.toStdString());
            target(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
        }
    }
}

} // namespace
