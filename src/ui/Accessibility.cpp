/*
 * Tells screen readers what the program's fields are and lets a field offer one extra action, its
 * tool, by assistive technology and by keyboard alike. installAccessibleInterfaces() registers
 * interfaceFor(), which Qt calls to choose an interface class for an object. addFieldTool() hangs
 * a QAction with a fixed object name on a widget and installs a key filter beside it. The
 * interfaces keep no copy of the tool: they look it up among the widget's actions by that name
 * when asked, and each way of invoking it ends in the action's trigger().
 */
#include "ui/Accessibility.h"

#include "ui/DBControls.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextCursor>

namespace jnh::ui {

namespace {

// Marks the tool among a widget's actions; addFieldTool() sets it and toolOf() looks for it.
const QString kToolAction = QStringLiteral("jnh_field_tool");

// The first action with the mark counts; null means the widget has no tool, which the callers here
// treat as an ordinary case.
QAction* toolOf(const QWidget* widget)
{
    for (QAction* action : widget->actions()) {
        if (action->objectName() == kToolAction)
            return action;
    }
    return nullptr;
}

// The field's tool after the actions the interface gives it, with its keys.
template <class Interface> class WithFieldTool : public Interface {
public:
    using Interface::Interface;

    QStringList actionNames() const override
    {
        // The base's actions come first, so their places in the list do not shift when a field has
        // a tool.
        QStringList names = Interface::actionNames();
        if (const QAction* tool = toolOf(this->widget()))
            names << tool->text();
        return names;
    }
    void doAction(const QString& name) override
    {
        // Actions are asked for by their text, so the tool is compared by the same text that
        // actionNames() gave. It is tried first: if it shares a name with a base action, the tool
        // runs.
        QAction* tool = toolOf(this->widget());
        if (tool && tool->text() == name)
            tool->trigger();
        else
            Interface::doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        const QAction* tool = toolOf(this->widget());
        if (!tool || tool->text() != name)
            return Interface::keyBindingsForAction(name);
        // These must match the keys FieldToolKeys accepts, or a screen reader would announce keys
        // that do nothing.
        return {QStringLiteral("F4"), QStringLiteral("Ctrl+Return")};
    }
};

// A widget whose own actions (pressing it, opening its list) all do one thing.
class PressedWidget : public QAccessibleWidget {
public:
    // The interface is not tied to one kind of widget: the caller gives the names to offer and the
    // one function they all run.
    PressedWidget(QWidget* widget, QAccessible::Role role, QStringList actions, std::function<void()> press)
        : QAccessibleWidget(widget, role), actions_(std::move(actions)), press_(std::move(press))
    {
    }
    QStringList actionNames() const override { return actions_; }
    void doAction(const QString& name) override
    {
        // Names other than its own go on to Qt's handling of the widget.
        if (actions_.contains(name))
            press_();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QStringList actions_;
    std::function<void()> press_;
};

// Gives the application's name from kApplicationName and leaves the other texts to Qt.
class AccessibleApplication : public QAccessibleApplication {
public:
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? kApplicationName : QAccessibleApplication::text(t);
    }
};

// A combo box named by its label or its own name; its current entry is its value.
class AccessibleComboBox : public WithFieldTool<PressedWidget> {
public:
    // Both the show-menu and the press action open the list, so a client that knows either one can
    // use the box. The tool, if there is one, comes third.
    explicit AccessibleComboBox(QComboBox* box)
        : WithFieldTool<PressedWidget>(box, QAccessible::ComboBox, {showMenuAction(), pressAction()},
                                       [box] { box->showPopup(); })
    {
    }

    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText().trimmed(); // the ideographic space of a blank entry is no value
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Added to the state Qt works out, so that the box is known to have a list to open.
        s.expandable = true;
        return s;
    }
};

// A spin box: its number is its value, its text (a unit, or words for a special value) the value read
// out, and the tool its label offers among its actions.
class AccessibleSpinBox : public WithFieldTool<QAccessibleWidget>, public QAccessibleValueInterface {
public:
    explicit AccessibleSpinBox(QSpinBox* box) : WithFieldTool<QAccessibleWidget>(box, QAccessible::SpinBox) {}

    QSpinBox* box() const { return static_cast<QSpinBox*>(widget()); }

