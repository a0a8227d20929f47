/*
 * Sends hand-written WebDAV requests to a live Radicale server and checks what readMultistatus and
 * readTodo make of the replies. The requests go through propfind and report, which pass the answer
 * to multistatus, where the 207 status and the parse are checked, or straight to the server where
 * a plain status is wanted. Later requests are built from earlier replies: the principal found at
 * the root is the next path asked, the ETag of the upload guards the deletion, and the first sync
 * token is sent back to learn what changed since. SetUp makes the collections first, because the
 * tests address them by fixed paths.
 */
#include "support/RadicaleServer.h"
#include "support/Text.h"
#include "sync/MemoTodo.h"
#include "sync/Multistatus.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

using namespace jnh;
using namespace jnh::sync;
using jnh::test::s;

namespace {

// The readers against what a real server answers: discovery from the well-known address to the
// collections, and a task put, reported, fetched and deleted.
class RadicaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps googletest from running the test body, so a server that
        // did not start gives its own error text instead of a row of failed requests.
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(server.makeCollections());
    }

    // Depth "0" asks about the path itself, "1" adds its direct members. props is pasted in as raw
    // XML and can use just the prefixes bound here: none for DAV:, A for CardDAV, C for CalDAV.
    Multistatus propfind(const QString& path, const char* depth, const char* props)
    {
        const QByteArray body = QByteArray("<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\" "
                                           "xmlns:A=\"urn:ietf:params:xml:ns:carddav\" "
                                           "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><prop>")
            + props + "</prop></propfind>";
        return multistatus(server.request("PROPFIND", path, body, {{"Depth", depth}}));
    }
    Multistatus report(const QString& path, const QByteArray& body)
    {
        return multistatus(server.request("REPORT", path, body, {{"Depth", "1"}}));
    }
    static Multistatus multistatus(const test::RadicaleServer::Answer& answer)
    {
        // ASSERT macros need a void function, so failures are recorded with EXPECT and an empty
        // Multistatus is returned. Callers therefore assert the number of responses before they
        // index them.
        EXPECT_EQ(answer.status, 207) << answer.body.toStdString();
        QString why;
        std::optional<Multistatus> read = readMultistatus(answer.body, &why);
        EXPECT_TRUE(read) << why.toStdString();
        return read.value_or(Multistatus{});
    }

    test::RadicaleServer server;
};

TEST_F(RadicaleTest, DiscoveryLeadsFromTheServerToTheUsersCollections)
{
    // The redirect itself is checked, not its target; the walk below starts again from the root.
    const test::RadicaleServer::Answer wellKnown = server.request("PROPFIND", QStringLiteral("/.well-known/carddav"));
    EXPECT_TRUE(wellKnown.status >= 301 && wellKnown.status <= 308) << wellKnown.status;

    const Multistatus root = propfind(QStringLiteral("/"), "0", "<current-user-principal/>");
    ASSERT_EQ(root.responses.size(), 1U);
    const QString principal = root.responses[0].principal;
    EXPECT_EQ(principal, QStringLiteral("/alice/"));

    // Both homes are the principal's own path on this server, so the one Depth 1 listing below
    // finds the contacts and the tasks.
    const Multistatus homes = propfind(principal, "0", "<A:addressbook-home-set/><C:calendar-home-set/>");
    ASSERT_EQ(homes.responses.size(), 1U);
    EXPECT_EQ(homes.responses[0].addressbookHome, principal);
    EXPECT_EQ(homes.responses[0].calendarHome, principal);

    const Multistatus collections = propfind(principal, "1",
                                             "<resourcetype/><displayname/><C:supported-calendar-component-set/>");
    // A Depth 1 listing also holds the home itself, and its order is not fixed, so collections are
    // looked up by href.
    const auto find = [&](const QString& href) {
        return std::find_if(collections.responses.begin(), collections.responses.end(),
                            [&](const DavResponse& r) { return r.href == href; });
    };
    const auto contacts = find(QStringLiteral("/alice/contacts/"));
    const auto tasks = find(QStringLiteral("/alice/tasks/"));
    ASSERT_NE(contacts, collections.responses.end());
    ASSERT_NE(tasks, collections.responses.end());
    EXPECT_TRUE(contacts->resourceTypes.contains(QStringLiteral("addressbook")));
    EXPECT_EQ(contacts->displayName, s(u"通讯录"));
    EXPECT_TRUE(tasks->resourceTypes.contains(QStringLiteral("calendar")));
    // The whole list is compared: a collection that took VEVENT besides VTODO would fail.
    EXPECT_EQ(tasks->components, QStringList{QStringLiteral("VTODO")});
    EXPECT_EQ(tasks->displayName, s(u"任务"));
}

