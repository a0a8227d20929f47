/*
 * Checks the reading of WebDAV multistatus answers, from well-formed ones to bodies that must be
 * refused. Whole bodies go to readMultistatus, and the responses, the sync token and the skipped
 * entries are looked at. MultistatusReader does the reading piece by piece: feed takes each piece,
 * a callback receives each finished response, and finish must be called to learn whether the body
 * was complete. A refusal leaves words for the user in why.
 */
#include "sync/Multistatus.h"
#include "support/Text.h"

#include <gtest/gtest.h>

using namespace jnh;
using namespace jnh::sync;
using jnh::test::s;

namespace {

std::optional<Multistatus> read(const char* body, QString* why = nullptr)
{
    return readMultistatus(QByteArrayView(body), why);
}

TEST(Multistatus, DiscoveryFindsThePrincipalAndItsHomes)
{
    const auto principal = read(R"(<?xml version="1.0"?>
<multistatus xmlns="DAV:"><response><href>/</href><propstat>
<prop><current-user-principal><href>/alice/</href></current-user-principal></prop>
<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)");
    ASSERT_TRUE(principal);
    ASSERT_EQ(principal->responses.size(), 1U);
    EXPECT_EQ(principal->responses[0].principal, QStringLiteral("/alice/"));

    // Other prefixes, the status before the properties, and a property the server has not (404).
    const auto homes = read(R"(<d:multistatus xmlns:d="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav"
        xmlns:cal="urn:ietf:params:xml:ns:caldav"><d:response><d:href>/alice/</d:href>
<d:propstat><d:status>HTTP/1.1 200 OK</d:status><d:prop>
  <card:addressbook-home-set><d:href>/alice/</d:href></card:addressbook-home-set>
  <cal:calendar-home-set><d:href> /alice/cal/ </d:href></cal:calendar-home-set></d:prop></d:propstat>
<d:propstat><d:prop><d:displayname>不该有</d:displayname></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>
</d:response></d:multistatus>)");
    ASSERT_TRUE(homes);
    ASSERT_EQ(homes->responses.size(), 1U);
    EXPECT_EQ(homes->responses[0].addressbookHome, QStringLiteral("/alice/"));
    // The spaces around this href are not part of the address and are trimmed.
    EXPECT_EQ(homes->responses[0].calendarHome, QStringLiteral("/alice/cal/"));
    // Here the 404 comes after the property, while in the propstat before it the status came
    // first. So a value can only be judged once its propstat is complete, and this one is dropped.
    EXPECT_TRUE(homes->responses[0].displayName.isEmpty());
}

TEST(Multistatus, CollectionsAreToldApartByTheirTypesAndComponents)
{
    // Three kinds side by side: a plain collection, an address book and a calendar. Types are
    // given by element name without the prefix, in document order.
    const auto listing = read(R"(<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"
        xmlns:A="urn:ietf:params:xml:ns:carddav">
<response><href>/alice/</href><propstat><prop><resourcetype><collection/></resourcetype></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
<response><href>/alice/contacts/</href><propstat><prop><resourcetype><collection/><A:addressbook/></resourcetype>
  <displayname>通讯录</displayname></prop><status>HTTP/1.1 200 OK</status></propstat></response>
<response><href>/alice/tasks/</href><propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>
  <displayname>任务</displayname><C:supported-calendar-component-set><C:comp name="VTODO"/><C:comp name="vevent"/>
  </C:supported-calendar-component-set></prop><status>HTTP/1.1 200 OK</status></propstat></response>
</multistatus>)");
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->responses.size(), 3U);
    EXPECT_EQ(listing->responses[1].resourceTypes,
              (QStringList{QStringLiteral("collection"), QStringLiteral("addressbook")}));
    EXPECT_EQ(listing->responses[1].displayName, s(u"通讯录"));
    EXPECT_EQ(listing->responses[2].resourceTypes,
              (QStringList{QStringLiteral("collection"), QStringLiteral("calendar")}));
    // The second name was sent as vevent; component names come out in upper case.
    EXPECT_EQ(listing->responses[2].components, (QStringList{QStringLiteral("VTODO"), QStringLiteral("VEVENT")}));
}

