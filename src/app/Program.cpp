#include "app/Program.h"

#include "ui/Guarded.h"

namespace jnh::app {

std::unique_ptr<TForm_jnh> startProgram(ui::Effects& effects, MainData& data, const QString& executablePath)
{
    auto window = std::make_unique<TForm_jnh>(effects, data, executablePath);
    if (!ui::guarded(effects, nullptr, [&] { window->FormCreate(); }))
        return nullptr;
    return window;
}

} // namespace jnh::app
