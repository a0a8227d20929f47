/*
 * Drives one computer's sync against a live server and judges the result by what a plain HTTP
 * client sees there. The scenarios are templates over the server type, which needs url() and
 * request(); the tests at the end start a server and pass it in with the paths of its contact and
 * task collections. SyncComputer holds the local side and server.request plays the other device.
 * The order in which their changes and the sync() calls alternate is what is being tested. An
 * ASSERT ends just the template it stands in, so the tests do nothing after that call.
 */
#include "store/engine/Schema.h"
#include "store/file/RecycleBin.h"
#include "support/PhoneItems.h"
#include "support/RadicaleServer.h"
#include "support/SyncComputer.h"
#include "support/Text.h"
#include "support/XandikosServer.h"
#include "sync/SyncBook.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::sync;
using jnh::test::s;

namespace {

// The same behaviour from both of the servers users run: Radicale, and Xandikos, which lists no
// deletion of an item that did not exist at the sync token given.
template <class Server>
void anItemSentThenDeletedElsewhereIsDeletedHere(Server& server, const QString& contacts, const QString& tasks)
{
    test::SyncComputer pc(server.url(), contacts, tasks);
    pc.add(contactBook(), {{s(u"姓名"), s(u"新人")}, {s(u"手机"), QStringLiteral("1")}});
    const SyncOutcome first = pc.sync();
    ASSERT_TRUE(first.ok()) << first.failure.toStdString();
    // The record must have reached the server in this sync, or the other client would have no card
    // to delete.
    ASSERT_EQ(first.sent, 1);

    // Another client deletes the card this computer just sent.
    const auto listing = server.request("PROPFIND", contacts, {}, {{"Depth", "1"}});
    // The namespace prefix of the tag is optional, so D:href and plain href both match. The path
    // must end in .vcf, which leaves out the collection's own entry, as that ends in a slash.
    static const QRegularExpression card(QStringLiteral("<(?:\\w+:)?href>([^<]*\\.vcf)</"));
    const QString path = card.match(QString::fromUtf8(listing.body)).captured(1);
    ASSERT_FALSE(path.isEmpty()) << listing.body.toStdString();
    // A server may answer a DELETE with a body (200) or without one (204), so both count as done.
    const int deleted = server.request("DELETE", path).status;
    ASSERT_TRUE(deleted == 200 || deleted == 204) << deleted;

    const SyncOutcome second = pc.sync();
    ASSERT_TRUE(second.ok()) << second.failure.toStdString();
    // A deletion taken over from the server counts as one received change.
    EXPECT_EQ(second.received, 1);
    EXPECT_TRUE(pc.records(contactBook()).empty());
    // The record is moved to the recycle bin and not erased, so the bin holds exactly one contact.
    EXPECT_EQ(store::bin::count(*pc.db, store::tableDef(store::tables::kContact)), 1);
}

// A phone's card and task come down, are changed here in one column each and go back: on the server
// only those lines differ from what the phone put there.
template <class Server> void aPhonesItemsComeBackWhole(Server& server, const QString& contacts, const QString& tasks)
{
    // The file names are joined straight onto the collection paths, so those paths must end in a
    // slash.
    const QString card = contacts + QStringLiteral("phone-card-1.vcf");
    const QString task = tasks + QStringLiteral("phone-task-1.ics");
    for (const auto& [path, text, type] :
         {std::tuple(card, test::phoneCard(), "text/vcard"), std::tuple(task, test::phoneTask(), "text/calendar")}) {
        const int put = server.request("PUT", path, text.toUtf8(), {{"Content-Type", type}}).status;
        ASSERT_TRUE(put == 201 || put == 204) << put;
    }
    // What the server holds of them, which it may have written in its own way.
    const QString cardThere = QString::fromUtf8(server.request("GET", card).body);
    // These two texts are the baseline for the later comparisons. Comparing with phoneCard()
    // itself would blame the sync for lines the server had rewritten on the PUT.
    const QString taskThere = QString::fromUtf8(server.request("GET", task).body);
    // Had the server dropped the photo by itself, the comparison below could not show whether the
    // sync keeps it.
    ASSERT_TRUE(cardThere.contains(QStringLiteral("PHOTO"))) << cardThere.toStdString();

    test::SyncComputer pc(server.url(), contacts, tasks);
    const SyncOutcome first = pc.sync();
    ASSERT_TRUE(first.ok()) << first.failure.toStdString();
    ASSERT_EQ(first.received, 2);
    pc.edit(contactBook(), s(u"赵六"), s(u"手机"), QStringLiteral("139 0000 0000"));
    const QString content = pc.records(memoBook())[s(u"交房租")].value(s(u"内容"));
    ASSERT_TRUE(content.endsWith(s(u"\n转给房东"))) << content.toStdString(); // the due time heads it
    // The new words are appended to the column as it stands, so the due time at its head is
    // untouched. The server's DESCRIPTION has the text without that head: 转给房东 becomes 转给房东，留收据.
    pc.edit(memoBook(), s(u"交房租"), s(u"内容"), content + s(u"，留收据"));
    const SyncOutcome second = pc.sync();
    ASSERT_TRUE(second.ok()) << second.failure.toStdString();
    EXPECT_EQ(second.sent, 2);

    const test::LineChanges cardChanges = test::lineChanges(cardThere,
                                                            QString::fromUtf8(server.request("GET", card).body));
    EXPECT_EQ(cardChanges.added, QStringList{QStringLiteral("TEL;TYPE=CELL:139 0000 0000")});
    EXPECT_EQ(cardChanges.removed.size(), 1) << cardChanges.removed.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(cardChanges.keptInOrder);
    const test::LineChanges taskChanges = test::lineChanges(taskThere,
                                                            QString::fromUtf8(server.request("GET", task).body));
    EXPECT_EQ(taskChanges.added, QStringList{s(u"DESCRIPTION:转给房东，留收据")});
    EXPECT_EQ(taskChanges.removed, QStringList{s(u"DESCRIPTION:转给房东")});
    EXPECT_TRUE(taskChanges.keptInOrder);

    // A file an older version synced keeps no text of the items: the item is read before it is sent.
    pc.db->exec(QStringLiteral("UPDATE 同步状态 SET 条目 = NULL"));
    // The card already carries the 139 number from the second sync, so a fresh baseline is needed.
    // Against cardThere, the removed line would be the phone's first number.
    const QString cardBefore = QString::fromUtf8(server.request("GET", card).body);
    pc.edit(contactBook(), s(u"赵六"), s(u"手机"), QStringLiteral("137 0000 0000"));
    const SyncOutcome third = pc.sync();
    ASSERT_TRUE(third.ok()) << third.failure.toStdString();
    // The task lost its kept text too, but that alone must not make it a change to send.
    EXPECT_EQ(third.sent, 1);
    const test::LineChanges again = test::lineChanges(cardBefore, QString::fromUtf8(server.request("GET", card).body));
    EXPECT_EQ(again.added, QStringList{QStringLiteral("TEL;TYPE=CELL:137 0000 0000")});
    EXPECT_EQ(again.removed, QStringList{QStringLiteral("TEL;TYPE=CELL:139 0000 0000")});
}

TEST(TwoServersTest, APhonesItemsComeBackWholeFromRadicale)
{
    test::RadicaleServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // The collections have to exist before the first item is put into them.
    ASSERT_TRUE(server.makeCollections());
    aPhonesItemsComeBackWhole(server, QStringLiteral("/alice/contacts/"), QStringLiteral("/alice/tasks/"));
}

TEST(TwoServersTest, APhonesItemsComeBackWholeFromXandikos)
{
    // Checked before the server object is made: GTEST_SKIP returns from the test, so nothing is
    // started.
    if (!test::XandikosServer::isInstalled())
        GTEST_SKIP() << "xandikos is not installed (Debian's package xandikos; scripts/setup.sh installs it)";
    test::XandikosServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    aPhonesItemsComeBackWhole(server, test::XandikosServer::contacts(), test::XandikosServer::tasks());
}

TEST(TwoServersTest, AnItemSentThenDeletedElsewhereIsDeletedHereOnRadicale)
{
    test::RadicaleServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    ASSERT_TRUE(server.makeCollections());
    anItemSentThenDeletedElsewhereIsDeletedHere(server, QStringLiteral("/alice/contacts/"),
                                                QStringLiteral("/alice/tasks/"));
}

TEST(TwoServersTest, AnItemSentThenDeletedElsewhereIsDeletedHereOnXandikos)
{
    if (!test::XandikosServer::isInstalled())
        GTEST_SKIP() << "xandikos is not installed (Debian's package xandikos; scripts/setup.sh installs it)";
    test::XandikosServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    anItemSentThenDeletedElsewhereIsDeletedHere(server, test::XandikosServer::contacts(),
                                                test::XandikosServer::tasks());
}

} // namespace
