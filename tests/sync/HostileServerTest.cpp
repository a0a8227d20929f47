#include "store/engine/Schema.h"
#include "store/file/RecycleBin.h"
#include "support/FakeDavServer.h"
#include "support/SyncComputer.h"
#include "support/Text.h"
#include "sync/DavClient.h"
#include "sync/Discovery.h"
#include "sync/LocalBook.h"
#include "sync/SyncBook.h"
#include "sync/SyncRun.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace jnh;
using namespace jnh::sync;
using jnh::test::FakeDavServer;
using jnh::test::s;
using Answer = FakeDavServer::Answer;
using Request = FakeDavServer::Request;

namespace {

const QString kContacts = QStringLiteral("/alice/contacts/");
const QString kTasks = QStringLiteral("/alice/tasks/");

// Turns the callback-driven search into a plain call: an event loop runs here until the callback
// has copied its result and quit it. After 60 seconds the loop ends anyway and a Found that
// nothing has filled is returned, so a search that never reports shows as a failed expectation
// instead of a hung run.
Found find(DavClient& client, const QString& address)
{
    Found found;
    QEventLoop wait;
    discover(client, address, [&](const Found& f) {
        found = f;
        wait.quit();
    });
    // The loop is the timer's receiver, so when the search ends early the pending shot goes away
    // with it.
    QTimer::singleShot(60000, &wait, &QEventLoop::quit);
    wait.exec();
    return found;
}

// Listings by token and multigets are both REPORT requests, so only the body tells them apart.
bool isListing(const Request& request)
{
    return request.verb == "REPORT" && request.body.contains("sync-collection");
}

// Matches the address book's and the calendar's multiget alike, since both report names end in
// this word.
bool isMultiget(const Request& request)
{
    return request.verb == "REPORT" && request.body.contains("multiget");
}

// The password goes to the origin the user typed and nowhere else, whichever way the server points.
TEST(HostileDiscovery, ARedirectOrAnAddressElsewhereGetsNoPassword)
{
    FakeDavServer elsewhere;
    const QUrl there = elsewhere.url(QStringLiteral("/alice/"));
    // Answers just the question for the user's principal, with an absolute address on the other
    // server. Other requests get nullopt, so the search runs normally until it is pointed away.
    const auto principalThere = [there](const Request& request) -> std::optional<Answer> {
        if (request.verb != "PROPFIND" || !request.body.contains("current-user-principal"))
            return std::nullopt;
        return Answer{207,
                      {},
                      FakeDavServer::multistatus(
                          "<D:response><D:href>/</D:href><D:propstat><D:prop><D:current-user-principal><D:href>"
                          + there.toEncoded()
                          + "</D:href></D:current-user-principal></D:prop>"
                            "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>")};
    };
    // Lets the principal be found here and only then points to the other server, one step later in
    // the search than principalThere.
    const auto homeThere = [there](const Request& request) -> std::optional<Answer> {
        if (request.verb != "PROPFIND" || !request.body.contains("home-set"))
            return std::nullopt;
        return Answer{207,
                      {},
                      FakeDavServer::multistatus(
                          "<D:response><D:href>/alice/</D:href><D:propstat><D:prop><C:addressbook-home-set><D:href>"
                          + there.toEncoded()
                          + "</D:href></C:addressbook-home-set></D:prop>"
                            "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>")};
    };
    const struct {
        const char* name;
        std::function<std::optional<Answer>(const Request&)> misbehave;
        bool offered; // the other address may be taken as the account's
    } cases[] = {
        {"a redirect of the well-known address",
         [there](const Request&) -> std::optional<Answer> {
             return Answer{301, {{"Location", there.toEncoded()}}, {}};
         },
         true},
        {"a redirect to https elsewhere",
         [&elsewhere](const Request&) -> std::optional<Answer> {
             return Answer{
                 301, {{"Location", "https://127.0.0.1:" + QByteArray::number(elsewhere.url().port()) + "/"}}, {}};
         },
         true},
        {"a principal elsewhere", principalThere, true},
        {"a home elsewhere", homeThere, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDavServer home;
        home.misbehave = c.misbehave;
        DavClient client(QStringLiteral("alice"), QStringLiteral("secret"));
        const Found found = find(client, home.url().toString());
        EXPECT_TRUE(found.failure.contains(s(u"密码没有发过去"))) << found.failure.toStdString();
        // The words must name both ends, the address the user typed and the one the server pointed
        // to; the port is what tells the two servers apart.
        EXPECT_TRUE(found.failure.contains(QStringLiteral("127.0.0.1:%1").arg(home.url().port())))
            << found.failure.toStdString();
        EXPECT_TRUE(found.failure.contains(QStringLiteral("127.0.0.1:%1").arg(elsewhere.url().port())))
            << found.failure.toStdString();
        EXPECT_EQ(found.elsewhere.isEmpty(), !c.offered);
        EXPECT_TRUE(found.addressbooks.empty());
        // This server is shared by all the cases and its list is not cleared between them, so a
        // request sent in an earlier case would show here as well.
        EXPECT_TRUE(elsewhere.requests.empty());
    }

    // A client kept to an origin sends nothing anywhere else.
    DavClient kept(QStringLiteral("alice"), QStringLiteral("secret"));
    kept.keepTo(QUrl(QStringLiteral("http://127.0.0.1:1/")));
    DavReply reply;
    // No event loop runs between this call and the checks, so the refusal has to reach the
    // callback before send returns.
    kept.send("GET", elsewhere.url(QStringLiteral("/x")), {}, {}, [&](const DavReply& r) { reply = r; });
    EXPECT_TRUE(reply.failure.contains(s(u"没有发出"))) << reply.failure.toStdString();
    EXPECT_TRUE(elsewhere.requests.empty());
}

TEST(HostileDiscovery, ALoopAndASilentServerEachEndTheSearchWithWhy)
{
    FakeDavServer looping;
    // Every path redirects to itself on the same server. The origin never changes, so it is the
    // loop and not the password rule that has to stop the search.
    looping.misbehave = [&looping](const Request& request) -> std::optional<Answer> {
        return Answer{301, {{"Location", looping.url(request.path).toEncoded()}}, {}};
    };
    DavClient client(QStringLiteral("alice"), QStringLiteral("secret"));
    const Found loop = find(client, looping.url().toString());
    EXPECT_TRUE(loop.failure.contains(s(u"循环"))) << loop.failure.toStdString();

    // One deadline for the whole search: the first address never answers, and no other is tried.
    FakeDavServer silent;
    silent.misbehave = [](const Request&) -> std::optional<Answer> { return Answer{0, {}, {}, Answer::Way::Silent}; };
    DavClient patient(QStringLiteral("alice"), QStringLiteral("secret"));
    DavLimits limits;
    limits.deadlineMs = 1500;
    patient.setLimits(limits);
    const Found quiet = find(patient, silent.url().toString());
    // The message gives whole seconds, so the limit of 1500 ms reads as 1.
    EXPECT_TRUE(quiet.failure.contains(s(u"在 1 秒内没有回答完"))) << quiet.failure.toStdString();
    EXPECT_EQ(silent.requests.size(), 1u);
}

// googletest builds a new fixture for every test, so each one has a server of its own. The
// computers are made in the tests themselves, which lets one server meet several of them.
class HostileServerTest : public ::testing::Test {
protected:
    // `count` contacts 甲0, 甲1 … put by the phone, and synced here.
    void syncedContacts(test::SyncComputer& pc, int count)
    {
        // For i = 3 this puts c3.vcf with the UID c3, the name 甲3 and the mobile number 3. Tests
        // find the item again by its path and the record by its name.
        for (int i = 0; i < count; ++i)
            server.put(
                kContacts + QStringLiteral("c%1.vcf").arg(i),
                FakeDavServer::card(QStringLiteral("c%1").arg(i), s(u"甲") + QString::number(i), QString::number(i)));
        // This first sync also stores the token from which the next listing goes on. A failed
        // ASSERT leaves only this helper, not the test that called it.
        const SyncOutcome first = pc.sync();
        ASSERT_TRUE(first.ok()) << first.failure.toStdString();
        ASSERT_EQ(pc.records(contactBook()).size(), std::size_t(count));
    }

    // Contacts that a sync deletes land in the recycle bin, so this count tells a deletion from a
    // record that never arrived.
    int binned(test::SyncComputer& pc) { return store::bin::count(*pc.db, store::tableDef(store::tables::kContact)); }

    FakeDavServer server;
};

// Hrefs that leave the collection, by dot segments, encoded slashes or another origin: never read,
// written or deleted, and each said once.
TEST_F(HostileServerTest, AnItemOutsideItsCollectionIsNeverTouched)
{
    FakeDavServer elsewhere;
    // A real task, and the target of the first three hrefs below: a sync that followed one of them
    // would find something to read or delete.
    server.put(
        kTasks + QStringLiteral("t.ics"),
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t\r\nSUMMARY:任务\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    server.put(kContacts + QStringLiteral("good.vcf"), FakeDavServer::card(QStringLiteral("good"), s(u"好"), "1"));
    // The first three all lead to /alice/tasks/t.ics once %2e is read as a dot and %2F as a slash.
    // The last has a path inside the address book and differs only in its origin.
    const QStringList outside = {
        kContacts + QStringLiteral("../tasks/t.ics"),
        kContacts + QStringLiteral("%2e%2e/tasks/t.ics"),
        kContacts + QStringLiteral("..%2Ftasks%2Ft.ics"),
        elsewhere.url(kContacts + QStringLiteral("x.vcf")).toString(),
    };
    server.misbehave = [&](const Request& request) -> std::optional<Answer> {
        // Only the address book's listing is changed; the task list is listed normally, which is
        // how its memo still arrives.
        if (!isListing(request) || !request.path.startsWith(kContacts))
            return std::nullopt;
        // One proper item stands among the others, to show that they are left out singly and do
        // not cost the rest of the listing.
        QByteArray responses = FakeDavServer::response(kContacts + QStringLiteral("good.vcf"), "\"g\"");
        for (const QString& href : outside)
            responses += "<D:response><D:href>" + href.toUtf8()
                + "</D:href><D:propstat><D:prop><D:getetag>\"e\""
                  "</D:getetag></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
        return Answer{207, {}, FakeDavServer::multistatus(responses, "http://fake/sync/1")};
    };
    test::SyncComputer pc(server.url());
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    EXPECT_EQ(pc.records(contactBook()).size(), 1u);
    EXPECT_EQ(pc.records(memoBook()).size(), 1u);
    EXPECT_EQ(outcome.problems.filter(s(u"条目不在这个通讯录里，已略过")).size(), outside.size())
        << outcome.problems.join(QLatin1Char('\n')).toStdString();

    // Deleting and adding contacts here writes inside the address book only.
    pc.remove(contactBook(), s(u"好"));
    pc.add(contactBook(), {{s(u"姓名"), s(u"新")}});
    // Drops the first sync's requests, so that the loop below judges only those of the second. The
    // changed listing is still in force and names the outside items again.
    server.requests.clear();
    ASSERT_TRUE(pc.sync().ok());
    for (const Request& request : server.requests) {
        if (request.verb == "PUT" || request.verb == "DELETE" || isMultiget(request)) {
            // A multiget carries the wanted hrefs in its body, so the path alone would not show a
            // task asked for through the address book.
            EXPECT_TRUE(request.path.startsWith(kContacts) && !request.body.contains("tasks"))
                << request.verb.toStdString() << ' ' << request.path.toStdString();
        }
    }
    EXPECT_TRUE(server.items(kTasks).contains(kTasks + QStringLiteral("t.ics")));
    EXPECT_TRUE(elsewhere.requests.empty());
}

// A listing that takes more than half of a book away, whichever way the server emptied it, takes
// nothing until the user says so, and asks again at every sync until then.
TEST_F(HostileServerTest, AListingThatWouldEmptyABookAsksFirst)
{
    const struct {
        const char* name;
        std::function<void(FakeDavServer&)> empty;
    } ways[] = {
        {"every item deleted",
         [](FakeDavServer& s) {
             // keys() gives a list of its own, so items can be removed while it is walked. The
             // parameter s hides the text helper of the same name in here.
             for (const QString& path : s.items(kContacts).keys())
                 s.remove(path);
         }},
        {"the token refused, then a listing with no items",
         [](FakeDavServer& s) {
             s.misbehave = [](const Request& request) -> std::optional<Answer> {
                 // This error is how WebDAV sync says that a token is no longer valid. The client
                 // then lists the collection with PROPFIND, which the next branch answers with no
                 // items; both replies are needed to reach the case.
                 if (isListing(request))
                     return Answer{403, {}, "<D:error xmlns:D=\"DAV:\"><D:valid-sync-token/></D:error>"};
                 if (request.verb == "PROPFIND" && request.path == kContacts)
                     return Answer{207, {}, FakeDavServer::multistatus({})};
                 return std::nullopt;
             };
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        server.misbehave = nullptr;
        // Makes a round independent of what the one before left behind, so that the count of eight
        // checked in syncedContacts holds whatever the order of the ways.
        for (const QString& path : server.items(kContacts).keys())
            server.remove(path);
        test::SyncComputer pc(server.url());
        syncedContacts(pc, 8);
        const QString token = readAccount(*pc.db)->addressbookToken;
        way.empty(server);

        // Twice, because an unanswered question must come back: if the new token were stored after
        // the first sync, a listing by token would start after the deletions and no longer mention
        // them.
        for (int again = 0; again < 2; ++again) {
            const SyncOutcome asked = pc.sync();
            ASSERT_TRUE(asked.ok()) << asked.failure.toStdString();
            ASSERT_EQ(asked.massDeletions.size(), 1u);
            // Eight of eight is over the half, so the question is put and nothing moves: eight
            // records stay and the bin holds none.
            EXPECT_EQ(asked.massDeletions.front().text(), s(u"服务器上的通讯录里 8 条中的 8 条不见了。"));
            EXPECT_EQ(pc.records(contactBook()).size(), 8u);
            EXPECT_EQ(binned(pc), 0);
            EXPECT_EQ(readAccount(*pc.db)->addressbookToken, token);
        }
        // The same deletions with the user's consent: all eight now go, and into the recycle bin
        // rather than for good.
        pc.massDeletion = MassDeletion::Delete;
        const SyncOutcome allowed = pc.sync();
        ASSERT_TRUE(allowed.ok()) << allowed.failure.toStdString();
        EXPECT_TRUE(allowed.massDeletions.empty());
        EXPECT_EQ(pc.records(contactBook()).size(), 0u);
        EXPECT_EQ(binned(pc), 8);
    }
}

TEST_F(HostileServerTest, KeptAndSentAgainOrAFewDeletionsNeedNoQuestion)
{
    test::SyncComputer pc(server.url());
    syncedContacts(pc, 8);
    // Six of eight is more than half, so massDeletion decides. With Reupload the six are sent
    // back, which makes sent 6 and the server's count 8 again.
    for (int i = 0; i < 6; ++i)
        server.remove(kContacts + QStringLiteral("c%1.vcf").arg(i));
    pc.massDeletion = MassDeletion::Reupload;
    const SyncOutcome kept = pc.sync();
    ASSERT_TRUE(kept.ok()) << kept.failure.toStdString();
    EXPECT_EQ(kept.sent, 6);
    EXPECT_EQ(pc.records(contactBook()).size(), 8u);
    EXPECT_EQ(server.items(kContacts).size(), 8);

    // Three of eight: the server's word is taken.
    pc.massDeletion = MassDeletion::Ask;
    // Takes whichever item is first at each turn, because the paths of the records sent back are
    // not assumed here.
    for (int i = 0; i < 3; ++i)
        server.remove(server.items(kContacts).firstKey());
    const SyncOutcome few = pc.sync();
    ASSERT_TRUE(few.ok()) << few.failure.toStdString();
    EXPECT_TRUE(few.massDeletions.empty());
    EXPECT_EQ(pc.records(contactBook()).size(), 5u);
    // These three are the whole content of the bin, so the round with Reupload put nothing there.
    EXPECT_EQ(binned(pc), 3);
}

// Items the listing names that the multiget says are not there are the server's fault: nothing is
// deleted, and they are asked for again next time.
TEST_F(HostileServerTest, AnItemListedButNotFetchedIsNoDeletion)
{
    test::SyncComputer pc(server.url());
    syncedContacts(pc, 8);
    // The same paths with a new number: the listing has to name all eight as changed, and the sync
    // has to fetch them again.
    for (int i = 0; i < 8; ++i)
        server.put(kContacts + QStringLiteral("c%1.vcf").arg(i),
                   FakeDavServer::card(QStringLiteral("c%1").arg(i), s(u"甲") + QString::number(i), "9"));
    const QString token = readAccount(*pc.db)->addressbookToken;
    server.misbehave = [](const Request& request) -> std::optional<Answer> {
        if (!isMultiget(request))
            return std::nullopt;
        QByteArray responses;
        // Each wanted item gets its own 404 inside a 207 answer, so the request as a whole has not
        // failed.
        for (int i = 0; i < 8; ++i)
            responses += FakeDavServer::response(kContacts + QStringLiteral("c%1.vcf").arg(i), {}, {}, 404);
        return Answer{207, {}, FakeDavServer::multistatus(responses)};
    };
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    EXPECT_EQ(binned(pc), 0);
    EXPECT_EQ(pc.records(contactBook()).size(), 8u);
    EXPECT_EQ(outcome.problems.filter(s(u"取不回来")).size(), 8);
    EXPECT_TRUE(outcome.problems.front().startsWith(s(u"甲"))) << outcome.problems.front().toStdString();
    // The old token must stay: the next listing starts from it and so names the eight again, which
    // the sync after this one depends on.
    EXPECT_EQ(readAccount(*pc.db)->addressbookToken, token);

    server.misbehave = nullptr;
    const SyncOutcome mended = pc.sync();
    EXPECT_EQ(mended.received, 8);
    // The number was 3 before, so the record was really updated and not just counted as received.
    EXPECT_EQ(pc.records(contactBook())[s(u"甲3")].value(s(u"手机")), QStringLiteral("9"));
}

// A listing cut short (507 for the collection) goes on from its token; what it has not yet named is
// not gone.
TEST_F(HostileServerTest, ATruncatedListingIsFollowedAndNeverTakenAsWhole)
{
    test::SyncComputer pc(server.url());
    syncedContacts(pc, 3);
    // Without a token the next sync asks for a full listing, in which an absent item counts as
    // gone. The three records are still here, so a partial listing taken as whole would cost two
    // of them.
    Account account = *readAccount(*pc.db);
    account.addressbookToken.clear();
    writeAccount(*pc.db, account);
    server.misbehave = [](const Request& request) -> std::optional<Answer> {
        // Only the request without a token is cut short. Its answer names c0, gives 507 for the
        // collection's own href and hands out a token; the follow-up carries that token, so this
        // handler lets it pass and the server answers it.
        if (!isListing(request) || request.body.contains("http://fake/sync/"))
            return std::nullopt;
        return Answer{207,
                      {},
                      FakeDavServer::multistatus(FakeDavServer::response(kContacts + QStringLiteral("c0.vcf"), "\"x\"")
                                                     + FakeDavServer::response(kContacts, {}, {}, 507),
                                                 "http://fake/sync/0")};
    };
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    EXPECT_EQ(pc.records(contactBook()).size(), 3u);
    EXPECT_EQ(binned(pc), 0);

    // A listing that is always cut short, with the same token, ends the sync and takes nothing away.
    server.misbehave = [](const Request& request) -> std::optional<Answer> {
        // Now the follow-up is cut short too and gets back the token it was sent with, so no
        // further request can bring the listing on.
        if (!isListing(request))
            return std::nullopt;
        return Answer{
            207, {}, FakeDavServer::multistatus(FakeDavServer::response(kContacts, {}, {}, 507), "http://fake/sync/7")};
    };
    const SyncOutcome endless = pc.sync();
    EXPECT_TRUE(endless.failure.contains(s(u"没有列完"))) << endless.failure.toStdString();
    EXPECT_EQ(binned(pc), 0);
}

// An item whose text spoils the multiget's XML: the others are fetched one by one and arrive.
TEST_F(HostileServerTest, OneBadItemSpoilsNoOther)
{
    for (int i = 0; i < 5; ++i)
        server.put(kContacts + QStringLiteral("g%1.vcf").arg(i),
                   FakeDavServer::card(QStringLiteral("g%1").arg(i), s(u"好") + QString::number(i), "1"));
    // U+0001 may not stand in an XML 1.0 document, so an answer that carries this note cannot be
    // parsed as a whole, the good items in it included.
    server.put(kContacts + QStringLiteral("bad.vcf"),
               FakeDavServer::card(QStringLiteral("bad"), s(u"坏"), "2", QStringLiteral("NOTE:a\u0001b\r\n")));
    test::SyncComputer pc(server.url());
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    const auto records = pc.records(contactBook());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(records.count(s(u"好") + QString::number(i)), 1u) << i;
    // The bad item is still on the server, and meeting it again must not fail a later sync either.
    EXPECT_TRUE(pc.sync().ok());
}

// Answers without end, too large or too slow are stopped at their limits with a clear word, and the
// books are as they were.
TEST_F(HostileServerTest, AnswersPastTheirLimitsStopTheSyncCleanly)
{
    // The 3 GiB case has a body of four bytes and only announces the size; 3LL keeps the shift out
    // of int, where it would overflow. The trickle brings about 25 bytes in 5 seconds, too few for
    // its document, yet is never silent for long, so only the deadline can end it.
    const struct {
        const char* name;
        Answer answer;
        const char16_t* said;
    } cases[] = {
        {"an endless chunked answer", {207, {}, {}, Answer::Way::Endless}, u"服务器的回答太大（超过 2 MB），已停止"},
        {"3 GiB announced", {207, {}, "<x/>", Answer::Way::Whole, 3LL << 30}, u"服务器的回答太大（超过 2 MB），已停止"},
        {"one byte every 200 ms",
         {207, {}, FakeDavServer::multistatus({}, "http://fake/sync/1"), Answer::Way::Trickle},
         u"在 5 秒内没有回答完"},
        {"an answer that cannot be read", {207, {}, "<D:multistatus xmlns:D=\"DAV:\"><D:response>"}, u"无法读取"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyncComputer pc(server.url());
        // Something to upload, so that the checks below can show that the sync stopped before
        // sending anything.
        pc.add(contactBook(), {{s(u"姓名"), s(u"留")}});
        // The silence is longer than the deadline, so that a busy machine's pause is not taken for it.
        pc.limits = DavLimits{1 << 20, 2 << 20, 5000, 10000};
        // The 2 << 20 and 5000 set above are the 2 MB and the 5 seconds that the expected messages
        // speak of.
        server.misbehave = [&c](const Request& request) -> std::optional<Answer> {
            return isListing(request) ? std::optional<Answer>(c.answer) : std::nullopt;
        };
        const SyncOutcome outcome = pc.sync();
        EXPECT_FALSE(outcome.ok());
        EXPECT_TRUE(outcome.failure.contains(QString::fromUtf16(c.said))) << outcome.failure.toStdString();
        EXPECT_EQ(pc.records(contactBook()).size(), 1u);
        EXPECT_TRUE(server.items(kContacts).isEmpty());
    }

    // One item larger than any answer: listed as a problem, the others arrive.
    server.misbehave = nullptr;
    server.put(kContacts + QStringLiteral("small.vcf"), FakeDavServer::card(QStringLiteral("s"), s(u"小"), "1"));
    // The note alone is 3 MiB against a limit of 2 MiB, so neither a multiget nor a fetch of this
    // one item can bring it.
    server.put(
        kContacts + QStringLiteral("huge.vcf"),
        FakeDavServer::card(QStringLiteral("h"), s(u"大"), "2",
                            QStringLiteral("NOTE:") + QString(3 << 20, QLatin1Char('x')) + QStringLiteral("\r\n")));
    test::SyncComputer pc(server.url());
    pc.limits = DavLimits{1 << 20, 2 << 20, 20000, 10000};
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    EXPECT_EQ(pc.records(contactBook()).count(s(u"小")), 1u);
    EXPECT_EQ(pc.records(contactBook()).count(s(u"大")), 0u);
    // The card was never read, so its name is unknown and the problem line has to give the path.
    EXPECT_EQ(outcome.problems.filter(QStringLiteral("huge.vcf")).size(), 1)
        << outcome.problems.join('\n').toStdString();
}

// Whatever the work on an answer throws, memory running out included, stops the sync with words;
// nothing leaves into Qt's event handling.
TEST_F(HostileServerTest, NothingThrownInTheWorkOnAnAnswerLeavesIt)
{
    // One item to fetch and, below, one contact to send: the multiget and upload steps need them
    // to come up at all.
    server.put(kContacts + QStringLiteral("p.vcf"), FakeDavServer::card(QStringLiteral("p"), s(u"机"), "1"));
    for (const char* step : {"start", "sync-collection", "multiget", "upload"}) {
        SCOPED_TRACE(step);
        // A new computer each round, so that the item is again to be fetched and the contact again
        // to be sent.
        test::SyncComputer pc(server.url());
        pc.add(contactBook(), {{s(u"姓名"), s(u"新")}});
        pc.hooks.answered = [step](const char* now) {
            // The views compare the text; comparing the two char pointers would compare addresses.
            if (QByteArrayView(now) == QByteArrayView(step))
                throw std::bad_alloc();
        };
        const SyncOutcome outcome = pc.sync();
        EXPECT_TRUE(outcome.failure.contains(s(u"内存不够"))) << outcome.failure.toStdString();
    }
    test::SyncComputer pc(server.url());
    // Thrown at whichever answer comes first. The exception's own text has to appear in the
    // failure, whereas running out of memory gets fixed words.
    pc.hooks.answered = [](const char*) { throw std::runtime_error("boom"); };
    EXPECT_TRUE(pc.sync().failure.contains(QStringLiteral("boom")));
}

// Categories become groups only within reason: a name is cut to 40 characters, and once the book's
// 256 groups are taken the records go where an import puts them, said once.
TEST_F(HostileServerTest, CategoriesMakeGroupsOnlyWithinReason)
{
    // A name of 1048576 characters, 3 MiB as UTF-8. It must be met while groups are still free for
    // the check on its cut name to hold, and its path sorts before those of the k items.
    server.put(
        kContacts + QStringLiteral("a-long.vcf"),
        FakeDavServer::card(QStringLiteral("long"), s(u"长"), "1",
                            QStringLiteral("CATEGORIES:") + QString(1 << 20, QChar(u'类')) + QStringLiteral("\r\n")));
    // 300 different categories against 256 groups: with the long one, at least 45 records cannot
    // get a group of their own.
    for (int i = 0; i < 300; ++i)
        server.put(kContacts + QStringLiteral("k%1.vcf").arg(i),
                   FakeDavServer::card(QStringLiteral("k%1").arg(i), s(u"类") + QString::number(i), "1",
                                       QStringLiteral("CATEGORIES:组%1\r\n").arg(i)));
    test::SyncComputer pc(server.url());
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    const auto records = pc.records(contactBook());
    // A record whose group could not be made still arrives: 300 and the long one.
    EXPECT_EQ(records.size(), 301u);
    EXPECT_EQ(records.at(s(u"长")).value(s(u"分组")), QString(LocalBook::kLongestGroupName, QChar(u'类')));
    EXPECT_EQ(outcome.problems.filter(s(u"分组都用完了")).size(), 1) << outcome.problems.join('\n').toStdString();
}

// A problem line names the record the user knows.
TEST_F(HostileServerTest, AProblemNamesTheRecord)
{
    test::SyncComputer pc(server.url());
    pc.add(contactBook(), {{s(u"姓名"), s(u"张三")}});
    server.misbehave = [](const Request& request) -> std::optional<Answer> {
        // Refuses writes and nothing else, so the listing works and the sync as a whole succeeds:
        // one refused record is a problem, not a failure.
        return request.verb == "PUT" ? std::optional<Answer>(Answer{403, {}, {}}) : std::nullopt;
    };
    const SyncOutcome outcome = pc.sync();
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    ASSERT_EQ(outcome.problems.size(), 1);
    // The whole line is compared: the record's name, then the reason with the HTTP status.
    EXPECT_EQ(outcome.problems.front(), s(u"张三：服务器拒绝写入（403）"));
}

} // namespace

// A server that lists no deletion of an item made after the token given (as Xandikos rightly does):
// a sync takes a fresh token after its own writes, so that another client's deletion of an item it
// just sent arrives; a change by another client meanwhile keeps the older token, and arrives too.
TEST_F(HostileServerTest, AnotherClientsDeletionOfAnItemJustSentArrives)
{
    server.listsOnlyDeletionsKnownAtTheToken = true;
    test::SyncComputer pc(server.url());
    pc.add(contactBook(), {{s(u"姓名"), s(u"新人")}, {s(u"手机"), QStringLiteral("1")}});
    ASSERT_TRUE(pc.sync().ok());
    const auto items = server.items(kContacts);
    ASSERT_EQ(items.size(), 1u);
    server.remove(items.firstKey()); // the phone deletes it
    const SyncOutcome deleted = pc.sync();
    ASSERT_TRUE(deleted.ok()) << deleted.failure.toStdString();
    EXPECT_EQ(deleted.received, 1);
    EXPECT_TRUE(pc.records(contactBook()).empty());
    EXPECT_EQ(binned(pc), 1);

    // The phone adds a card while this computer's write is being confirmed: it is no write of this
    // sync, so the token stays, and the card comes at the next sync.
    pc.add(contactBook(), {{s(u"姓名"), s(u"又一个")}, {s(u"手机"), QStringLiteral("2")}});
    int listings = 0;
    server.misbehave = [&](const Request& request) -> std::optional<Answer> {
        if (request.verb == "REPORT" && request.body.contains("sync-collection") && request.path == kContacts
            && ++listings == 2)
            server.put(kContacts + QStringLiteral("phone.vcf"),
                       FakeDavServer::card(QStringLiteral("phone"), s(u"手机上的"), QStringLiteral("3")));
        return std::nullopt;
    };
    ASSERT_TRUE(pc.sync().ok());
    EXPECT_EQ(listings, 2);
    server.misbehave = nullptr;
    const SyncOutcome next = pc.sync();
    ASSERT_TRUE(next.ok()) << next.failure.toStdString();
    EXPECT_EQ(next.received, 1);
    EXPECT_EQ(pc.records(contactBook()).count(s(u"手机上的")), 1u);
}
