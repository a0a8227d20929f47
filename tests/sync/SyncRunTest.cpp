/*
 * Runs whole syncs of contacts and memos against a Radicale server on this machine and then checks
 * both ends. A Computer owns one local data file. The fixture's plain requests play the phone,
 * changing the server without the Computer knowing. To test a change, a case first syncs once, so
 * that both sides share a known state, then alters one or both sides and syncs again, reading the
 * outcome's counters, the local records and the server's items. A second Computer on the same
 * server shows what another machine would receive. The certificate test drives SyncRun directly
 * against a self-signed server instead.
 */
#include "exchange/VCard.h"
#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "store/file/DataFile.h"
#include "store/file/RecycleBin.h"
#include "support/FakeDavServer.h"
#include "support/RadicaleServer.h"
#include "support/SyncComputer.h"
#include "support/SeedData.h"
#include "support/SelfSignedServer.h"
#include "support/TempFolder.h"
#include "support/Text.h"
#include "sync/DavClient.h"
#include "sync/Discovery.h"
#include "sync/LocalBook.h"
#include "sync/SyncBook.h"
#include "sync/SyncRun.h"
#include "sync/ThreeWayMerge.h"

#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace jnh;
using namespace jnh::sync;
using jnh::test::s;
using Computer = jnh::test::SyncComputer;

namespace {

// The trailing slash matters twice: items() compares these strings with the decoded hrefs to leave
// out the collection itself, and tests append a file name to them to make the path of a new item.
const QString kContacts = QStringLiteral("/alice/contacts/");
const QString kTasks = QStringLiteral("/alice/tasks/");

// Tests find a record again by its 姓名, so the names used within one test must differ. The group is
// fixed at 甲组, and a test that cares about another group sets its own.
exchange::Record contact(const QString& name, const QString& mobile)
{
    return {{s(u"姓名"), name}, {s(u"手机"), mobile}, {s(u"分组"), s(u"甲组")}};
}

class SyncRunTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test's body, so a server that did not start is
    // reported here with its own error, not as a row of failed syncs.
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(server.makeCollections());
    }

    // The items of a collection as the server holds them: path → text.
    std::map<QString, QString> items(const QString& collection)
    {
        // Depth 1 asks for the collection and its direct members. Only the hrefs of the answer are
        // used; each text is then fetched with a GET of its own.
        const auto answer = server.request(
            "PROPFIND", collection,
            QByteArray("<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><prop><getetag/></prop></propfind>"),
            {{"Depth", "1"}});
        std::map<QString, QString> found;
        // The namespace prefix is optional, so both <href> and <D:href> match. The capture stops
        // at the next tag.
        static const QRegularExpression href(QStringLiteral("<(?:\\w+:)?href>([^<]*)</"));
        for (const QRegularExpressionMatch& m : href.globalMatch(QString::fromUtf8(answer.body))) {
            // Hrefs arrive percent-encoded. They are decoded before the comparison below, and the
            // decoded path is also the key that tests pass back to request() and phonePut().
            const QString path = QUrl::fromPercentEncoding(m.captured(1).toUtf8());
            // A Depth 1 answer lists the collection as well as its items; without this check it
            // would be counted as one more card.
            if (path != collection)
                found[path] = QString::fromUtf8(server.request("GET", path).body);
        }
        return found;
    }

    // What the phone does: a card put on the server, changed or deleted there.
    int phonePut(const QString& path, const QString& text)
    {
        // Hands back the HTTP status for the caller to assert. Tests expect 201 both for a new
        // path and for an existing card that is replaced.
        return server.request("PUT", path, text.toUtf8(), {{"Content-Type", "text/vcard; charset=utf-8"}}).status;
    }

    // gtest builds a new fixture object for each test, so each one gets its own server object, and
    // killing it in one test does not touch the next.
    test::RadicaleServer server;
};

// The extra text is raw vCard lines, each ending in CRLF, such as "CATEGORIES:新朋友\r\n". Only the
// fake server's card text is borrowed; no fake server runs here.
QString card(const QString& uid, const QString& name, const QString& tel, const QString& extra = {})
{
    return QString::fromUtf8(test::FakeDavServer::card(uid, name, tel, extra));
}

