/*
 * Answers modal message boxes while the code that opened them is still waiting. A repeating timer
 * keeps firing inside the box's own event loop, and a tick that finds a visible box records what
 * it shows, then closes it with the next answer in order.
 */
#include "boxes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

BoxAnswerer::BoxAnswerer(QList<Answer> answers)
    : m_answers(std::move(answers))
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::answer);
    m_timer.start();
}

void BoxAnswerer::answer()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A tick with no answers left leaves the box open, so the code waiting on it stays blocked.
    if (!box || !box->isVisible() || m_answers.isEmpty())
        return;
    const Answer next = m_answers.takeFirst();
    texts << box->text();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QAccessibleInterface* face = label ? QAccessible::queryAccessibleInterface(label) : nullptr;
    // An empty string stands in for a missing label, keeping shown's indexes in step with the
    // boxes.
    shown << (face ? face->text(QAccessible::Name) : QString());
    titles << box->windowTitle();
    buttons << box->standardButtons();
    QStringList captions;
    for (const QMessageBox::StandardButton button : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No}) {
        if (const QAbstractButton* shown = box->button(button))
            captions << shown->text();
    }
    buttonTexts << captions;
    QStringList found;
    QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(box);
    for (int i = 0; whole && i < whole->childCount(); ++i) {
        QAccessibleInterface* child = whole->child(i);
        if (child && child->role() == QAccessible::Graphic && !child->state().invisible)
            found << child->text(QAccessible::Name);
    }
    pictures << found;
    frames << box->frameGeometry();
    // A nonzero key wins over the button; a button the box lacks means reject.
    if (next.key)
        QTest::keyClick(box, static_cast<Qt::Key>(next.key));
    else if (QAbstractButton* button = box->button(next.button))
        button->click();
    else
        box->reject();
}
