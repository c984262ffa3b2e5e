#include "accessibility.h"

#include "caption.h"
#include "picture.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QKeySequence>
#include <QRadioButton>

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

QAccessibleInterface* controlInterface(const QString& className, QObject* object)
{
    // Asked once for each class of the object, the most derived first.
    if (className == QLatin1String("QCheckBox"))
        return new ClickedToggle(qobject_cast<QCheckBox*>(object), QAccessible::CheckBox);
    if (className == QLatin1String("QRadioButton"))
        return new ClickedToggle(qobject_cast<QRadioButton*>(object), QAccessible::RadioButton);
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

} // namespace platform
