/*
 * Turns the XML of a Multi-Status answer into DavResponse values while the bytes are still
 * arriving. feed() hands bytes to the XML reader, and read() pulls tokens from it, passing start
 * tags to started() and end tags to ended(). The stack open_ gives each element its meaning from
 * its parent, text_ gathers the text of one kept element, and found_ holds a propstat's properties
 * until they are merged into response_. Call feed() for each piece, then finish() once; the first
 * failure stops all further reading.
 */
#include "sync/Multistatus.h"

#include <utility>

namespace jnh::sync {

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

// Compares the namespace URI, not the prefix, so `D:href` and `d:href` match alike when both
// prefixes are bound to "DAV:".
bool is(const QXmlStreamReader& xml, const QString& ns, QLatin1StringView name)
{
    return xml.namespaceUri() == ns && xml.name() == name;
}

// "HTTP/1.1 404 Not Found" → 404; 0 for anything else.
int statusCode(const QString& line)
{
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    bool number = false;
    const int code = parts.size() >= 2 ? parts[1].toInt(&number) : 0;
    return number ? code : 0;
}

// What an element means at its place in the tree: a `status` under a response is Status, under a
// propstat PropstatStatus. The children of an Other element are Other too, so an unknown subtree
// is passed over whole.
enum class Kind {
    Other,
    Multistatus,
    SyncToken,
    Response,
    Href,
    Status,
    Propstat,
    PropstatStatus,
    Prop,
    Etag,
    DisplayName,
    Data,
    Principal,
    AddressbookHome,
    CalendarHome,
    HomeHref,
    ResourceType,
    ComponentSet,
};

// The elements whose text is kept (a data element's with the text of anything inside it).
bool keepsText(Kind kind)
{
    switch (kind) {
    case Kind::SyncToken:
    case Kind::Href:
    case Kind::Status:
    case Kind::PropstatStatus:
    case Kind::Etag:
    case Kind::DisplayName:
    case Kind::Data:
    case Kind::HomeHref:
        return true;
    default:
        return false;
    }
}

} // namespace

struct MultistatusReader::Element {
    Kind kind = Kind::Other;
    // The line noted when the start tag was read, so that a message given at the end tag can point
    // near the start.
    qint64 line = 0;
};

MultistatusReader::MultistatusReader(std::function<void(DavResponse&&)> take) : take_(std::move(take)) {}

// Defined here because the header only declares Element, and destroying open_ needs the whole
// type.
MultistatusReader::~MultistatusReader() = default;

bool MultistatusReader::feed(QByteArrayView bytes)
{
    if (!why_.isEmpty())
        return false;
    // A piece may end in the middle of a tag or a character: the XML reader keeps the unfinished
    // part and goes on with it at the next call.
    xml_.addData(bytes.toByteArray());
    read();
    return why_.isEmpty();
}

bool MultistatusReader::finish()
{
    // Without a root the answer counts as empty; with a root that never closed it was cut off.
    if (why_.isEmpty() && !ended_)
        fail(sawRoot_ ? QStringLiteral("回答在第 %1 行中断了").arg(xml_.lineNumber()) : QStringLiteral("回答是空的"));
    return why_.isEmpty();
}

// Keeps the first reason only. A non-empty why_ is also the flag that ends the loop in read() and
// makes feed() return false.
void MultistatusReader::fail(const QString& why)
{
    if (why_.isEmpty())
        why_ = QStringLiteral("服务器的回答无法读取（第 %1 行）：%2").arg(xml_.lineNumber()).arg(why);
}

