#include "support/RecordingEffects.h"

namespace jnh::test {

void RecordingEffects::showError(QWidget*, const QString& text)
{
    errors << text;
}

void RecordingEffects::showInformation(QWidget*, const QString& text)
{
    informations << text;
}

bool RecordingEffects::confirm(QWidget*, const QString& text)
{
    confirmations << text;
    if (confirmAnswers.empty())
        return true;
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

std::optional<QFont> RecordingEffects::chooseFont(QWidget*, const QFont&)
{
    if (fontAnswers.empty())
        return std::nullopt;
    auto answer = fontAnswers.front();
    fontAnswers.pop_front();
    return answer;
}

std::optional<QColor> RecordingEffects::chooseColor(QWidget*, const QColor&)
{
    if (colourAnswers.empty())
        return std::nullopt;
    auto answer = colourAnswers.front();
    colourAnswers.pop_front();
    return answer;
}

bool RecordingEffects::openUrl(const QUrl& url)
{
    openedUrls << url;
    return true;
}

QDate RecordingEffects::today()
{
    return fixedToday;
}

QString RecordingEffects::favoritesBase()
{
    return favoritesFolder;
}

void RecordingEffects::minimize(QWidget*)
{
    ++minimizeCount;
}

void RecordingEffects::terminate(int exitCode)
{
    terminatedWith = exitCode;
}

} // namespace jnh::test
