// Linked into both benchmark programs: ends the process the moment a window
// and the modal message box over it have both been painted, which is when the
// user sees the start. It hooks in as the application object is constructed,
// so the program under test runs its own main() unchanged.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class OnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow() && !m_painted.contains(widget)) {
                m_painted.insert(widget);
                // Looked at once the whole repaint, children included, is done.
                QMetaObject::invokeMethod(this, &OnScreen::check, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void check()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !m_painted.contains(box))
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != box && window->isVisible() && m_painted.contains(window))
                std::_Exit(0); // no tear-down: both programs are timed to the same point
        }
    }

    QSet<QObject*> m_painted;
};

void watch()
{
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new OnScreen(app));
    // A program that never gets there must not hang the benchmark.
    QTimer::singleShot(30'000, app, [] {
        std::fputs("the start window and its message never appeared\n", stderr);
        std::_Exit(2);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch)
