#include "support/RecordingEffects.h"

#include <QWidget>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace jnh::test {

namespace {

// Opens a modal box over the parent's window and answers it once it holds the focus (or after ten
// seconds at most), then the parent's window is active again; true when the box did hold the focus.
// As a window manager gives a new modal box the focus, the box asks for it until it has it: the
// platform's activation arrives later than the box's showing, by how much depends on the load.
bool answerWhileHoldingTheFocus(QWidget* parent)
{
    QDialog box(parent ? parent->window() : nullptr);
    box.setObjectName(QStringLiteral("RecordingEffectsBox"));
    box.setWindowTitle(QStringLiteral("信息"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setDefault(true);
    bool heldFocus = false;
    int polls = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        // Once answered, a tick still queued must not look again: the focus has gone back by then.
        if (!box.isVisible())
            return;
        heldFocus = QApplication::focusWidget() && box.isAncestorOf(QApplication::focusWidget());
        if (heldFocus || ++polls > 2000) {
            poll.stop();
            box.accept();
            return;
        }
        if (!box.isActiveWindow())
            box.activateWindow();
    });
    poll.start(5);
    box.exec();
    // The desktop gives the focus back to the window the box stood over.
    if (parent && parent->window()->isVisible()) {
        parent->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(parent->window()))
            qWarning("the window under a confirmation did not become active again");
    }
    return heldFocus;
}

} // namespace

void RecordingEffects::showError(QWidget*, const QString& text)
{
    errors << text;
}

void RecordingEffects::showInformation(QWidget*, const QString& text)
{
    informations << text;
}

bool RecordingEffects::confirm(QWidget* parent, const QString& text)
{
    confirmations << text;
    if (answerWhileHoldingTheFocus(parent))
        ++boxesThatTookTheFocus;
    if (confirmAnswers.empty())
        return true;
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

int RecordingEffects::choose(QWidget* parent, const QString& text, const QStringList& choices)
{
    questions << text + QStringLiteral(" / ") + choices.join(QStringLiteral(" / "));
    if (answerWhileHoldingTheFocus(parent))
        ++boxesThatTookTheFocus;
    if (chooseAnswers.empty())
        return int(choices.size()) - 1;
    const int answer = chooseAnswers.front();
    chooseAnswers.pop_front();
    return answer;
}

std::optional<QString> RecordingEffects::askPassword(QWidget* parent, const QString& prompt)
{
    passwordPrompts << prompt;
    if (answerWhileHoldingTheFocus(parent))
        ++boxesThatTookTheFocus;
    if (passwordAnswers.empty())
        return std::nullopt;
    QString answer = passwordAnswers.front();
    passwordAnswers.pop_front();
    return answer;
}

namespace {

template <class Answer> Answer nextAnswer(std::deque<Answer>& answers)
{
    if (answers.empty())
        return {};
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace

QStringList RecordingEffects::chooseOpenFiles(QWidget* parent, const QString& caption, const QString& filter)
{
    fileDialogCaptions << caption;
    fileDialogFilters << filter;
    if (answerWhileHoldingTheFocus(parent))
        ++boxesThatTookTheFocus;
    return nextAnswer(openFileAnswers);
}

QString RecordingEffects::chooseSaveFile(QWidget* parent, const QString& caption, const QString&, const QString& filter)
{
    fileDialogCaptions << caption;
    fileDialogFilters << filter;
    if (answerWhileHoldingTheFocus(parent))
        ++boxesThatTookTheFocus;
    return nextAnswer(saveFileAnswers);
}

QString RecordingEffects::chooseFolder(QWidget* parent, const QString& caption)
{
    fileDialogCaptions << caption;
    if (answerWhileHoldingTheFocus(parent))
        ++boxesThatTookTheFocus;
    return nextAnswer(folderAnswers);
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
    return openUrlAnswer;
}

QDate RecordingEffects::today()
{
    return fixedToday;
}

QString RecordingEffects::favoritesBase()
{
    return favoritesFolder;
}

void MemorySecretStore::read(const QString& server, const QString& user, std::function<void(const Answer&)> done)
{
    Answer answer;
    answer.available = available;
    if (available && passwords.contains(user + QLatin1Char('@') + server))
        answer.password = passwords.value(user + QLatin1Char('@') + server);
    done(answer);
}

void MemorySecretStore::write(const QString& server, const QString& user, const QString& password,
                              std::function<void(bool stored)> done)
{
    if (available)
        passwords.insert(user + QLatin1Char('@') + server, password);
    done(available);
}

void MemorySecretStore::remove(const QString& server, const QString& user)
{
    passwords.remove(user + QLatin1Char('@') + server);
}

void RecordingEffects::showTip(QWidget* near, const QString& text)
{
    tips << text;
    tipPlaces << (near ? near->objectName() : QString());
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
