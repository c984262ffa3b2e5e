/*
 * Quits the program from the price list and checks the questions asked, whether the program ends
 * and whether an estimate is written. The answers are queued on the ScriptedDesktop before the
 * quit command is triggered, because the questions are asked and answered within that call. The
 * first answer is for leaving and the second for saving; a second yes opens the save window, and
 * the program then ends only after the file is written. Files go to a temporary home that is
 * emptied after each test.
 */
#include "boxes.h"
#include "home.h"
#include "output/form3.h"
#include "savedfile.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

// m_home is the one thing the tests share, so it is checked before and emptied after each of them.
class TestQuit : public QObject {
    Q_OBJECT

    TemporaryHome m_home;

    // Where the drive C: and the path \kosztorys, as typed in the tests below, end up under the
    // temporary home.
    QString savedFile() const { return m_home.filePath(QStringLiteral("kosztorys.txt")); }

private slots:
    // Runs before each test and each data row; a failure here skips the test, so nothing is
    // written without a valid folder.
    void init() { QVERIFY(m_home.isValid()); }
    // Runs even after a failed test, so a file left by one cannot satisfy the next one's check
    // that it exists.
    void cleanup() { m_home.clear(); }

    // The questions stand in the order asked: leaving first, saving second.
    void questionsFollowTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("Polish") << visit::polish
                                << QStringList{u"Czy na pewno chcesz opuscic program?"_s,
                                               u"Czy chcesz zapisać zmiany?"_s};
        QTest::newRow("English") << visit::english << QStringList{u"Are you sure?"_s, u"Do you want to save it?"_s};
        QTest::newRow("German") << visit::german << QStringList{u"Wollen Sie beenden?"_s, u"Wollen Sie speichern?"_s};
        // clang-format on
    }
    void questionsFollowTheLanguage()
    {
        QFETCH(QString, flag);
        QFETCH(QStringList, questions);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        // Yes to leaving is needed to reach the second question; no to saving then ends it without
        // the save window.
        desktop.answers = {true, false};
        main.controls().zakoncz->trigger();
        QCOMPARE(desktop.asked, questions);
    }

    // A no to the first question must leave window, ticks and total as they were.
    void noToLeavingChangesNothing()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms);
        visit::total(main, {u"dach"_s, u"szyba"_s});
        desktop.answers = {false};
        main.controls().zakoncz->trigger();
        // One question only: after a no, the one about saving must not follow.
        QCOMPARE(desktop.asked.size(), 1);
        QVERIFY(!desktop.ended);
        QVERIFY(main.isVisible());
        QVERIFY(main.controls().dach->isChecked());
        // Roof 300 and window 80, still counted as before the quit command.
        QCOMPARE(main.controls().Text12->text(), QStringLiteral("380"));
    }

    void yesThenNoEndsWithoutAFile()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms);
        desktop.answers = {true, false};
        main.controls().zakoncz->trigger();
        QVERIFY(desktop.ended);
        // The whole folder is checked, so a file under another name would be noticed too.
        QVERIFY(QDir(m_home.path()).isEmpty());
    }

    // Goes the full way: both questions, the save window in place of the price list, then the
    // file, then the end.
    void yesYesAndASaveEndsAfterTheFileIsWritten()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::english);
        visit::total(main, {u"dach"_s, u"maska"_s});
        desktop.answers = {true, true};
        main.controls().zakoncz->trigger();
        QVERIFY(!main.isVisible());
        QVERIFY(forms.form3().isVisible());
        QCOMPARE(forms.form3().controls().cmdzapisz->text(), QStringLiteral("Save"));
        // The second yes only opens the save window; ending here would lose the estimate.
        QVERIFY(!desktop.ended);

        forms.form3().controls().combo1->setEditText(QStringLiteral("C:"));
        forms.form3().controls().txtdysk->setText(QStringLiteral("\\kosztorys"));
        QTest::mouseClick(forms.form3().controls().cmdzapisz, Qt::LeftButton);
        QVERIFY(desktop.ended);
        QFile file(savedFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Looks for the total's line within the file and leaves the rest of the contents open.
        // Roof and hood make 600.
        QVERIFY(file.readAll().contains(savedTotal(platform::Language::English, QStringLiteral("600"))));
    }

    // Giving up the save must also give up the quitting, or the next plain save would end the
    // program. Deferred deletions run only from the event loop, so the test sends them by hand
    // before it asks for the save window again.
    void closingTheSaveWindowWhileQuittingGivesThePriceListBack()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms);
        visit::total(main, {u"prog"_s});
        desktop.answers = {true, true};
        main.controls().zakoncz->trigger();
        // close() returns true when the window accepts the request, so this also shows that the
        // save window does not refuse.
        QVERIFY(forms.form3().close());
        QVERIFY(main.isVisible());
        QVERIFY(!desktop.ended);
        QCOMPARE(main.controls().Text12->text(), QStringLiteral("100"));

        // A later plain save does not end the program.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.controls().zapisz->trigger();
        forms.form3().controls().combo1->setEditText(QStringLiteral("C:"));
        forms.form3().controls().txtdysk->setText(QStringLiteral("\\kosztorys"));
        QTest::mouseClick(forms.form3().controls().cmdzapisz, Qt::LeftButton);
        QVERIFY(QFile::exists(savedFile()));
        // The same steps that end the program while quitting must leave it running here.
        QVERIFY(!desktop.ended);
    }

    void closeRequestOnThePriceListAsksAsQuitDoes()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::german);
        desktop.answers = {false};
        // close() returns false when the window ignores the request, as it must after a no.
        QVERIFY(!main.close());
        QCOMPARE(desktop.asked, QStringList{u"Wollen Sie beenden?"_s});
        QVERIFY(main.isVisible());
        QVERIFY(!desktop.ended);
    }

    void realBoxesYesThenNo()
    {
        // A real desktop in all but the ending: endProgram only sets a flag, so the test can go on
        // and read it.
        struct EndWatch : platform::Desktop {
            bool ended = false;
            void endProgram() override { ended = true; }
        } desktop;
        Forms forms(desktop);
        // Three boxes in order: the start message, the question about leaving and the one about
        // saving.
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok), BoxAnswerer::press(QMessageBox::Yes),
                              BoxAnswerer::press(QMessageBox::No)});
        Form2& main = visit::openMainWindow(forms, visit::english);
        main.controls().zakoncz->trigger();
        QVERIFY(answerer.done());
        // mid(1) drops the start message, leaving the two questions.
        QCOMPARE(answerer.texts.mid(1), (QStringList{u"Are you sure?"_s, u"Do you want to save it?"_s}));
        QVERIFY(desktop.ended);
    }
};

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
