#pragma once

#include <QString>

#include <stdexcept>

namespace jnh::exchange {

// A file that cannot be brought in or written out as a whole; the message names the file and,
// where there is one, the line.
class ExchangeError : public std::runtime_error {
public:
    explicit ExchangeError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace jnh::exchange
