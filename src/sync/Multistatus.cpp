#include "sync/Multistatus.h"

#include <QXmlStreamReader>

#include <utility>

namespace jnh::sync {

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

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

// Each function starts on a start element and reads through its end element; unknown elements are
// skipped whole, so no depth of nesting makes the reading recurse further.
class Reader {
public:
    explicit Reader(QByteArrayView body) : xml_(body.toByteArray()) {}

    std::optional<Multistatus> read(QString* why)
    {
        Multistatus result;
        if (!xml_.readNextStartElement())
            xml_.raiseError(QStringLiteral("回答是空的"));
        else if (!is(xml_, kDav, QLatin1StringView("multistatus")))
            xml_.raiseError(QStringLiteral("回答不是 WebDAV 的 multistatus"));
        else
            readMultistatus(result);
        if (xml_.hasError()) {
            if (why)
                *why = QStringLiteral("服务器的回答无法读取（第 %1 行）：%2")
                           .arg(xml_.lineNumber())
                           .arg(xml_.errorString());
            return std::nullopt;
        }
        return result;
    }

private:
    void readMultistatus(Multistatus& result)
    {
        while (xml_.readNextStartElement()) {
            if (is(xml_, kDav, QLatin1StringView("response"))) {
                const qint64 line = xml_.lineNumber();
                DavResponse response = readResponse();
                if (response.href.isEmpty())
                    result.skipped << QStringLiteral("第 %1 行的 response 没有 href").arg(line);
                else
                    result.responses.push_back(std::move(response));
            } else if (is(xml_, kDav, QLatin1StringView("sync-token"))) {
                result.syncToken = text();
            } else {
                xml_.skipCurrentElement();
            }
        }
    }

    DavResponse readResponse()
    {
        DavResponse response;
        while (xml_.readNextStartElement()) {
            if (is(xml_, kDav, QLatin1StringView("href")) && response.href.isEmpty())
                response.href = text();
            else if (is(xml_, kDav, QLatin1StringView("status")))
                response.status = statusCode(text());
            else if (is(xml_, kDav, QLatin1StringView("propstat")))
                readPropstat(response);
            else
                xml_.skipCurrentElement();
        }
        return response;
    }

    void readPropstat(DavResponse& response)
    {
        // The properties count only under a 200 status, which may come before or after them.
        DavResponse found;
        int status = 0;
        while (xml_.readNextStartElement()) {
            if (is(xml_, kDav, QLatin1StringView("status")))
                status = statusCode(text());
            else if (is(xml_, kDav, QLatin1StringView("prop")))
                readProp(found);
            else
                xml_.skipCurrentElement();
        }
        if (status != 200)
            return;
        const std::pair<QString*, const QString*> texts[] = {
            {&response.etag, &found.etag},
            {&response.displayName, &found.displayName},
            {&response.principal, &found.principal},
            {&response.addressbookHome, &found.addressbookHome},
            {&response.calendarHome, &found.calendarHome},
            {&response.data, &found.data},
        };
        for (const auto& [into, from] : texts) {
            if (!from->isEmpty())
                *into = *from;
        }
        response.resourceTypes << found.resourceTypes;
        response.components << found.components;
    }

    void readProp(DavResponse& found)
    {
        while (xml_.readNextStartElement()) {
            if (is(xml_, kDav, QLatin1StringView("getetag")))
                found.etag = text();
            else if (is(xml_, kDav, QLatin1StringView("displayname")))
                found.displayName = text();
            else if (is(xml_, kCardDav, QLatin1StringView("address-data"))
                     || is(xml_, kCalDav, QLatin1StringView("calendar-data")))
                found.data = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (is(xml_, kDav, QLatin1StringView("current-user-principal")))
                found.principal = firstHref();
            else if (is(xml_, kCardDav, QLatin1StringView("addressbook-home-set")))
                found.addressbookHome = firstHref();
            else if (is(xml_, kCalDav, QLatin1StringView("calendar-home-set")))
                found.calendarHome = firstHref();
            else if (is(xml_, kDav, QLatin1StringView("resourcetype")))
                found.resourceTypes = childNames();
            else if (is(xml_, kCalDav, QLatin1StringView("supported-calendar-component-set")))
                found.components = componentNames();
            else
                xml_.skipCurrentElement();
        }
    }

    QString text() { return xml_.readElementText(QXmlStreamReader::IncludeChildElements).trimmed(); }

    QString firstHref()
    {
        QString href;
        while (xml_.readNextStartElement()) {
            if (is(xml_, kDav, QLatin1StringView("href")) && href.isEmpty())
                href = text();
            else
                xml_.skipCurrentElement();
        }
        return href;
    }

    QStringList childNames()
    {
        QStringList names;
        while (xml_.readNextStartElement()) {
            names << xml_.name().toString();
            xml_.skipCurrentElement();
        }
        return names;
    }

    QStringList componentNames()
    {
        QStringList names;
        while (xml_.readNextStartElement()) {
            if (is(xml_, kCalDav, QLatin1StringView("comp")))
                names << xml_.attributes().value(QStringLiteral("name")).toString().toUpper();
            xml_.skipCurrentElement();
        }
        return names;
    }

    QXmlStreamReader xml_;
};

} // namespace

std::optional<Multistatus> readMultistatus(QByteArrayView body, QString* why)
{
    return Reader(body).read(why);
}

} // namespace jnh::sync