TEST_F(SyncRunTest, EveryColumnOfAContactAndAMemoReachesAnotherComputerAsItWas)
{
    Computer first(server.url());
    exchange::Record full;
    // Each column gets a value made from its own name, such as 值·手机, so two columns swapped or
    // merged on the way would show up in the comparison. The columns that need a special form are
    // overwritten below.
    for (const QString& column : contactBook().columns)
        full[column] = QStringLiteral("值·") + column;
    full[s(u"姓名")] = s(u"张三");
    full[s(u"生日")] = QStringLiteral("1990-05-06");
    // Line breaks, commas and backslashes have to be escaped in vCard text, so this value comes
    // back altered if writing and reading do not mirror each other.
    full[s(u"其它")] = s(u"第一行\n第二行；带分号,逗号\\反斜杠");
    full[s(u"分组")] = s(u"乙组");
    first.add(contactBook(), full);
    first.add(memoBook(),
              {{s(u"日期"), QStringLiteral("2026-12-24")},
               {s(u"标题"), s(u"买礼物")},
               {s(u"内容"), s(u"清单：\n苹果")},
               {s(u"分组"), s(u"甲组")}});
    // Everything but the title is empty here. That is still a record to send, unlike a row with
    // nothing in it at all.
    first.add(memoBook(),
              {{s(u"日期"), QString()}, {s(u"标题"), s(u"无日期")}, {s(u"内容"), QString()}, {s(u"分组"), QString()}});

    const SyncOutcome up = first.sync();
    ASSERT_TRUE(up.ok()) << up.failure.toStdString();
    // One contact and two memos make 3; the counters cover both books together.
    EXPECT_EQ(up.sent, 3);
    EXPECT_EQ(up.received, 0);
    EXPECT_EQ(items(kContacts).size(), 1u);
    EXPECT_EQ(items(kTasks).size(), 2u);

    Computer second(server.url());
    const SyncOutcome down = second.sync();
    ASSERT_TRUE(down.ok()) << down.failure.toStdString();
    EXPECT_EQ(down.received, 3);
    EXPECT_EQ(down.sent, 0);
    EXPECT_EQ(second.records(contactBook()), first.records(contactBook()));
    // The same as the export's card imported: the sync goes through the exchange's own mapping.
    exchange::Record exported = first.records(contactBook())[s(u"张三")];
    // The group is compared separately below and taken out of both records, so that the last
    // comparison covers only what the card mapping itself carries.
    exported.remove(s(u"分组"));
    const exchange::ReadResult imported = exchange::readVCards(exchange::writeVCards({exported}),
                                                               QStringLiteral("x.vcf"));
    ASSERT_EQ(imported.entries.size(), 1u);
    exchange::Record synced = second.records(contactBook())[s(u"张三")];
    EXPECT_EQ(synced.value(s(u"分组")), s(u"乙组"));
    synced.remove(s(u"分组"));
    EXPECT_EQ(synced, imported.entries.front().values);
    EXPECT_EQ(second.records(memoBook())[s(u"买礼物")], first.records(memoBook())[s(u"买礼物")]);
    // A memo in no group other than 全部 lands in the group an import would choose.
    EXPECT_EQ(second.records(memoBook())[s(u"无日期")].value(s(u"日期")), QString());

    // Nothing changed: nothing moves either way, and the sync token is kept.
    for (Computer* computer : {&first, &second}) {
        // The first computer has not synced since the second one downloaded, so this also shows
        // that a pure download leaves nothing behind on the server for others to fetch.
        const SyncOutcome again = computer->sync();
        EXPECT_TRUE(again.ok());
        EXPECT_EQ(again.sent + again.received, 0);
    }
    EXPECT_FALSE(readAccount(*first.db)->addressbookToken.isEmpty());
}

TEST_F(SyncRunTest, ChangesAndDeletionsGoBothWays)
{
    Computer pc(server.url());
    pc.add(contactBook(), contact(s(u"甲"), QStringLiteral("1")));
    pc.add(contactBook(), contact(s(u"乙"), QStringLiteral("2")));
    pc.add(contactBook(), contact(s(u"丙"), QStringLiteral("3")));
    ASSERT_TRUE(pc.sync().ok());
    const auto onServer = items(kContacts);
    QString pathOfB;
    QString pathOfC;
    // The test does not choose the paths under which the sync stores its cards, so it recognises
    // each card by its FN line.
    for (const auto& [path, text] : onServer) {
        if (text.contains(s(u"FN:乙")))
            pathOfB = path;
        if (text.contains(s(u"FN:丙")))
            pathOfC = path;
    }
    // onServer.at() below throws on an unknown key, so a missing card has to stop the test here.
    ASSERT_FALSE(pathOfB.isEmpty());

    // The phone changes 乙, deletes 丙 and adds 丁; this computer changes 甲 and deletes nothing.
    QString changed = onServer.at(pathOfB);
    // Works on the card as the sync wrote it, so only the number differs: 2 becomes 22 and all
    // other properties stay as they were.
    changed.replace(QStringLiteral("TEL;TYPE=CELL:2"), QStringLiteral("TEL;TYPE=CELL:22"));
    ASSERT_EQ(phonePut(pathOfB, changed), 201);
    ASSERT_EQ(server.request("DELETE", pathOfC).status, 200);
    ASSERT_EQ(phonePut(kContacts + QStringLiteral("phone-1.vcf"),
                       card(QStringLiteral("phone-1"), s(u"丁"), QStringLiteral("4"),
                            QStringLiteral("CATEGORIES:新朋友\r\n"))),
              201);
    pc.edit(contactBook(), s(u"甲"), s(u"手机"), QStringLiteral("11"));

    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    // The three are 乙 changed, 丙 deleted and 丁 added: a deletion that arrives counts as received,
    // just as one that goes up counts as sent further down. The single upload is 甲.
    EXPECT_EQ(outcome.received, 3);
    EXPECT_EQ(outcome.sent, 1);
    auto here = pc.records(contactBook());
    ASSERT_EQ(here.size(), 3u);
    EXPECT_EQ(here[s(u"乙")].value(s(u"手机")), QStringLiteral("22"));
    EXPECT_EQ(here[s(u"丁")].value(s(u"分组")), s(u"新朋友")); // a category new to the book is a new group
    EXPECT_EQ(store::bin::count(*pc.db, store::tableDef(store::tables::kContact)), 1); // 丙, in the bin
    bool sawChange = false;
    // The bit is collected over all cards because the map is ordered by path, which says nothing
    // about where 甲 stands.
    for (const auto& [path, text] : items(kContacts))
        sawChange |= text.contains(s(u"FN:甲")) && text.contains(QStringLiteral("CELL:11"));
    EXPECT_TRUE(sawChange);

    // A deletion here goes up.
    pc.remove(contactBook(), s(u"乙"));
    const SyncOutcome removal = pc.sync();
    ASSERT_TRUE(removal.ok());
    // Only the deletion moves. 甲 and 丁 stay on the server, which gives the 2 items expected below.
    EXPECT_EQ(removal.sent, 1);
    EXPECT_EQ(items(kContacts).count(pathOfB), 0u);
    EXPECT_EQ(items(kContacts).size(), 2u);
}

