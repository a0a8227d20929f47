// Files shaped to exhaust a reader, at 5 MiB: each is read through the real path (file, decoding,
// reader) in time linear in its size and in memory at most 20 times its size. The times are the
// benchmark's (exchange_bench); here the memory, which a slow reader would also blow up.
#include "exchange/BookExchange.h"
#include "store/engine/Schema.h"
#include "support/HostileInputs.h"
#include "support/TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace jnh;

namespace {

// The process's peak resident memory since the last reset, in bytes.
qint64 peakSinceReset()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

qint64 residentNow()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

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
        const bool measured = resetPeak();
        const qint64 before = residentNow();
        const exchange::ReadResult read = exchange::readFiles(c.table, {path});
        const qint64 grown = peakSinceReset() - before;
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
