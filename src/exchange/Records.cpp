/*
 * Keeps a record's columns in a flat list searched from the front, and the tallies a reader builds
 * up beside its entries. Where a name occurs twice, lookups find the first. ReadResult::refuse
 * lists early failures and counts later ones in ReadNotes, whose counters can be summed over
 * several results and turned into sentences.
 */
#include "exchange/Records.h"

#include <algorithm>

namespace jnh::exchange {

QString Record::value(const QString& column, const QString& otherwise) const
{
    for (const auto& [name, text] : fields_) {
        if (name == column)
            return text;
    }
    return otherwise;
}

QString& Record::operator[](const QString& column)
{
    for (auto& [name, text] : fields_) {
        if (name == column)
            return text;
    }
    // The returned reference points into the list, so it must be used before another column is
    // added or removed.
    fields_.append({column, QString()});
    return fields_.back().second;
}

bool Record::contains(const QString& column) const
{
    return std::any_of(fields_.begin(), fields_.end(), [&column](const auto& field) { return field.first == column; });
}

void Record::remove(const QString& column)
{
    fields_.removeIf([&column](const auto& field) { return field.first == column; });
}

bool Record::operator==(const Record& other) const
{
    // With equal sizes a one-way check is enough, provided no column occurs twice; append() does
    // not check that. contains() tells a missing column from an empty text.
    return size() == other.size() && std::all_of(fields_.begin(), fields_.end(), [&other](const auto& field) {
               return other.contains(field.first) && other.value(field.first) == field.second;
           });
}

void ReadResult::refuse(Unreadable entry, int times)
{
    constexpr std::size_t kListed = 1000;
    if (unreadable.size() < kListed) {
        unreadable.push_back(std::move(entry));
        --times;
    }
    // With times = 3 and room in the list, one is listed and 2 are counted; with the list full,
    // all 3 are counted.
    notes.unlistedUnreadable += times;
}

ReadNotes& ReadNotes::operator+=(const ReadNotes& other)
{
    keptInOther += other.keptInOther;
    droppedMedia += other.droppedMedia;
    unknownZones += other.unknownZones;
    deepFolders += other.deepFolders;
    unlistedUnreadable += other.unlistedUnreadable;
    return *this;
}

QStringList ReadNotes::sentences() const
{
    QStringList said;
    if (keptInOther > 0)
        said << QStringLiteral("%1 个没有对应栏目的值放进了“其它”（每个一行“名称：值”）。").arg(keptInOther);
    if (droppedMedia > 0)
        said << QStringLiteral("%1 个照片、图标或声音不导入：本书不保存图片。").arg(droppedMedia);
    if (unknownZones > 0)
        said << QStringLiteral("%1 个时间的时区无法识别，按本机时间读取。").arg(unknownZones);
    if (unlistedUnreadable > 0)
        said << QStringLiteral("无法读取的条目只列出前 1000 条，另有 %1 条未列出。").arg(unlistedUnreadable);
    if (deepFolders > 0)
        said << QStringLiteral("%1 个书签所在的文件夹超过 32 层，归入其第 32 层的文件夹。").arg(deepFolders);
    return said;
}

} // namespace jnh::exchange