TEST_F(SyncRunTest, ARecordWithNothingInItIsNotSent)
{
    // Earlier builds saved untouched new rows: every column empty, some without a group.
    Computer pc(server.url());
    pc.add(contactBook(), contact(s(u"甲"), QStringLiteral("1")));
    // Raw SQL makes two kinds of blank row: this one does not set name or number at all and has
    // group 0, the next stores empty strings in group 1. Both must count as empty.
    pc.db->exec(s(u"INSERT INTO 通讯录 (分组, 筛选) VALUES (0, 0)"));
    pc.db->exec(s(u"INSERT INTO 通讯录 (姓名, 手机, 分组, 筛选) VALUES ('', '', 1, 0)"));
    pc.db->exec(s(u"INSERT INTO 备忘录 (分组, 筛选) VALUES (0, 0)"));
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.sent, 1);
    const auto onServer = items(kContacts);
    ASSERT_EQ(onServer.size(), 1u);
    EXPECT_TRUE(onServer.begin()->second.contains(s(u"FN:甲")));
    EXPECT_TRUE(items(kTasks).empty());
    // Nothing of them is taken away here either, and a second sync sends nothing.
    store::Statement count = pc.db->prepare(s(u"SELECT count(*) FROM 通讯录"));
    count.step();
    // 甲 and the two blank contacts: being skipped by the upload must not be taken for a reason to
    // delete a row here.
    EXPECT_EQ(count.integer(0), 3);
    EXPECT_EQ(pc.sync().sent, 0);
}

// One conflict scenario: two edits made independently after a common sync, and the state both
// sides must reach. 甲 survives in each of them, as a deletion loses to a change.
struct ConflictCase {
    // Becomes the suffix of the test's name, where gtest accepts only letters, digits and
    // underscores.
    const char* name;
    std::function<void(Computer&)> here;               // what this computer does to 甲 (手机 1, 电话 empty)
    std::function<QString(const QString& card)> phone; // what the phone does to its card; empty: deletes it
    QString mobile;                                    // 甲's 手机 after the sync, here and there
    QString phoneNumber;                               // 甲's 电话
    // When true, the outcome must count exactly one conflict, and the heading must appear in 其它,
    // in 备注 and in the NOTE of the server's card; when false, in none of them.
    bool conflictNoted;
};

// Inherits the running server and the request helpers from SyncRunTest, and adds only GetParam().
class SyncConflictTest : public SyncRunTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(SyncConflictTest, BothSidesChangedSinceTheLastSync)
{
    const ConflictCase& c = GetParam();
    Computer pc(server.url());
    pc.add(contactBook(), contact(s(u"甲"), QStringLiteral("1")));
    ASSERT_TRUE(pc.sync().ok());
    // The pair is copied out on purpose: items() returns a temporary map that is gone after this
    // statement, so binding by reference to its first element would leave path and text dangling.
    const auto [path, text] = *items(kContacts).begin();
    c.here(pc);
    // An empty std::function tests false, which is how a case says that the phone deletes the
    // card.
    if (c.phone) {
        ASSERT_EQ(phonePut(path, c.phone(text)), 201);
    } else {
        ASSERT_EQ(server.request("DELETE", path).status, 200);
    }

    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.conflicts, c.conflictNoted ? 1 : 0);
    auto here = pc.records(contactBook());
    // Checked before the fields, because operator[] on the map would silently create an empty 甲
    // and hide a lost record.
    ASSERT_EQ(here.count(s(u"甲")), 1u);
    EXPECT_EQ(here[s(u"甲")].value(s(u"手机")), c.mobile);
    EXPECT_EQ(here[s(u"甲")].value(s(u"电话")), c.phoneNumber);
    // Noted in 其它 (the card's NOTE, which every other client shows) and in 备注.
    for (const QString& column : {s(u"其它"), s(u"备注")}) {
        EXPECT_EQ(here[s(u"甲")].value(column).contains(kConflictHeading), c.conflictNoted) << column.toStdString();
        if (c.conflictNoted) {
            // The noted value is the server's, which lost. The literal 9 fits because the one case
            // with a noted conflict has the phone set 手机 to 9.
            EXPECT_TRUE(here[s(u"甲")].value(column).contains(s(u"手机：9"))) << column.toStdString();
        }
    }

    // The server holds what this computer holds, the conflict in the card's NOTE for every client to
    // see, and a second computer gets the same.
    const auto cards = items(kContacts);
    // One card also where the phone had deleted it: the changed record was uploaded again, and no
    // second copy was made beside it.
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards.begin()->second.contains(QStringLiteral("NOTE:") + kConflictHeading), c.conflictNoted)
        << cards.begin()->second.toStdString();
    Computer other(server.url());
    ASSERT_TRUE(other.sync().ok());
    EXPECT_EQ(other.records(contactBook()), pc.records(contactBook()));
    // The conflict note written by the merge is already on the server, so it must not look like a
    // fresh local change and go up again.
    EXPECT_EQ(pc.sync().sent, 0);
}

