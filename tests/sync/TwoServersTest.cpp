#include "store/engine/Schema.h"
#include "store/file/RecycleBin.h"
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
    ASSERT_EQ(first.sent, 1);

    // Another client deletes the card this computer just sent.
    const auto listing = server.request("PROPFIND", contacts, {}, {{"Depth", "1"}});
    static const QRegularExpression card(QStringLiteral("<(?:\\w+:)?href>([^<]*\\.vcf)</"));
    const QString path = card.match(QString::fromUtf8(listing.body)).captured(1);
    ASSERT_FALSE(path.isEmpty()) << listing.body.toStdString();
    const int deleted = server.request("DELETE", path).status;
    ASSERT_TRUE(deleted == 200 || deleted == 204) << deleted;

    const SyncOutcome second = pc.sync();
    ASSERT_TRUE(second.ok()) << second.failure.toStdString();
    EXPECT_EQ(second.received, 1);
    EXPECT_TRUE(pc.records(contactBook()).empty());
    EXPECT_EQ(store::bin::count(*pc.db, store::tableDef(store::tables::kContact)), 1);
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
