#pragma once

#include "ui/Effects.h"

#include <exception>
#include <utility>

namespace jnh::ui {

QString errorText(const std::exception& error);

// Runs one event handler: a failure ends the handler and shows the standard error box; the program
// goes on. Returns whether the handler ran to its end.
template <class Handler>
bool guarded(Effects& effects, QWidget* parent, Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception& error) {
        effects.showError(parent, errorText(error));
        return false;
    }
}

} // namespace jnh::ui
