#include "accessibility.h"

#include "caption.h"
#include "picture.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QRadioButton>
#include <QValidator>

namespace platform {

namespace {

// A check box or an option button as Qt describes it, but whose toggle action
// is a click.
class ClickedToggle : public QAccessibleWidget {
public:
    ClickedToggle(QAbstractButton* button, QAccessible::Role role)
        : QAccessibleWidget(button, role)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        if (const auto* box = qobject_cast<const QCheckBox*>(button());
            box && box->checkState() == Qt::PartiallyChecked)
            state.checkStateMixed = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            // A caption is the name; a name set on the control is for those without one.
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? captionAsShown(button()->text()) : name;
        }
        case QAccessible::Accelerator:
            return QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        case QAccessible::Description: {
            // The tooltip of a caption cut off by its box shows the caption in
            // full, which the name already reads: read it once.
            const QString description = QAccessibleWidget::text(kind);
            return description == text(QAccessible::Name) ? QString() : description;
        }
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(toggleAction());
        return names;
    }

    void doAction(const QString& action) override
    {
        if (action != toggleAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (widget()->isEnabled())
            button()->click();
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == toggleAction())
            return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A text field as Qt describes it, but read whole. Qt 6.4's own interface for
// a field gives each character a run of text attributes that ends where it
// begins; Orca joins the runs and reads a field's line only up to the end of
// the last one, one character short: a total of 600 was heard "60", and a
// field holding "0" said nothing. The field's text has no attributes of its
// own, so it is one run, from its start to its end.
class WholeField : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit WholeField(QLineEdit* field)
        : QAccessibleWidget(field, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = field()->isReadOnly();
        state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text;
        if (kind == QAccessible::Value && field()->echoMode() == QLineEdit::Normal)
            text = field()->text();
        if (text.isEmpty())
            text = QAccessibleWidget::text(kind);
        if (text.isEmpty() && kind == QAccessible::Description)
            text = field()->placeholderText();
        return text;
    }

    void setText(QAccessible::Text kind, const QString& text) override
    {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        replaceAll(text);
    }

    // Selection and cursor, as the field has them.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !field()->hasSelectedText())
            return;
        *startOffset = field()->selectionStart();
        *endOffset = field()->selectionEnd();
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            field()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }

    // The text; a password is not told.
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset || field()->echoMode() != QLineEdit::Normal)
            return {};
        return field()->text().mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override
    {
        if (hidden(startOffset, endOffset))
            return {};
        return QAccessibleTextInterface::textBeforeOffset(atCursor(offset), boundaryType, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override
    {
        if (hidden(startOffset, endOffset))
            return {};
        return QAccessibleTextInterface::textAfterOffset(atCursor(offset), boundaryType, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override
    {
        if (hidden(startOffset, endOffset))
            return {};
        return QAccessibleTextInterface::textAtOffset(atCursor(offset), boundaryType, startOffset, endOffset);
    }
    int characterCount() const override { return int(field()->text().size()); }

    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        (void)offset;
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Where a character is shown, on the screen. The field tells where its
    // cursor is drawn, centred on it; the characters lie from there in the
    // field's font.
    QRect characterRect(int offset) const override
    {
        const QString shown = field()->displayText();
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics = field()->fontMetrics();
        const QRect cursor = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int origin = cursor.center().x() - metrics.horizontalAdvance(shown.left(field()->cursorPosition()));
        const QRect inField(origin + metrics.horizontalAdvance(shown.left(offset)), cursor.top(),
                            metrics.horizontalAdvance(shown.mid(offset, 1)), cursor.height());
        return {field()->mapToGlobal(inField.topLeft()), inField.size()};
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        field()->setCursorPosition(endIndex);
        field()->setCursorPosition(startIndex);
    }

    // Editing, as typing would: never a field the keyboard cannot change.
    void deleteText(int startOffset, int endOffset) override
    {
        replaceAll(field()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString& text) override { replaceAll(field()->text().insert(offset, text)); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        replaceAll(field()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    QLineEdit* field() const { return static_cast<QLineEdit*>(widget()); }

    // -2 asks at the cursor.
    int atCursor(int offset) const { return offset == -2 ? cursorPosition() : offset; }

    bool hidden(int* startOffset, int* endOffset) const
    {
        if (field()->echoMode() == QLineEdit::Normal)
            return false;
        *startOffset = *endOffset = -1;
        return true;
    }

    void replaceAll(QString text)
    {
        if (field()->isReadOnly())
            return;
        if (const QValidator* validator = field()->validator()) {
            int position = 0;
            if (validator->validate(text, position) != QValidator::Acceptable)
                return;
        }
        field()->setText(text);
    }
};

// A drop-down list as Qt describes it, but named by its own name whatever it
// holds. On Linux Qt 6.4 names an editable list by the text in its field, and
// by its own name only while that is empty: a drive list holding "C:" was
// read "C: editable combo box", its purpose lost. What it holds is its value.
class NamedList : public QAccessibleWidget {
public:
    explicit NamedList(QComboBox* list)
        : QAccessibleWidget(list, QAccessible::ComboBox)
    {
    }

    // The drop-down list, and the field of an editable one.
    int childCount() const override { return list()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(list()->view());
        if (index == 1 && list()->isEditable())
            return QAccessible::queryAccessibleInterface(list()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child->object() == list()->view())
            return 0;
        if (list()->isEditable() && child->object() == list()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!list()->isEditable())
            return nullptr;
        const QPoint inList = list()->mapFromGlobal(QPoint(x, y));
        return list()->lineEdit()->geometry().contains(inList) ? child(1) : nullptr;
    }
    // The list has the keyboard for its field, which is what a reader works.
    QAccessibleInterface* focusChild() const override { return list()->isEditable() ? child(1) : nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return list()->isEditable() ? list()->lineEdit()->text() : list()->currentText();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (list()->view()->isVisible())
            list()->hidePopup();
        else
            list()->showPopup();
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* controlInterface(const QString& className, QObject* object)
{
    // Asked once for each class of the object, the most derived first.
    if (className == QLatin1String("QCheckBox"))
        return new ClickedToggle(qobject_cast<QCheckBox*>(object), QAccessible::CheckBox);
    if (className == QLatin1String("QRadioButton"))
        return new ClickedToggle(qobject_cast<QRadioButton*>(object), QAccessible::RadioButton);
    if (className == QLatin1String("QComboBox"))
        return new NamedList(qobject_cast<QComboBox*>(object));
    if (className == QLatin1String("QLineEdit"))
        return new WholeField(qobject_cast<QLineEdit*>(object));
    if (auto* announcer = qobject_cast<Announcer*>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    if (auto* picture = qobject_cast<Picture*>(object))
        return new QAccessibleWidget(picture, QAccessible::Graphic);
    return nullptr;
}
} // namespace

void useAccessibleControls()
{
    static const bool done = [] {
        QAccessible::installFactory(controlInterface);
        return true;
    }();
    (void)done;
}

Announcer::Announcer(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
    window()->installEventFilter(this);
}

bool Announcer::eventFilter(QObject* watched, QEvent* event)
{
    // Said once: not again when the window is shown again.
    if (watched == window() && event->type() == QEvent::Hide)
        hide();
    return QWidget::eventFilter(watched, event);
}

void Announcer::announce(const QString& text)
{
    // Each time it appears anew, so that the same words are said again.
    hide();
    setAccessibleName(text);
    show();
}

} // namespace platform