void MultistatusReader::read()
{
    // Stops at the end tag of the root, so anything after it is left unread.
    while (why_.isEmpty() && !ended_ && !xml_.atEnd()) {
        switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement:
            started();
            break;
        case QXmlStreamReader::EndElement:
            ended();
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            // The text of a kept element, with the text of anything inside it.
            if (textFrom_ >= 0) {
                // Checked before appending, so text_ never grows past the limit: exactly 8388608
                // characters still pass, one more fails.
                if (text_.size() + xml_.text().size() > kLargestText)
                    fail(QStringLiteral("一个条目超过了 %1 MB").arg(kLargestText / (1024 * 1024)));
                else
                    text_ += xml_.text();
            }
            break;
        case QXmlStreamReader::Invalid:
            // A premature end only means that the bytes so far are used up; the next feed()
            // carries on from there. Other errors are final.
            if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                fail(xml_.errorString());
            return;
        default:
            break;
        }
    }
}

void MultistatusReader::started()
{
    // Counts the elements already open: the 64th level is accepted, the 65th refused.
    if (open_.size() >= std::size_t(kDeepest)) {
        fail(QStringLiteral("嵌套超过 %1 层").arg(kDeepest));
        return;
    }
    const Kind parent = open_.empty() ? Kind::Other : open_.back().kind;
    Kind kind = Kind::Other;
    if (open_.empty()) {
        if (!is(xml_, kDav, QLatin1StringView("multistatus"))) {
            fail(QStringLiteral("回答不是 WebDAV 的 multistatus"));
            return;
        }
        sawRoot_ = true;
        kind = Kind::Multistatus;
    } else if (parent == Kind::Multistatus) {
        if (is(xml_, kDav, QLatin1StringView("response"))) {
            kind = Kind::Response;
            response_ = std::make_unique<DavResponse>();
        } else if (is(xml_, kDav, QLatin1StringView("sync-token"))) {
            kind = Kind::SyncToken;
        }
    } else if (parent == Kind::Response) {
        // The first href that is not empty names the response; later ones become Other and are
        // ignored.
        if (is(xml_, kDav, QLatin1StringView("href")) && response_->href.isEmpty())
            kind = Kind::Href;
        else if (is(xml_, kDav, QLatin1StringView("status")))
            kind = Kind::Status;
        else if (is(xml_, kDav, QLatin1StringView("propstat"))) {
            kind = Kind::Propstat;
            // Each propstat starts afresh, with status 0, so one that has no readable status adds
            // nothing to the response.
            found_ = std::make_unique<DavResponse>();
            propstatStatus_ = 0;
        }
    } else if (parent == Kind::Propstat) {
        if (is(xml_, kDav, QLatin1StringView("status")))
            kind = Kind::PropstatStatus;
        else if (is(xml_, kDav, QLatin1StringView("prop")))
            kind = Kind::Prop;
    } else if (parent == Kind::Prop) {
        if (is(xml_, kDav, QLatin1StringView("getetag")))
            kind = Kind::Etag;
        else if (is(xml_, kDav, QLatin1StringView("displayname")))
            kind = Kind::DisplayName;
        else if (is(xml_, kCardDav, QLatin1StringView("address-data"))
                 || is(xml_, kCalDav, QLatin1StringView("calendar-data")))
            kind = Kind::Data;
        else if (is(xml_, kDav, QLatin1StringView("current-user-principal")))
            kind = Kind::Principal;
        else if (is(xml_, kCardDav, QLatin1StringView("addressbook-home-set")))
            kind = Kind::AddressbookHome;
        else if (is(xml_, kCalDav, QLatin1StringView("calendar-home-set")))
            kind = Kind::CalendarHome;
        else if (is(xml_, kDav, QLatin1StringView("resourcetype")))
            kind = Kind::ResourceType;
        else if (is(xml_, kCalDav, QLatin1StringView("supported-calendar-component-set")))
            kind = Kind::ComponentSet;
    } else if (parent == Kind::Principal || parent == Kind::AddressbookHome || parent == Kind::CalendarHome) {
        if (is(xml_, kDav, QLatin1StringView("href")))
            kind = Kind::HomeHref;
    } else if (parent == Kind::ResourceType) {
        // The element itself is the value here, not its text, so its local name is taken at the
        // start tag, whatever its namespace.
        found_->resourceTypes << xml_.name().toString();
    } else if (parent == Kind::ComponentSet) {
        if (is(xml_, kCalDav, QLatin1StringView("comp")))
            found_->components << xml_.attributes().value(QStringLiteral("name")).toString().toUpper();
    }
    if (keepsText(kind) && textFrom_ < 0) {
        text_.clear();
        // The element's own index in open_, taken before the push. For address-data inside
        // multistatus, response, propstat and prop it is 4.
        textFrom_ = int(open_.size());
    }
    open_.push_back({kind, xml_.lineNumber()});
}