// All four start from 手机 1 and an empty 电话. The last case leaves its phone function empty, so the
// card is deleted on the server while 手机 becomes 5 here; the 5 stays and goes up again.
INSTANTIATE_TEST_SUITE_P(
    Conflicts, SyncConflictTest,
    ::testing::Values(
        ConflictCase{"SameField",
                     [](Computer& pc) { pc.edit(contactBook(), s(u"甲"), s(u"手机"), QStringLiteral("5")); },
                     [](const QString& card) {
                         // Base 1, here 5, phone 9: the same field has two new values, so 5 is
                         // kept, 9 goes into the note and one conflict is counted.
                         return QString(card).replace(QStringLiteral("CELL:1"), QStringLiteral("CELL:9"));
                     },
                     QStringLiteral("5"), QString(), true},
        ConflictCase{"OtherFields",
                     [](Computer& pc) { pc.edit(contactBook(), s(u"甲"), s(u"手机"), QStringLiteral("5")); },
                     [](const QString& card) {
                         // Adds a home number just before the end of the card and leaves the
                         // mobile at 1. As 手机 changed only here and 电话 only there, the result is 5
                         // and 77 without a conflict.
                         return QString(card).replace(QStringLiteral("END:VCARD"),
                                                      QStringLiteral("TEL;TYPE=HOME:77\r\nEND:VCARD"));
                     },
                     QStringLiteral("5"), QStringLiteral("77"), false},
        ConflictCase{"DeletedHereChangedThere", [](Computer& pc) { pc.remove(contactBook(), s(u"甲")); },
                     [](const QString& card) {
                         // The record was removed here, but the phone's 9 is newer than what was
                         // removed, so it comes back with 9 and no conflict is noted.
                         return QString(card).replace(QStringLiteral("CELL:1"), QStringLiteral("CELL:9"));
                     },
                     QStringLiteral("9"), QString(), false},
        ConflictCase{"ChangedHereDeletedThere",
                     [](Computer& pc) { pc.edit(contactBook(), s(u"甲"), s(u"手机"), QStringLiteral("5")); },
                     {},
                     QStringLiteral("5"),
                     QString(),
                     false}),
    [](const ::testing::TestParamInfo<ConflictCase>& test) { return std::string(test.param.name); });

TEST_F(SyncRunTest, TwoComputersConverge)
{
    Computer home(server.url());
    Computer office(server.url());
    home.add(contactBook(), contact(s(u"家"), QStringLiteral("1")));
    office.add(contactBook(), contact(s(u"办"), QStringLiteral("2")));
    office.add(memoBook(),
               {{s(u"日期"), QStringLiteral("2026-12-15")},
                {s(u"标题"), s(u"开会")},
                {s(u"内容"), QString()},
                {s(u"分组"), s(u"甲组")}});
    // One round is not enough: in the first, home syncs before office has uploaded anything.
    // Office gets 家 in that round, while home sees 办 and the memo only in the second.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(home.sync().ok());
        ASSERT_TRUE(office.sync().ok());
    }
    EXPECT_EQ(home.records(contactBook()), office.records(contactBook()));
    EXPECT_EQ(home.records(memoBook()), office.records(memoBook()));
    EXPECT_EQ(home.records(contactBook()).size(), 2u);

    home.edit(memoBook(), s(u"开会"), s(u"内容"), s(u"带电脑"));
    office.remove(contactBook(), s(u"家"));
    // The order carries both changes across: home sends the memo's new text, office receives it
    // and sends its deletion, and home's second sync takes that deletion over.
    ASSERT_TRUE(home.sync().ok());
    ASSERT_TRUE(office.sync().ok());
    ASSERT_TRUE(home.sync().ok());
    EXPECT_EQ(home.records(contactBook()), office.records(contactBook()));
    EXPECT_EQ(home.records(memoBook()), office.records(memoBook()));
    EXPECT_EQ(office.records(memoBook())[s(u"开会")].value(s(u"内容")), s(u"带电脑"));
    EXPECT_EQ(home.records(contactBook()).size(), 1u);
}

