/*
 * Checks, without a server or a data file, the two rules a sync rests on. decide() picks an action
 * from what became of a record on each side since the last sync, and mergeFields() combines the
 * fields when both sides changed it. Both are run through tables of cases, and a last test feeds a
 * merge its own result to show that it settles.
 */
#include "sync/ThreeWayMerge.h"
#include "support/Text.h"

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::sync;
using jnh::test::s;

namespace {

TEST(SyncDecision, ADeletionNeverWinsOverAChange)
{
    struct Case {
        Fate here;
        Fate there;
        Action action;
    };
    // All nine pairs of Kept, Changed and Deleted. A deletion is passed on only if the other side
    // is Kept; against a change the record is downloaded or uploaded again.
    const Case cases[] = {
        {Fate::Kept, Fate::Kept, Action::Nothing},        {Fate::Changed, Fate::Kept, Action::Upload},
        {Fate::Kept, Fate::Changed, Action::Download},    {Fate::Changed, Fate::Changed, Action::Merge},
        {Fate::Deleted, Fate::Kept, Action::DeleteThere}, {Fate::Kept, Fate::Deleted, Action::DeleteHere},
        {Fate::Deleted, Fate::Changed, Action::Download}, {Fate::Changed, Fate::Deleted, Action::UploadAgain},
        {Fate::Deleted, Fate::Deleted, Action::Forget},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decide(c.here, c.there), c.action) << int(c.here) << " " << int(c.there);
}

// One merge with its three inputs and what must come out of it.
struct MergeCase {
    const char* what;
    exchange::Record base, here, there;
    exchange::Record merged;
    std::vector<QString> conflicts;
    // Whether the merged record differs from what that side already holds, and so has to be
    // written there. With the same change on both sides both are false, although both differ from
    // the base.
    bool changesHere, changesThere;
};

TEST(SyncMerge, EachFieldTakesTheSideThatChangedItAndAConflictKeepsBoth)
{
    // The caller names the columns that take the conflict notes; the second merge test uses 内容
    // instead.
    const QString note = s(u"备注");
    const exchange::Record base{{s(u"姓名"), s(u"张三")}, {s(u"手机"), QStringLiteral("139")}, {note, s(u"同学")}};
    // In the plain conflict 139 became 138 here and 137 on the server: 138 stays in 手机 and 137 is
    // added to the note under the heading. If the note itself is in conflict, this side's text
    // stays on top and the server's follows. 公司, missing from the base and from here, is simply
    // taken over.
    const std::vector<MergeCase> cases = {
        {"different fields on each side",
         base,
         {{s(u"姓名"), s(u"张三")}, {s(u"手机"), QStringLiteral("138")}, {note, s(u"同学")}},
         {{s(u"姓名"), s(u"张三丰")}, {s(u"手机"), QStringLiteral("139")}, {note, s(u"同学")}},
         {{s(u"姓名"), s(u"张三丰")}, {s(u"手机"), QStringLiteral("138")}, {note, s(u"同学")}},
         {},
         true,
         true},
        {"the same change on both sides",
         base,
         {{s(u"姓名"), s(u"张三")}, {s(u"手机"), QStringLiteral("138")}, {note, s(u"同学")}},
         {{s(u"姓名"), s(u"张三")}, {s(u"手机"), QStringLiteral("138")}, {note, s(u"同学")}},
         {{s(u"姓名"), s(u"张三")}, {s(u"手机"), QStringLiteral("138")}, {note, s(u"同学")}},
         {},
         false,
         false},
        {"one field changed to different values: this side's kept, the server's noted",
         base,
         {{s(u"姓名"), s(u"张三")}, {s(u"手机"), QStringLiteral("138")}, {note, s(u"同学")}},
         {{s(u"姓名"), s(u"张三")}, {s(u"手机"), QStringLiteral("137")}, {note, s(u"同学")}},
         {{s(u"姓名"), s(u"张三")},
          {s(u"手机"), QStringLiteral("138")},
          {note, s(u"同学\n同步冲突（服务器上的值）：\n手机：137")}},
         {s(u"手机")},
         true,
         true},
        {"the note itself in conflict, and a column only the server has",
         base,
         {{s(u"姓名"), s(u"张三")}, {s(u"手机"), QStringLiteral("139")}, {note, s(u"老同学")}},
         {{s(u"姓名"), s(u"张三")},
          {s(u"手机"), QStringLiteral("139")},
          {note, s(u"大学同学")},
          {s(u"公司"), s(u"某公司")}},
         {{s(u"姓名"), s(u"张三")},
          {s(u"手机"), QStringLiteral("139")},
          {note, s(u"老同学\n同步冲突（服务器上的值）：\n备注：大学同学")},
          {s(u"公司"), s(u"某公司")}},
         {s(u"备注")},
         true,
         true},
        {"a field emptied on one side, and a missing column read as empty",
         base,
         {{s(u"姓名"), s(u"张三")}, {s(u"手机"), QString()}, {note, s(u"同学")}},
         {{s(u"姓名"), s(u"张三")}, {note, s(u"同学")}, {s(u"手机"), QStringLiteral("139")}},
         {{s(u"姓名"), s(u"张三")}, {s(u"手机"), QString()}, {note, s(u"同学")}},
         {},
         false,
         true},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Merged merged = mergeFields(c.base, c.here, c.there, {note});
        EXPECT_EQ(merged.record.value(note), c.merged.value(note));
        for (const auto& field : c.merged)
            EXPECT_EQ(merged.record.value(field.first), field.second) << field.first.toStdString();
        // Only the column names are compared, in the order in which the merge reports them.
        std::vector<QString> columns;
        for (const FieldConflict& conflict : merged.conflicts)
            columns.push_back(conflict.column);
        EXPECT_EQ(columns, c.conflicts);
        EXPECT_EQ(merged.changesHere, c.changesHere);
        EXPECT_EQ(merged.changesThere, c.changesThere);
    }
}

// Merging again what a conflict left on both sides changes nothing more: the note is not noted twice.
TEST(SyncMerge, AMergedRecordMergesIntoItself)
{
    const QString note = s(u"内容");
    const exchange::Record base{{s(u"标题"), s(u"会议")}, {note, s(u"周一")}};
    const exchange::Record here{{s(u"标题"), s(u"例会")}, {note, s(u"周一")}};
    // The title 会议 became 例会 here and 开会 there, so 例会 is kept and 开会 goes into the note below 周一.
    const exchange::Record there{{s(u"标题"), s(u"开会")}, {note, s(u"周一")}};
    const Merged first = mergeFields(base, here, there, {note});
    ASSERT_EQ(first.conflicts.size(), 1U);
    // After a sync the result stands as the base and on both sides, so it is passed three times.
    // With nothing changed against the base, the heading must not be added again.
    const Merged again = mergeFields(first.record, first.record, first.record, {note});
    EXPECT_TRUE(again.conflicts.empty());
    EXPECT_FALSE(again.changesHere);
    EXPECT_FALSE(again.changesThere);
    EXPECT_EQ(again.record.value(note), s(u"周一\n同步冲突（服务器上的值）：\n标题：开会"));
}

} // namespace