TEST_F(RadicaleTest, ATaskPutIsReportedFetchedAsItWasAndItsDeletionReported)
{
    const Todo memo{
        QStringLiteral("memo-1@jinnanghe"),
        {{s(u"日期"), QStringLiteral("2026-12-24")}, {s(u"标题"), s(u"买礼物")}, {s(u"内容"), s(u"给妈妈\n给爸爸")}},
        s(u"家庭")};
    // If-None-Match with * lets the PUT create the item but not overwrite one, and 201 confirms
    // that it was created.
    const test::RadicaleServer::Answer put = server.request(
        "PUT", QStringLiteral("/alice/tasks/memo-1.ics"),
        todoText(memo, QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc())).toUtf8(),
        {{"Content-Type", "text/calendar; charset=utf-8"}, {"If-None-Match", "*"}});
    ASSERT_EQ(put.status, 201) << put.body.toStdString();

    // An empty sync-token asks for the full listing, together with a token to start from next
    // time.
    const QByteArray syncFromNothing = "<?xml version=\"1.0\"?><sync-collection xmlns=\"DAV:\"><sync-token/>"
                                       "<sync-level>1</sync-level><prop><getetag/></prop></sync-collection>";
    const Multistatus first = report(QStringLiteral("/alice/tasks/"), syncFromNothing);
    ASSERT_EQ(first.responses.size(), 1U);
    EXPECT_EQ(first.responses[0].href, QStringLiteral("/alice/tasks/memo-1.ics"));
    // The ETag in the PUT's answer and the one in the report name the same version, so either can
    // guard a later request.
    EXPECT_EQ(first.responses[0].etag, QString::fromUtf8(put.header("ETag")));
    EXPECT_FALSE(first.syncToken.isEmpty());

    const Multistatus fetched = report(QStringLiteral("/alice/tasks/"),
                                       "<?xml version=\"1.0\"?><C:calendar-multiget xmlns=\"DAV:\" "
                                       "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><prop><getetag/><C:calendar-data/>"
                                       "</prop><href>/alice/tasks/memo-1.ics</href></C:calendar-multiget>");
    ASSERT_EQ(fetched.responses.size(), 1U);
    QString why;
    const std::optional<Todo> back = readTodo(fetched.responses[0].data, &why);
    ASSERT_TRUE(back) << why.toStdString();
    EXPECT_EQ(back->uid, memo.uid);
    EXPECT_EQ(back->category, memo.category);
    for (const auto& field : memo.memo)
        EXPECT_EQ(back->memo.value(field.first), field.second) << field.first.toStdString();

    // If-Match deletes the task just as long as it is still the version that was uploaded.
    EXPECT_EQ(
        server.request("DELETE", QStringLiteral("/alice/tasks/memo-1.ics"), {}, {{"If-Match", put.header("ETag")}})
            .status,
        200);
    const Multistatus since = report(
        QStringLiteral("/alice/tasks/"),
        "<?xml version=\"1.0\"?><sync-collection xmlns=\"DAV:\"><sync-token>" + first.syncToken.toUtf8()
            + "</sync-token><sync-level>1</sync-level><prop><getetag/></prop></sync-collection>");
    ASSERT_EQ(since.responses.size(), 1U);
    // The report as a whole answers 207; a deleted item is told by the 404 inside its own
    // response.
    EXPECT_EQ(since.responses[0].status, 404);
    EXPECT_NE(since.syncToken, first.syncToken);
}

} // namespace
