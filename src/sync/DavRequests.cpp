/*
 * Builds the XML bodies of the discovery and sync requests, and judges from a status and body
 * whether a sync-collection report was turned down. Each builder hands a callback to document(),
 * which declares the namespaces, opens the root and closes it again; the PROPFINDs differ only in
 * the list they give propfind(). Nothing is kept between calls, so their order is free.
 */
#include "sync/DavRequests.h"

#include "sync/SyncBook.h"

#include <QXmlStreamWriter>

#include <functional>

namespace jnh::sync::dav {

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

// `body` runs once, while the root is open, and has to leave the root as the current element: the
// writeEndElement() after it closes whatever is innermost.
QByteArray document(const QString& ns, const QString& root, const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    // Declared ahead of the root, the three prefixes are written on it and serve every element
    // below, so the writer makes up none of its own.
    xml.writeNamespace(kDav, QStringLiteral("d"));
    xml.writeNamespace(kCardDav, QStringLiteral("card"));
    xml.writeNamespace(kCalDav, QStringLiteral("cal"));
    xml.writeStartElement(ns, root);
    body(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray propfind(const QList<std::pair<QString, QString>>& properties)
{
    return document(kDav, QStringLiteral("propfind"), [&](QXmlStreamWriter& xml) {
        xml.writeStartElement(kDav, QStringLiteral("prop"));
        for (const auto& [ns, name] : properties)
            xml.writeEmptyElement(ns, name);
        xml.writeEndElement();
    });
}

} // namespace

QByteArray findPrincipal()
{
    return propfind({{kDav, QStringLiteral("current-user-principal")}});
}

QByteArray findHomes()
{
    return propfind(
        {{kCardDav, QStringLiteral("addressbook-home-set")}, {kCalDav, QStringLiteral("calendar-home-set")}});
}

QByteArray findCollections()
{
    return propfind({{kDav, QStringLiteral("resourcetype")},
                     {kDav, QStringLiteral("displayname")},
                     {kCalDav, QStringLiteral("supported-calendar-component-set")}});
}

QByteArray listEtags()
{
    return propfind({{kDav, QStringLiteral("resourcetype")}, {kDav, QStringLiteral("getetag")}});
}

QByteArray syncCollection(const QString& token)
{
    return document(kDav, QStringLiteral("sync-collection"), [&](QXmlStreamWriter& xml) {
        // The element is written even when the token is empty.
        xml.writeTextElement(kDav, QStringLiteral("sync-token"), token);
        xml.writeTextElement(kDav, QStringLiteral("sync-level"), QStringLiteral("1"));
        xml.writeStartElement(kDav, QStringLiteral("prop"));
        xml.writeEmptyElement(kDav, QStringLiteral("getetag"));
        xml.writeEndElement();
    });
}

QByteArray multiget(const SyncBook& book, const QStringList& hrefs)
{
    // The root, its namespace and the data property come from the book, so one function serves
    // both kinds. The writer escapes the paths: "/a&b.vcf" goes out as "/a&amp;b.vcf".
    return document(book.davNamespace, book.multiget, [&](QXmlStreamWriter& xml) {
        xml.writeStartElement(kDav, QStringLiteral("prop"));
        xml.writeEmptyElement(kDav, QStringLiteral("getetag"));
        xml.writeEmptyElement(book.davNamespace, book.dataProperty);
        xml.writeEndElement();
        for (const QString& href : hrefs)
            xml.writeTextElement(kDav, QStringLiteral("href"), href);
    });
}

bool refusesSyncToken(int status, const QByteArray& body)
{
    if (status == 403 || status == 409)
        return true; // valid-sync-token, or a server that will not sync the collection
    if (status == 400 || status == 404 || status == 405 || status == 412 || status == 415 || status == 501)
        return true; // the report is unknown
    // For other statuses the body decides, by a plain byte search without parsing: a 500 counts
    // only if its body holds this name.
    return body.contains("valid-sync-token");
}

} // namespace jnh::sync::dav
