// Files shaped to exhaust a reader, at 5 MiB: each is read through the real path (file, decoding,
// reader) in time linear in its size and in memory at most 20 times its size. The times are the
// benchmark's (exchange_bench); here the memory, which a slow reader would also blow up.
#include "exchange/BookExchange.h"
#include "store/engine/Schema.h"
#include "support/HostileInputs.h"
#include "support/ProcessMemory.h"
#include "support/TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace jnh;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // the sanitizer's shadow memory is no reader's
#else
constexpr bool kSanitized = false;
#endif

TEST(HostileInputsTest, EveryReaderStaysWithinTwentyTimesTheFile)
{
    constexpr qsizetype kSize = 5 * 1024 * 1024;
    struct Case {
        const char* what;
        QString table;
        const char* name;
        QByteArray bytes;
        int entries; // at least
    };
    const std::vector<Case> cases = {
        {"vCard soft breaks", store::tables::kContact, "a.vcf", test::softBreaksAfterALongHead(kSize, false), 1},
        {"iCalendar soft breaks", store::tables::kMemo, "a.ics", test::softBreaksAfterALongHead(kSize, true), 1},
        {"deep bookmarks", store::tables::kSite, "a.html", test::deepFoldersOfLinks(kSize), 100000},
        {"tiny contact rows", store::tables::kContact, "a.csv", test::tinyCsvRows(kSize, "Name"), 2000000},
        {"tiny memo rows", store::tables::kMemo, "a.csv", test::tinyCsvRows(kSize, "Subject"), 2000000},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.path(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const bool measured = test::resetPeakMemory();
        const qint64 before = test::statusBytes("VmRSS:");
        const exchange::ReadResult read = exchange::readFiles(c.table, {path});
        const qint64 grown = test::statusBytes("VmHWM:") - before;
        qsizetype rows = read.unreadableCount();
        for (const exchange::Entry& entry : read.entries)
            rows += 1 + entry.repeats;
        EXPECT_GE(rows, qsizetype(c.entries));
        if (measured && !kSanitized) {
            EXPECT_LT(grown, 20 * kSize) << grown / (1024 * 1024) << " MB";
        }
    }
}

} // namespace