void MultistatusReader::ended()
{
    // There is an element to pop for every end tag, because started() pushes one for each start
    // tag unless it fails, and a failure ends the loop.
    const Element element = open_.back();
    open_.pop_back();
    // After the pop, the size equals textFrom_ just when the kept element itself closes (4 in the
    // example above). While it is larger, something inside that element closed, and the text goes
    // on.
    if (textFrom_ == int(open_.size()))
        textFrom_ = -1;
    else if (textFrom_ >= 0)
        return;
    const Kind parent = open_.empty() ? Kind::Other : open_.back().kind;
    switch (element.kind) {
    case Kind::Multistatus:
        ended_ = true;
        break;
    case Kind::SyncToken:
        syncToken_ = text_.trimmed();
        break;
    case Kind::Href:
        response_->href = text_.trimmed();
        break;
    case Kind::Status:
        response_->status = statusCode(text_);
        break;
    case Kind::PropstatStatus:
        propstatStatus_ = statusCode(text_);
        break;
    case Kind::Etag:
        found_->etag = text_.trimmed();
        break;
    case Kind::DisplayName:
        found_->displayName = text_.trimmed();
        break;
    case Kind::Data:
        // Moves the text out instead of copying it, since it can be megabytes, and leaves it
        // untrimmed, unlike the short values.
        found_->data = std::exchange(text_, {});
        break;
    case Kind::HomeHref: {
        // Three properties share the kind HomeHref; the parent, now on top of the stack, tells
        // which one the href belongs to. The first non-empty href is kept.
        QString& into = parent == Kind::Principal ? found_->principal
            : parent == Kind::AddressbookHome     ? found_->addressbookHome
                                                  : found_->calendarHome;
        if (into.isEmpty())
            into = text_.trimmed();
        break;
    }
    case Kind::Propstat:
        // The properties count only under a 200 status, which may come before or after them.
        if (propstatStatus_ == 200) {
            // Only non-empty values are moved, so a second 200 propstat without an etag does not
            // wipe out the etag of the first. With getetag under 200 and address-data under 404,
            // the response gets its etag and no data.
            const std::pair<QString*, QString*> texts[] = {
                {&response_->etag, &found_->etag},
                {&response_->displayName, &found_->displayName},
                {&response_->principal, &found_->principal},
                {&response_->addressbookHome, &found_->addressbookHome},
                {&response_->calendarHome, &found_->calendarHome},
                {&response_->data, &found_->data},
            };
            for (const auto& [into, from] : texts) {
                if (!from->isEmpty())
                    *into = std::move(*from);
            }
            response_->resourceTypes << found_->resourceTypes;
            response_->components << found_->components;
        }
        found_.reset();
        break;
    case Kind::Response:
        if (response_->href.isEmpty())
            skipped_ << QStringLiteral("第 %1 行的 response 没有 href").arg(element.line);
        else
            take_(std::move(*response_));
        response_.reset();
        break;
    default:
        break;
    }
}

// Collects the responses in memory, for answers of limited size. If reading fails part way, the
// responses already collected are dropped with the result.
std::optional<Multistatus> readMultistatus(QByteArrayView body, QString* why)
{
    Multistatus result;
    MultistatusReader reader([&](DavResponse&& response) { result.responses.push_back(std::move(response)); });
    if (!reader.feed(body) || !reader.finish()) {
        if (why)
            *why = reader.why();
        return std::nullopt;
    }
    result.syncToken = reader.syncToken();
    result.skipped = reader.skipped();
    return result;
}

} // namespace jnh::sync