TEST_F(SyncRunTest, ASyncCutOffGoesOnWithNothingLostOrDoubled)
{
    // Sixty records give the upload many separate items, so a cut can leave some of them on the
    // server and others not.
    Computer pc(server.url());
    for (int i = 0; i < 60; ++i)
        pc.add(contactBook(), contact(QStringLiteral("人%1").arg(i), QString::number(i)));
    // The server dies as the uploads start.
    const SyncOutcome cut = pc.sync(test::RadicaleServer::password(),
                                    [&](SyncRun&) { QTimer::singleShot(30, [&] { server.kill(); }); });
    // The server went away in mid-sync, which is a failure that may pass, so besides failing the
    // outcome has to say that trying again makes sense.
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.worthRetrying());
    // pc keeps the address it was built with, so the server has to come back under the same one,
    // still holding whatever was uploaded before the cut.
    ASSERT_TRUE(server.restart());
    const SyncOutcome resumed = pc.sync();
    ASSERT_TRUE(resumed.ok()) << resumed.failure.toStdString();
    // Exactly 60 on each side: fewer would mean lost records, more would mean that cards stored
    // before the cut were sent again as new ones or came down as strangers.
    EXPECT_EQ(items(kContacts).size(), 60u);
    EXPECT_EQ(pc.records(contactBook()).size(), 60u);
    // This runs two syncs, one for each counter, and neither may find anything left to move.
    EXPECT_EQ(pc.sync().sent + pc.sync().received, 0);
    Computer other(server.url());
    ASSERT_TRUE(other.sync().ok());
    EXPECT_EQ(other.records(contactBook()), pc.records(contactBook()));
}

TEST_F(SyncRunTest, AnItemChangedOnTheServerDuringTheSyncIsMergedNotOverwritten)
{
    Computer pc(server.url());
    pc.add(contactBook(), contact(s(u"甲"), QStringLiteral("1")));
    pc.add(contactBook(), contact(s(u"乙"), QStringLiteral("2")));
    ASSERT_TRUE(pc.sync().ok());
    QString pathOfA;
    QString pathOfB;
    // The conditional picks which variable is assigned. Whatever is not 甲 is taken for 乙, which
    // holds because the server has just these two cards.
    for (const auto& [path, text] : items(kContacts))
        (text.contains(s(u"FN:甲")) ? pathOfA : pathOfB) = path;
    // 甲 changes on the phone, so that something comes down; 乙 changes here, and the phone changes
    // it again while the sync is between its listing and its upload.
    ASSERT_EQ(
        phonePut(pathOfA, items(kContacts).at(pathOfA).replace(QStringLiteral("CELL:1"), QStringLiteral("CELL:100"))),
        201);
    pc.edit(contactBook(), s(u"乙"), s(u"手机"), QStringLiteral("20"));
    // Runs when downloaded records have been written locally, so it needs 甲's change to fire. It
    // reads the card as it is now, with 手机 still 2, adds 电话 88 and stores it, so the card is no
    // longer the one this sync listed.
    pc.hooks.recordsWritten = [&](const QString&, const std::vector<qint64>&) {
        QString text = QString::fromUtf8(server.request("GET", pathOfB).body);
        text.replace(QStringLiteral("END:VCARD"), QStringLiteral("TEL;TYPE=HOME:88\r\nEND:VCARD"));
        phonePut(pathOfB, text);
    };
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    const auto here = pc.records(contactBook());
    // From base 2 and no 电话, this side made it 20 and the phone added 88. Both survive here and,
    // as checked below, on the server; a plain overwrite would have lost the 88.
    EXPECT_EQ(here.at(s(u"乙")).value(s(u"手机")), QStringLiteral("20"));
    EXPECT_EQ(here.at(s(u"乙")).value(s(u"电话")), QStringLiteral("88"));
    const QString there = QString::fromUtf8(server.request("GET", pathOfB).body);
    EXPECT_TRUE(there.contains(QStringLiteral("CELL:20")));
    EXPECT_TRUE(there.contains(QStringLiteral("HOME:88")));
}

TEST_F(SyncRunTest, ARecordBeingEditedWaitsForItsEdit)
{
    Computer pc(server.url());
    pc.add(contactBook(), contact(s(u"甲"), QStringLiteral("1")));
    ASSERT_TRUE(pc.sync().ok());
    const auto [path, text] = *items(kContacts).begin();
    ASSERT_EQ(phonePut(path, QString(text).replace(QStringLiteral("CELL:1"), QStringLiteral("CELL:9"))), 201);
    // Claims that every record is open in an editor, so the phone's 9 may not be written under the
    // user's hands.
    pc.hooks.isBeingEdited = [](const QString&, qint64) { return true; };
    const SyncOutcome held = pc.sync();
    EXPECT_TRUE(held.held);
    EXPECT_EQ(pc.records(contactBook())[s(u"甲")].value(s(u"手机")), QStringLiteral("1"));
    // Clearing the hook ends the edit; nothing changes on the server between the two syncs.
    pc.hooks.isBeingEdited = {};
    const SyncOutcome after = pc.sync();
    // The change held back must still count as outstanding. Had the first sync recorded it as
    // done, this one would find nothing new and 手机 would stay at 1.
    EXPECT_EQ(after.received, 1);
    EXPECT_EQ(pc.records(contactBook())[s(u"甲")].value(s(u"手机")), QStringLiteral("9"));
}

