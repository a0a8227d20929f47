#include "app/Program.h"

#include "ui/Guarded.h"

namespace jnh::app {

std::unique_ptr<TForm_jnh> startProgram(ui::Effects& effects, const QString& executablePath)
{
    auto window = std::make_unique<TForm_jnh>(effects, executablePath);
    if (!ui::guarded(effects, nullptr, [&] { window->FormCreate(); }))
        return nullptr;
    return window;
}

} // namespace jnh::app
