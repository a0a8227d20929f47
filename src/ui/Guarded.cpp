/*
 * Turns a caught exception into display text, preferring a DbError's own message over what().
 */
#include "ui/Guarded.h"

#include "store/engine/DbError.h"

namespace jnh::ui {

QString errorText(const std::exception& error)
{
    if (const auto* dbError = dynamic_cast<const store::DbError*>(&error))
        return dbError->message();
    return QString::fromUtf8(error.what());
}

} // namespace jnh::ui