TEST_F(SyncRunTest, FaultsStopTheSyncAndChangeNothing)
{
    Computer pc(server.url());
    pc.add(contactBook(), contact(s(u"甲"), QStringLiteral("1")));
    const SyncOutcome refused = pc.sync(QStringLiteral("wrong"));
    EXPECT_EQ(refused.status, 401);
    // The same password would be refused again, so an authentication failure is not worth
    // repeating, unlike the dead server below.
    EXPECT_FALSE(refused.worthRetrying());
    EXPECT_TRUE(refused.failure.contains(s(u"用户名或密码"))) << refused.failure.toStdString();
    EXPECT_TRUE(items(kContacts).empty());

    server.kill();
    const SyncOutcome down = pc.sync();
    // Status 0 means that no HTTP answer came at all, as opposed to an answer with an error code.
    EXPECT_EQ(down.status, 0);
    EXPECT_TRUE(down.worthRetrying());
    EXPECT_TRUE(down.failure.contains(QStringLiteral("127.0.0.1"))) << down.failure.toStdString();
    EXPECT_EQ(pc.records(contactBook()).size(), 1u);
    // The failure is also stored with the account in the data file, so it can be read after the
    // outcome object is gone.
    EXPECT_TRUE(readAccount(*pc.db)->lastResult.startsWith(s(u"失败")));
}

// A fault of the file met in the middle of a sync (here a state table that lacks its columns) stops
// the sync with the engine's text; it never leaves the network's callbacks, where it would end the program.
TEST_F(SyncRunTest, AFaultOfTheFileStopsTheSyncWithItsText)
{
    Computer pc(server.url());
    pc.add(contactBook(), contact(s(u"甲"), QStringLiteral("1")));
    // Swapped behind the open database, so the table exists and opening it raised no error; the
    // fault appears only when the sync uses a column that is not there.
    pc.db->exec(s(u"DROP TABLE 同步状态"));
    pc.db->exec(s(u"CREATE TABLE 同步状态 (id INTEGER PRIMARY KEY, 书 TEXT)"));
    const SyncOutcome outcome = pc.sync();
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.failure.contains(QStringLiteral("no such column"))) << outcome.failure.toStdString();
    // The fault strikes before the contact is uploaded, so the server is left without a card that
    // the file could not keep track of.
    EXPECT_TRUE(items(kContacts).empty());
}

TEST_F(SyncRunTest, PlainHttpGoesOnlyToThisMachine)
{
    // refusalOf() returns the reason for a refusal as text, so an empty string means the address
    // may be used. Plain http passes only for the loopback names here; the same scheme with
    // another host is refused with a text that mentions https.
    EXPECT_TRUE(DavClient::refusalOf(QUrl(QStringLiteral("http://127.0.0.1:5232/"))).isEmpty());
    EXPECT_TRUE(DavClient::refusalOf(QUrl(QStringLiteral("http://localhost/dav/"))).isEmpty());
    EXPECT_TRUE(DavClient::refusalOf(QUrl(QStringLiteral("https://dav.example.com/"))).isEmpty());
    EXPECT_TRUE(
        DavClient::refusalOf(QUrl(QStringLiteral("http://dav.example.com/"))).contains(QStringLiteral("https")));
    EXPECT_FALSE(DavClient::refusalOf(QUrl(QStringLiteral("ftp://dav.example.com/"))).isEmpty());
    // Spaces around typed input are dropped, and a missing scheme becomes https, not http.
    EXPECT_EQ(DavClient::addressOf(QStringLiteral(" dav.example.com ")),
              QUrl(QStringLiteral("https://dav.example.com")));

    Computer pc(server.url());
    Account account = *readAccount(*pc.db);
    // Only the collection's address is changed, while the account's server stays on this machine.
    // The rule therefore has to be applied to the addresses a sync uses, not just to the one the
    // user typed.
    account.addressbook = QStringLiteral("http://example.com/alice/contacts/");
    writeAccount(*pc.db, account);
    const SyncOutcome outcome = pc.sync();
    EXPECT_TRUE(outcome.failure.contains(QStringLiteral("https"))) << outcome.failure.toStdString();
}

