#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace jnh::store {

// Every failure of the data layer: the engine's own text, or a message of ours naming what is wrong.
class DbError : public std::exception {
public:
    // What the engine said the trouble was, where it matters to what the user is told.
    enum class Cause { Other, NotADatabase, Damaged, NoAccess };

    explicit DbError(QString message, Cause cause = Cause::Other)
        : message_(std::move(message)), utf8_(message_.toUtf8()), cause_(cause)
    {
    }

    const QString& message() const noexcept { return message_; }
    Cause cause() const noexcept { return cause_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
    Cause cause_;
};

} // namespace jnh::store
