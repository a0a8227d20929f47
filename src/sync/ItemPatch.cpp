#include "sync/ItemPatch.h"

#include "exchange/ContentLines.h"
#include "store/engine/Schema.h"

#include <QHash>
#include <QSet>

namespace jnh::sync {

namespace {

constexpr int kMostRounds = 64; // each round regenerates at least one more column

// One property of an item's text: the physical lines it spans, line ends included, as they came.
struct Property {
    exchange::ContentLine line;
    qsizetype from = 0; // of the text
    qsizetype to = 0;
};

// The text's properties, each with its span; blank lines go with the property before them, and
// what stands before the first one is the head.
struct Properties {
    QString head;
    std::vector<Property> list;
};

Properties propertiesOf(const QString& text)
{
    // Where each physical line starts, counted as the parser counts them (CR LF, LF or CR ends).
    std::vector<qsizetype> starts;
    for (qsizetype at = 0; at < text.size();) {
        starts.push_back(at);
        while (at < text.size() && text[at] != QLatin1Char('\r') && text[at] != QLatin1Char('\n'))
            ++at;
        if (at < text.size())
            at += (text[at] == QLatin1Char('\r') && at + 1 < text.size() && text[at + 1] == QLatin1Char('\n')) ? 2 : 1;
    }
    const auto startOf = [&](int lineNumber) {
        return lineNumber - 1 < int(starts.size()) ? starts[std::size_t(lineNumber - 1)] : text.size();
    };
    Properties properties;
    for (exchange::ContentLine& line : exchange::parseContentLines(text)) {
        const qsizetype from = startOf(line.lineNumber);
        if (!properties.list.empty())
            properties.list.back().to = from;
        properties.list.push_back({std::move(line), from, text.size()});
    }
    properties.head = properties.list.empty() ? text : text.first(properties.list.front().from);
    return properties;
}

// Takes the lines of `block` out of `lines`, where they stand together; false when they do not.
bool takeBlock(QStringList& lines, const QStringList& block)
{
    for (qsizetype i = 0; i + block.size() <= lines.size(); ++i) {
        if (std::equal(block.begin(), block.end(), lines.begin() + i)) {
            lines.remove(i, block.size());
            return true;
        }
    }
    return false;
}

// The index of the END that closes the first `component` (its nested components skipped); the
// last property when there is none.
std::size_t componentEnd(const std::vector<Property>& list, const QString& component)
{
    int depth = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const exchange::ContentLine& line = list[i].line;
        const bool ours = line.value.trimmed().compare(component, Qt::CaseInsensitive) == 0;
        if (line.name == QLatin1String("BEGIN") && (depth > 0 || ours))
            ++depth;
        else if (line.name == QLatin1String("END") && depth > 0 && --depth == 0)
            return i;
    }
    return list.empty() ? 0 : list.size() - 1;
}

QHash<int, std::vector<const exchange::LineFeed*>> feedsByLine(const exchange::LineFeeds& feeds)
{
    QHash<int, std::vector<const exchange::LineFeed*>> byLine;
    for (const exchange::LineFeed& feed : feeds)
        byLine[feed.line].push_back(&feed);
    return byLine;
}

} // namespace

