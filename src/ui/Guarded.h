#pragma once

#include "ui/Effects.h"

#include <QObject>
#include <QWidget>

#include <exception>
#include <type_traits>
#include <utility>

namespace jnh::ui {

QString errorText(const std::exception& error);

// Runs one event handler: a failure ends the handler and shows the standard error box; the program
// goes on. Returns whether the handler ran to its end.
template <class Handler> bool guarded(Effects& effects, QWidget* parent, Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception& error) {
        effects.showError(parent, errorText(error));
        return false;
    }
}

// Connects a signal to a handler that runs guarded, with the error box over `parent`. The handler
// gets what the signal carries where it takes it. It never runs once `context` is gone.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, QObject* context, Effects& effects,
                                       QWidget* parent, Handler handler)
{
    return QObject::connect(sender, signal, context,
                            [parent, &effects, handler = std::move(handler)](auto&&... values) {
                                if constexpr (std::is_invocable_v<const Handler&, decltype(values)...>)
                                    guarded(effects, parent, [&] { handler(values...); });
                                else
                                    guarded(effects, parent, handler);
                            });
}

// The same with the error box over `context`, a widget.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, QWidget* context, Effects& effects,
                                       Handler handler)
{
    return connectGuarded(sender, signal, context, effects, context, std::move(handler));
}

} // namespace jnh::ui
