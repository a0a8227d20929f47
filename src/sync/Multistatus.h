#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace jnh::sync {

// One <response> of a WebDAV Multi-Status answer (RFC 4918) as a CardDAV or CalDAV server sends it
// to PROPFIND, REPORT sync-collection and the multigets: the item or collection it is about, and the
// properties the server found for it (those of a propstat whose status is 200).
struct DavResponse {
    QString href;   // as the server wrote it
    int status = 0; // the response's own status (404: a member gone, in a sync-collection); 0 if none
    QString etag;   // with its quotes
    QString displayName;
    QStringList resourceTypes; // local names: collection, addressbook, calendar, principal
    QStringList components;    // supported-calendar-component-set: VTODO, VEVENT …
    QString principal;         // current-user-principal
    QString addressbookHome;   // addressbook-home-set
    QString calendarHome;      // calendar-home-set
    QString data;              // address-data or calendar-data (XML reads its line ends as "\n")
};

struct Multistatus {
    std::vector<DavResponse> responses;
    QString syncToken; // of a sync-collection report
    // Responses left out, each with why (no href): the rest is read all the same.
    QStringList skipped;
};

// Reads a Multi-Status answer as it arrives, piece by piece, handing over each response as soon as
// it is whole, so that a listing of any length is never held at once. Nothing of it is fetched or
// expanded beyond the text itself; an answer nested deeper than any server's, or with one text
// larger than any item, is refused before it is read further.
class MultistatusReader {
public:
    static constexpr int kDeepest = 64;
    static constexpr qsizetype kLargestText = 8 * 1024 * 1024; // characters of one item

    explicit MultistatusReader(std::function<void(DavResponse&&)> take);
    ~MultistatusReader();
    MultistatusReader(const MultistatusReader&) = delete;
    MultistatusReader& operator=(const MultistatusReader&) = delete;

    // Reads what came; false once the answer is known to be unreadable.
    bool feed(QByteArrayView bytes);
    // The answer has ended: false when it was no whole Multi-Status document.
    bool finish();
    // Why it cannot be read; empty while it can.
    const QString& why() const { return why_; }
    const QString& syncToken() const { return syncToken_; }
    const QStringList& skipped() const { return skipped_; }

private:
    struct Element;
    void read();
    void started();
    void ended();
    void fail(const QString& why);

    std::function<void(DavResponse&&)> take_;
    QXmlStreamReader xml_;
    std::vector<Element> open_;
    std::unique_ptr<DavResponse> response_;
    std::unique_ptr<DavResponse> found_; // a propstat's properties until its status is known
    int propstatStatus_ = 0;
    QString text_;
    int textFrom_ = -1; // the depth of the element whose text is being kept
    bool sawRoot_ = false;
    bool ended_ = false;
    QString syncToken_;
    QStringList skipped_;
    QString why_;
};

// Reads the whole body of a 207 answer; none, with `why` said, when it is no well-formed
// Multi-Status document.
std::optional<Multistatus> readMultistatus(QByteArrayView body, QString* why = nullptr);

} // namespace jnh::sync