    // Qt reaches the value interface through this untyped pointer. The static_cast is needed: the
    // second base lies at another address than the object's start, and a bare "this" would be read
    // as the wrong type.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        // The shown text keeps suffix and special words: a box at 15 with the suffix " 分钟" gives
        // "15 分钟" here, while currentValue() gives 15.
        return t == QAccessible::Value ? box()->text() : QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return box()->value(); }
    // QSpinBox::setValue() keeps the number within the box's range; a value that is no number
    // becomes 0 first.
    void setCurrentValue(const QVariant& value) override { box()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return box()->maximum(); }
    QVariant minimumValue() const override { return box()->minimum(); }
    QVariant minimumStepSize() const override { return box()->singleStep(); }
};

// A bound text box: editable text, one line where the box is kept to one, and its tool.
class AccessibleTextBox : public WithFieldTool<QAccessibleWidget>,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit AccessibleTextBox(QPlainTextEdit* box) : WithFieldTool<QAccessibleWidget>(box, QAccessible::EditableText)
    {
    }

    QPlainTextEdit* box() const { return static_cast<QPlainTextEdit*>(widget()); }

    // The two text interfaces are separate bases with their own addresses, so each is cast to its
    // own type before it becomes void*.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* bound = qobject_cast<const DBMemo*>(box());
        // One line holds just for a DBMemo that says so; another text box counts as multi-line.
        s.multiLine = !(bound && bound->isOneLine());
        s.readOnly = box()->isReadOnly();
        s.editable = !s.readOnly;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? box()->toPlainText() : QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        // A read-only box is not written to. setPlainText() replaces the whole document and resets
        // its undo history, unlike replaceText(), which edits through a cursor.
        if (t == QAccessible::Value && !box()->isReadOnly())
            box()->setPlainText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    // The text, as offsets into the box's plain text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = box()->textCursor();
        // The box has at most one selection, so an index other than 0 leaves both offsets at 0, as
        // does an empty selection.
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return box()->textCursor().hasSelection() ? 1 : 0; }
    // With room for a single selection, adding one replaces the one there.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override
    {
        // textCursor() returns a copy: nothing changes in the box until setTextCursor() gives it
        // back. The setters below follow the same pattern. The cursor stays where it was; the
        // selection alone goes.
        QTextCursor cursor = box()->textCursor();
        cursor.clearSelection();
        box()->setTextCursor(cursor);
    }
    void setSelection(int, int startOffset, int endOffset) override
    {
        QTextCursor cursor = box()->textCursor();
        // The start becomes the anchor and the end the cursor, so offsets given in reverse still
        // select the same text, with the cursor at its front.
        cursor.setPosition(clamped(startOffset));
        cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        box()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return box()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = box()->textCursor();
        cursor.setPosition(clamped(position));
        box()->setTextCursor(cursor);
    }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = box()->toPlainText();
        // For "hello", 1 to 3 gives "el" and 3 to 1 gives nothing; an end past the text is cut by
        // mid().
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size())
            return {};
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->toPlainText().size()); }
    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(box()->document());
        cursor.setPosition(clamped(offset));
        // cursorRect() is the caret's rectangle at that offset, in viewport coordinates, while
        // accessibility clients expect screen coordinates: hence the mapping of the corner. The
        // size needs none.
        const QRect at = box()->cursorRect(cursor);
        return QRect(box()->viewport()->mapToGlobal(at.topLeft()), at.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // The way back from characterRect(): the screen point goes into the viewport first, and
        // the nearest cursor position answers.
        return box()->cursorForPosition(box()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The part is also selected, which replaces the user's selection. The cursor then stands
        // at endIndex, and that end is what is scrolled into view.
        setSelection(0, startIndex, endIndex);
        box()->ensureCursorVisible();
    }
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        // The whole text is reported as one run without attributes, whatever offset was asked for.
        return {};
    }
    // Deleting is replacing with nothing, and inserting is replacing an empty range, so the
    // read-only check in replaceText() covers all three.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (box()->isReadOnly())
            return;
        // A cursor of its own on the document, so the edit does not first select the range in the
        // box. In "abcd", replacing 1 to 3 with "X" gives "aXd".
        QTextCursor cursor(box()->document());
        cursor.setPosition(clamped(startOffset));
        cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }

private:
    // Offsets come from outside the program, and QTextCursor does not accept a position beyond the
    // text. With five characters, -1 becomes 0 and 9 becomes 5. The upper end is allowed: it is
    // the place after the last character.
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

// A label that is itself a link, with no field beside it: a link a screen reader can press.
class AccessibleLink : public WithFieldTool<PressedWidget> {
public:
    // Pressing looks the tool up at that moment, so an action removed since is not used and the
    // press does nothing. The tool is also listed under its own text; both names lead to the same
    // trigger.
    explicit AccessibleLink(QLabel* label)
        : WithFieldTool<PressedWidget>(label, QAccessible::Link, {pressAction()}, [label] {
              if (QAction* tool = toolOf(label))
                  tool->trigger();
          })
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the label wins; otherwise the text it shows is the name.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// A plain window role with what QAccessibleWidget offers, chosen for the main window in
// interfaceFor().
class MainWindowInterface : public QAccessibleWidget {
public:
    explicit MainWindowInterface(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// Returning null leaves the object to Qt's other factories and its own interfaces. The casts below
// also accept subclasses, so a class derived from QComboBox is answered when asked by its own name
// and turned away when asked again as "QComboBox".
QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
{
    // Asked first with the object's own class, then with each base class in turn: answered once.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    // Before the widget cast, since the application object is not a widget and would be turned
    // away there.
    if (object == qApp)
        return new AccessibleApplication;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* memo = qobject_cast<DBMemo*>(widget))
        return new AccessibleTextBox(memo);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return new AccessibleComboBox(combo);
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        return new AccessibleSpinBox(spin);
    // A label without a tool stays an ordinary label. The answer depends on when it is asked,
    // which is why addFieldTool() discards an interface made earlier.
    if (auto* label = qobject_cast<QLabel*>(widget); label && toolOf(label))
        return new AccessibleLink(label);
    // Compared by name, which avoids needing the class's header here. The string must match the
    // class with its namespace, or the window falls through to null without any error.
    if (widget->inherits("jnh::app::MainWindow"))
        return new MainWindowInterface(widget);
    return nullptr;
}

// F4 or Ctrl+Enter in the field invokes its tool.
class FieldToolKeys : public QObject {
public:
    // The field is the parent, so filter and field go together and nobody else has to delete it.
    FieldToolKeys(QWidget* field, QAction* tool) : QObject(field), tool_(tool) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Both event types are QKeyEvents, which the cast below relies on.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier; without taking it off, Ctrl+Enter there
        // would not equal ControlModifier.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // A link that is its own field also answers Enter and the space bar, as a button does.
        const bool link = qobject_cast<QLabel*>(watched) && modifiers == Qt::NoModifier
            && (enter || key->key() == Qt::Key_Space);
        if (!link
            && !((key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)
                 || (enter && modifiers == Qt::ControlModifier)))
            return QObject::eventFilter(watched, event);
        // Qt sends ShortcutOverride before the key press. Accepting it makes the key arrive as an
        // ordinary KeyPress, and that second event triggers the tool, so one press runs it once.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // the key is the field's, not a window shortcut's
            return true;
        }
        tool_->trigger();
        // The key ends here: the field does not see it, so Ctrl+Enter adds no line to a text box.
        return true;
    }

private:
    QAction* tool_;
};

} // namespace

void installAccessibleInterfaces()
{
    // Qt asks the factory installed last first. Interfaces it has already made stay in its cache,
    // so this belongs before the widgets are first asked for theirs.
    QAccessible::installFactory(interfaceFor);
}

void addFieldTool(QWidget* field, const QString& name, const std::function<void()>& invoke)
{
    auto* tool = new QAction(name, field);
    // Without this name toolOf() would not find the action, and neither the field's interface nor
    // a link's press would know the tool.
    tool->setObjectName(kToolAction);
    field->addAction(tool);
    // The field is the connection's context, so invoke is not called once the field is gone. Keys,
    // screen reader and link all come through this one signal.
    QObject::connect(tool, &QAction::triggered, field, invoke);
    // Owned by the field through its constructor, so the pointer need not be kept.
    new FieldToolKeys(field, tool);
    // An interface made before the field had its tool is made again, with the tool.
    if (QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(field)));
}

} // namespace jnh::ui