// A server whose certificate Qt does not trust: the sync stops, says what is wrong with the certificate
// and shows its fingerprint, and is not retried as a network failure would be.
TEST(SyncCertificateTest, AnUntrustedCertificateStopsTheSyncUntilTheUserTrustsExactlyIt)
{
    test::SelfSignedServer home;
    ASSERT_TRUE(home.isListening());
    const QString fingerprint = home.fingerprint();

    test::TempFolder folder;
    const QString path = folder.path(QStringLiteral("jnh.dat"));
    store::createDataFile(path, test::testKey(), test::seedContent());
    auto db = store::openDataFile(path, test::testKey());
    Account account;
    account.server = home.url().toString();
    account.user = QStringLiteral("alice");
    account.addressbook = account.server + QStringLiteral("alice/contacts/");
    DavClient client(account.user, QStringLiteral("secret"));
    SyncOutcome outcome;
    QEventLoop wait;
    // Each call stores the account with the given fingerprint and runs one sync with it. The
    // signal is connected before start(), and the local event loop keeps run alive until the
    // outcome is copied. The timer bounds the wait at 20 seconds, so a sync that never finishes
    // cannot hang the tests.
    const auto syncWith = [&](const QString& trusted) {
        account.trustedCertificate = trusted;
        writeAccount(*db, account);
        SyncRun run(client, *db, account);
        QObject::connect(&run, &SyncRun::finished, &wait, [&](const SyncOutcome& o) {
            outcome = o;
            wait.quit();
        });
        run.start();
        QTimer::singleShot(20000, &wait, &QEventLoop::quit);
        wait.exec();
    };
    // An empty fingerprint means that the user has trusted no certificate yet.
    syncWith(QString());
    EXPECT_TRUE(outcome.certificateRefused);
    EXPECT_FALSE(outcome.worthRetrying());
    EXPECT_TRUE(outcome.failure.startsWith(s(u"服务器的证书不可信：证书是服务器自己签发的")))
        << outcome.failure.toStdString();
    EXPECT_TRUE(outcome.failure.contains(fingerprint)) << outcome.failure.toStdString();
    EXPECT_TRUE(readAccount(*db)->lastResult.contains(fingerprint));
    EXPECT_EQ(outcome.certificate, fingerprint);

    // Trusted, by its fingerprint as typed (small letters, no colons): the request goes through, and
    // the server's answer (a refused password here) is the sync's.
    syncWith(QString(fingerprint).remove(QLatin1Char(':')).toLower());
    EXPECT_FALSE(outcome.certificateRefused) << outcome.failure.toStdString();
    // A 401 can only come from the server itself, so it proves that the connection was set up and
    // the request was sent.
    EXPECT_EQ(outcome.status, 401) << outcome.failure.toStdString();

    // Another certificate than the one trusted: refused again, with both fingerprints.
    const QString other = QStringLiteral("00:") + fingerprint.mid(3);
    syncWith(other);
    EXPECT_TRUE(outcome.certificateRefused);
    EXPECT_TRUE(outcome.failure.contains(s(u"证书换过了：信任的是 ") + other + s(u"，服务器现在的是 ") + fingerprint))
        << outcome.failure.toStdString();
}

TEST_F(SyncRunTest, ARefusedSyncTokenFallsBackToTheEtagWalk)
{
    Computer pc(server.url());
    pc.add(contactBook(), contact(s(u"甲"), QStringLiteral("1")));
    ASSERT_TRUE(pc.sync().ok());
    const auto [path, text] = *items(kContacts).begin();
    ASSERT_EQ(phonePut(path, QString(text).replace(QStringLiteral("CELL:1"), QStringLiteral("CELL:9"))), 201);
    ASSERT_EQ(phonePut(kContacts + QStringLiteral("p.vcf"), card(QStringLiteral("p"), s(u"乙"), QStringLiteral("2"))),
              201);
    Account account = *readAccount(*pc.db);
    // A token the server never handed out. The sync must not fail over it, but has to find the
    // changes by comparing the items themselves.
    account.addressbookToken = QStringLiteral(
        "http://radicale.org/ns/sync/0000000000000000000000000000000000000000000000000000000000000000");
    writeAccount(*pc.db, account);
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    // 甲 changed and 乙 new. 甲 has to be matched with the record already here, which is why the book
    // ends with 2 records and not 3.
    EXPECT_EQ(outcome.received, 2);
    EXPECT_EQ(pc.records(contactBook())[s(u"甲")].value(s(u"手机")), QStringLiteral("9"));
    EXPECT_EQ(pc.records(contactBook()).size(), 2u);
}

