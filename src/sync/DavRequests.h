#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace jnh::sync {

struct SyncBook;

// The XML bodies of the requests the sync sends, written by QXmlStreamWriter.
namespace dav {

QByteArray findPrincipal();   // PROPFIND: current-user-principal
QByteArray findHomes();       // PROPFIND: addressbook-home-set, calendar-home-set
QByteArray findCollections(); // PROPFIND depth 1 of a home: resourcetype, displayname, components
QByteArray listEtags();       // PROPFIND depth 1 of a collection: getetag
// REPORT sync-collection (RFC 6578) since `token`; an empty token asks for every item.
QByteArray syncCollection(const QString& token);
// REPORT addressbook-multiget or calendar-multiget of these items (their paths).
QByteArray multiget(const SyncBook& book, const QStringList& hrefs);

// Whether a refused sync-collection says that the token is no longer valid (or the report is
// unknown): the etag walk takes over then.
bool refusesSyncToken(int status, const QByteArray& body);

} // namespace dav

} // namespace jnh::sync