std::optional<QString> patchedItem(const QString& server, const exchange::Record& record, const ItemForm& form)
{
    // A text that came inside XML has lost its CRs to the XML parser: the lines end as the formats
    // ask, CR LF, as the server itself serves them.
    QString before = server;
    if (!before.contains(QLatin1Char('\r')))
        before.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    exchange::LineFeeds feeds;
    const std::optional<exchange::Record> old = form.read(before, feeds);
    if (!old)
        return std::nullopt;
    QSet<QString> regenerated;
    for (const exchange::Record* side : {&*old, &record}) {
        for (const auto& [column, text] : *side) {
            if (old->value(column) != record.value(column))
                regenerated.insert(column);
        }
    }
    if (regenerated.isEmpty())
        return before;

    const Properties base = propertiesOf(before);
    const auto baseFeeds = feedsByLine(feeds);
    std::vector<bool> dropped(base.list.size());
    QString fresh;
    Properties made;
    std::vector<bool> chosen;
    for (int round = 0; round < kMostRounds; ++round) {
        const qsizetype known = regenerated.size();
        // The lines of each regenerated column's new text that no property kept from before holds.
        QHash<QString, QStringList> left;
        for (const QString& column : regenerated)
            left.insert(column, record.value(column).split(QLatin1Char('\n')));
        QSet<QString> droppedGroups;
        for (std::size_t i = 0; i < base.list.size(); ++i) {
            const auto found = baseFeeds.constFind(base.list[i].line.lineNumber);
            dropped[i] = false;
            if (found == baseFeeds.cend())
                continue;
            QHash<QString, QStringList> claimed = left;
            for (const exchange::LineFeed* feed : *found) {
                if (!regenerated.contains(feed->column))
                    continue;
                if (feed->fragment.isEmpty()
                    || !takeBlock(claimed[feed->column], feed->fragment.split(QLatin1Char('\n'))))
                    dropped[i] = true;
            }
            if (!dropped[i]) {
                left = std::move(claimed);
                continue;
            }
            if (!base.list[i].line.group.isEmpty())
                droppedGroups.insert(base.list[i].line.group);
            for (const exchange::LineFeed* feed : *found) {
                if (feed->fragment.isEmpty())
                    regenerated.insert(feed->column);
            }
        }
        // A property that feeds nothing itself goes with the group it labels ("item1.X-ABLabel").
        for (std::size_t i = 0; i < base.list.size(); ++i) {
            const exchange::ContentLine& line = base.list[i].line;
            if (!line.group.isEmpty() && droppedGroups.contains(line.group) && !baseFeeds.contains(line.lineNumber))
                dropped[i] = true;
        }
        exchange::Record wanted = record;
        for (auto it = left.cbegin(); it != left.cend(); ++it)
            wanted[it.key()] = it.value().join(QLatin1Char('\n'));
        // A group changed keeps the item's further categories.
        QStringList moreCategories;
        for (std::size_t i = 0; i < base.list.size(); ++i) {
            const auto found = baseFeeds.constFind(base.list[i].line.lineNumber);
            if (!dropped[i] || found == baseFeeds.cend())
                continue;
            for (const exchange::LineFeed* feed : *found) {
                if (feed->column != store::kGroupColumn)
                    continue;
                bool group = true; // the first category that names something is the group
                for (const QString& part : exchange::listParts(base.list[i].line.decodedValue())) {
                    if (part.trimmed().isEmpty())
                        continue;
                    if (!group)
                        moreCategories << part.trimmed();
                    group = false;
                }
            }
        }
        fresh = form.write(wanted, moreCategories);
        exchange::LineFeeds freshFeeds;
        if (!form.read(fresh, freshFeeds))
            return std::nullopt;
        made = propertiesOf(fresh);
        const auto madeFeeds = feedsByLine(freshFeeds);
        chosen.assign(made.list.size(), false);
        for (std::size_t i = 0; i < made.list.size(); ++i) {
            const auto found = madeFeeds.constFind(made.list[i].line.lineNumber);
            if (found == madeFeeds.cend())
                continue;
            for (const exchange::LineFeed* feed : *found)
                chosen[i] = chosen[i] || (feed->fragment.isEmpty() && regenerated.contains(feed->column));
            if (!chosen[i])
                continue;
            for (const exchange::LineFeed* feed : *found) {
                if (feed->fragment.isEmpty())
                    regenerated.insert(feed->column);
            }
        }
        if (regenerated.size() == known)
            break;
    }

    // The new lines where the first of those they replace stood, else before the component's end.
    QString lines;
    for (std::size_t i = 0; i < made.list.size(); ++i) {
        if (chosen[i])
            lines += QStringView(fresh).sliced(made.list[i].from, made.list[i].to - made.list[i].from);
    }
    std::size_t insertAt = componentEnd(base.list, form.component);
    for (std::size_t i = 0; i < base.list.size() && i < insertAt; ++i) {
        if (dropped[i]) {
            insertAt = i;
            break;
        }
    }
    QString out = base.head;
    out.reserve(before.size() + lines.size());
    for (std::size_t i = 0; i < base.list.size(); ++i) {
        if (i == insertAt)
            out += lines;
        if (!dropped[i])
            out += QStringView(before).sliced(base.list[i].from, base.list[i].to - base.list[i].from);
    }
    return out;
}

} // namespace jnh::sync
