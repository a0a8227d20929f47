#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace jnh::store {

// Every failure of the data layer: the engine's own text, or a message of ours naming what is wrong.
class DbError : public std::exception {
public:
    explicit DbError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace jnh::store