TEST(Multistatus, ASyncReportGivesChangedAndGoneMembersAndTheNewToken)
{
    // The first response is a changed member. The second is a gone one, with the status on the
    // response itself and no propstat. The third has no href, so nothing tells which member it is
    // about.
    const auto report = read(R"(<multistatus xmlns="DAV:">
<response><href>/alice/contacts/a.vcf</href><propstat><prop><getetag>"e1"</getetag></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
<response><href>/alice/contacts/b.vcf</href><status>HTTP/1.1 404 Not Found</status></response>
<response><propstat><prop><getetag>"lost"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat></response>
<sync-token>http://radicale.org/ns/sync/abc</sync-token></multistatus>)");
    ASSERT_TRUE(report);
    ASSERT_EQ(report->responses.size(), 2U);
    // The quotes are part of an etag and are kept.
    EXPECT_EQ(report->responses[0].etag, QStringLiteral("\"e1\""));
    // 0 means that the response had no status of its own; the 200 belongs to its propstat.
    EXPECT_EQ(report->responses[0].status, 0);
    EXPECT_EQ(report->responses[1].status, 404);
    EXPECT_EQ(report->syncToken, QStringLiteral("http://radicale.org/ns/sync/abc"));
    EXPECT_EQ(report->skipped.size(), 1); // the response without a href, said and left out
}

// The card's text as sent, but for its line ends: XML reads every one as "\n", which the card
// readers take as they take "\r\n".
TEST(Multistatus, AMultigetKeepsTheCardsText)
{
    // Ordinary literals here, because in a raw string \r\n would be four characters and not a line
    // end.
    const auto multiget = read("<multistatus xmlns=\"DAV:\" xmlns:A=\"urn:ietf:params:xml:ns:carddav\">"
                               "<response><href>/c/a.vcf</href><propstat><prop><getetag>\"1\"</getetag>"
                               "<A:address-data><![CDATA[BEGIN:VCARD\r\nFN:张三\r\nEND:VCARD\r\n]]></A:address-data>"
                               "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>");
    ASSERT_TRUE(multiget);
    ASSERT_EQ(multiget->responses.size(), 1U);
    EXPECT_EQ(multiget->responses[0].data, s(u"BEGIN:VCARD\nFN:张三\nEND:VCARD\n"));
}

TEST(Multistatus, WhatIsNoMultistatusIsRefusedWithWhy)
{
    // The last body is small but grows tenfold with each entity: a is 10 characters, b 100, and so
    // on up to f with 1000000. The href uses f six times, so expanding it would give 6000000.
    const char* refused[] = {
        "",
        "not xml at all",
        R"(<html><body>Login</body></html>)",
        R"(<multistatus xmlns="DAV:"><response><href>/a</href>)", // cut off
        R"(<!DOCTYPE m [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">]>
<multistatus xmlns="DAV:"><response><href>&f;&f;&f;&f;&f;&f;</href></response></multistatus>)",
    };
    for (const char* body : refused) {
        SCOPED_TRACE(body);
        QString why;
        EXPECT_FALSE(read(body, &why));
        EXPECT_TRUE(why.startsWith(s(u"服务器的回答无法读取"))) << why.toStdString();
    }
}

// Nesting as deep as a stack can take is refused at a depth no server uses, wherever it stands.
TEST(Multistatus, DeepNestingAndHugeTextsAreRefusedBeforeTheyAreRead)
{
    // 100000 levels, far past the 64 that the message names. The two bodies put them into a card's
    // data and into a href, so that both places are covered.
    const QByteArray open = QByteArray("<x>").repeated(100000);
    const QByteArray close = QByteArray("</x>").repeated(100000);
    const QByteArray inData = "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:response>"
                              "<d:href>/a.vcf</d:href><d:propstat><d:prop><c:address-data>"
        + open + "BEGIN:VCARD" + close + "</c:address-data></d:prop></d:propstat></d:response></d:multistatus>";
    const QByteArray inHref = "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>" + open + "/a" + close
        + "</d:href></d:response></d:multistatus>";
    for (const QByteArray& body : {inData, inHref}) {
        QString why;
        EXPECT_FALSE(readMultistatus(body, &why));
        EXPECT_TRUE(why.contains(s(u"嵌套超过 64 层"))) << why.toStdString();
    }
    // A shallow wrapper inside a card's data keeps the text, as before.
    const auto wrapped = read("<multistatus xmlns=\"DAV:\" xmlns:A=\"urn:ietf:params:xml:ns:carddav\"><response>"
                              "<href>/c/a.vcf</href><propstat><prop><A:address-data>BEGIN:<b>VCARD</b></A:address-data>"
                              "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>");
    ASSERT_TRUE(wrapped);
    // The text of an inner element is joined to the text around it, here BEGIN: and VCARD.
    EXPECT_EQ(wrapped->responses[0].data, QStringLiteral("BEGIN:VCARD"));

    // One character over the limit, the shortest text that must be refused for its length.
    const QByteArray huge = "<multistatus xmlns=\"DAV:\"><response><href>"
        + QByteArray(MultistatusReader::kLargestText + 1, 'a') + "</href></response></multistatus>";
    QString why;
    EXPECT_FALSE(readMultistatus(huge, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("8 MB"))) << why.toStdString();
}

// A listing read as it arrives, in pieces of any size, gives each response as soon as it is whole
// and the same result as the whole body.
TEST(Multistatus, AListingArrivingInPiecesIsReadAsItComes)
{
    QByteArray body = "<d:multistatus xmlns:d=\"DAV:\">";
    for (int i = 0; i < 50; ++i)
        body += "<d:response><d:href>/c/" + QByteArray::number(i) + ".vcf</d:href><d:propstat><d:prop><d:getetag>\"e"
            + QByteArray::number(i)
            + "\"</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
              "</d:response>";
    body += "<d:sync-token>t-9</d:sync-token></d:multistatus>";
    // One byte at a time breaks inside the tags and values; 100000 is more than the whole body, so
    // that round feeds it in one go.
    for (const qsizetype piece : {1, 7, 64, 100000}) {
        SCOPED_TRACE(piece);
        QStringList hrefs;
        // Responses are handed over one by one as they are completed, so the order of this list is
        // the order of the body.
        MultistatusReader reader(
            [&](DavResponse&& response) { hrefs << response.href + QLatin1Char(' ') + response.etag; });
        // mid stops at the end of the body, so the last piece may be shorter than the others.
        for (qsizetype at = 0; at < body.size(); at += piece)
            ASSERT_TRUE(reader.feed(body.mid(at, piece)));
        ASSERT_TRUE(reader.finish()) << reader.why().toStdString();
        EXPECT_EQ(hrefs.size(), 50);
        EXPECT_EQ(hrefs.value(7), QStringLiteral("/c/7.vcf \"e7\""));
        EXPECT_EQ(reader.syncToken(), QStringLiteral("t-9"));
    }
    MultistatusReader cut([](DavResponse&&) {});
    // Half a body has no error in it so far; only finish knows that no more will come, so the
    // check is made there.
    cut.feed(body.left(body.size() / 2));
    EXPECT_FALSE(cut.finish());
    EXPECT_TRUE(cut.why().contains(s(u"中断"))) << cut.why().toStdString();
}

} // namespace