TEST_F(SyncRunTest, AnUnreadableItemIsListedAndTheRestGoesOn)
{
    Computer pc(server.url());
    // The card is well formed, but FN and all parts of N are empty, so it has no name to make a
    // contact from.
    ASSERT_EQ(phonePut(kContacts + QStringLiteral("bad.vcf"),
                       QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bad\r\nFN:\r\nN:;;;;\r\nEND:VCARD\r\n")),
              201);
    ASSERT_EQ(
        phonePut(kContacts + QStringLiteral("good.vcf"), card(QStringLiteral("good"), s(u"好"), QStringLiteral("1"))),
        201);
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    // The bad card is not counted as received and does not make the outcome a failure; it shows up
    // only in problems, led by its file name.
    EXPECT_EQ(outcome.received, 1);
    ASSERT_EQ(outcome.problems.size(), 1);
    EXPECT_TRUE(outcome.problems.front().startsWith(QStringLiteral("bad.vcf")));
    EXPECT_EQ(readAccount(*pc.db)->problems, outcome.problems);
}

// A backup taken before later syncs, restored: nothing the backup does not know is deleted on the
// server; what the server deleted since goes to the bin unless it was changed here.
TEST_F(SyncRunTest, ARestoredBackupDeletesNothingOnTheServerItDoesNotKnow)
{
    Computer pc(server.url());
    pc.add(contactBook(), contact(s(u"留"), QStringLiteral("1")));
    pc.add(contactBook(), contact(s(u"删"), QStringLiteral("2")));
    pc.add(contactBook(), contact(s(u"改"), QStringLiteral("3")));
    ASSERT_TRUE(pc.sync().ok());
    pc.edit(contactBook(), s(u"改"), s(u"手机"), QStringLiteral("33")); // changed here, not yet synced
    const QString backup = pc.folder.path(QStringLiteral("backup.dat"));
    // Closes the database before its file is copied, so that the copy is taken from a file nobody
    // has open; open() then carries on with the original.
    pc.db.reset();
    ASSERT_TRUE(QFile::copy(pc.path, backup));
    pc.open();

    // After the backup: a new record synced from here, one from the phone; 删 and 改 deleted there.
    pc.add(contactBook(), contact(s(u"新"), QStringLiteral("4")));
    // This sync also sends 改 with 33, which the backup still holds as a change not yet sent.
    ASSERT_TRUE(pc.sync().ok());
    ASSERT_EQ(
        phonePut(kContacts + QStringLiteral("phone.vcf"), card(QStringLiteral("phone"), s(u"机"), QStringLiteral("5"))),
        201);
    for (const auto& [path, text] : items(kContacts)) {
        if (text.contains(s(u"FN:删")) || text.contains(s(u"FN:改"))) {
            ASSERT_EQ(server.request("DELETE", path).status, 200);
        }
    }

    pc.db.reset();
    // QFile::copy() does not overwrite an existing file, so the current one has to go first.
    ASSERT_TRUE(QFile::remove(pc.path));
    ASSERT_TRUE(QFile::copy(backup, pc.path));
    pc.open();
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    const auto here = pc.records(contactBook());
    // 新 was made on this computer, but the restored file has never heard of it. It therefore comes
    // down like the phone's card, instead of being taken for something deleted here.
    EXPECT_EQ(here.count(s(u"新")), 1u);
    EXPECT_EQ(here.count(s(u"机")), 1u);
    EXPECT_EQ(here.count(s(u"删")), 0u);
    // Changed here and deleted there: the change wins and the card goes up again. 删 was untouched
    // here, so it follows the server's deletion and is the one record in the bin.
    EXPECT_EQ(here.at(s(u"改")).value(s(u"手机")), QStringLiteral("33"));
    EXPECT_EQ(store::bin::count(*pc.db, store::tableDef(store::tables::kContact)), 1);
    std::map<QString, int> names;
    for (const auto& [path, text] : items(kContacts)) {
        // Adding false still creates the key, so 删 appears with 0, and a card stored twice would
        // show as 2. One comparison thus covers missing, doubled and revived cards.
        for (const char16_t* name : {u"留", u"新", u"机", u"改", u"删"})
            names[QString::fromUtf16(name)] += text.contains(QStringLiteral("FN:") + QString::fromUtf16(name));
    }
    EXPECT_EQ(names,
              (std::map<QString, int>{{s(u"留"), 1}, {s(u"新"), 1}, {s(u"机"), 1}, {s(u"改"), 1}, {s(u"删"), 0}}));
}

TEST_F(SyncRunTest, DiscoveryFindsTheCollectionsByName)
{
    DavClient client(test::RadicaleServer::user(), test::RadicaleServer::password());
    Found found;
    QEventLoop wait;
    // discover() reports through its callback, which copies the result and ends the loop; the
    // Found passed in is not used after the callback returns.
    discover(client, server.url().toString(), [&](const Found& f) {
        found = f;
        wait.quit();
    });
    wait.exec();
    ASSERT_TRUE(found.failure.isEmpty()) << found.failure.toStdString();
    ASSERT_EQ(found.addressbooks.size(), 1u);
    ASSERT_EQ(found.taskLists.size(), 1u);
    EXPECT_EQ(found.addressbooks.front().name, s(u"通讯录"));
    // The address found is complete, with scheme, host and port, and equals the server's own
    // address for that path.
    EXPECT_EQ(found.addressbooks.front().url, server.url(kContacts));
    EXPECT_EQ(found.taskLists.front().name, s(u"任务"));

    // A client of its own for the wrong password, so the good one can be used again below.
    DavClient wrong(test::RadicaleServer::user(), QStringLiteral("wrong"));
    discover(wrong, server.url().toString(), [&](const Found& f) {
        found = f;
        wait.quit();
    });
    wait.exec();
    EXPECT_EQ(found.status, 401);

    // Typed without a scheme, the address is tried over https: this machine's http server is named
    // with the address to type, and nothing goes over http unasked.
    const QString typed = QStringLiteral("127.0.0.1:%1").arg(server.url().port());
    // found is replaced as a whole by each callback, so the empty address books checked below
    // belong to this call and not to the first one.
    discover(client, typed, [&](const Found& f) {
        found = f;
        wait.quit();
    });
    wait.exec();
    EXPECT_TRUE(found.addressbooks.empty());
    EXPECT_TRUE(found.failure.contains(s(u"不加密的 http"))) << found.failure.toStdString();
    EXPECT_TRUE(found.failure.contains(QStringLiteral("请填写 http://") + typed + QLatin1Char('/')))
        << found.failure.toStdString();
}

} // namespace
