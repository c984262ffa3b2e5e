#include "boxes.h"
#include "scripteddesktop.h"
#include "spooler.h"
#include "visit.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

// With no print spooler to reach there is no default printer: the user must
// be told so, and nothing may be printed anywhere else instead.
class TestNoPrinter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(m_work.path())); }

    // Printing support missing or incomplete is told as such, naming the
    // package; once it is there, the next print uses it. First of the
    // tests: a library once loaded stays for the run.
    void missingPrintingSupportIsToldAndTriedAgain()
    {
        const QString folder = qEnvironmentVariable("CENNIK_NOCUPS_DIR");
        const QString empty = qEnvironmentVariable("CENNIK_EMPTY_CUPS");
        if (folder.isEmpty() || empty.isEmpty())
            QSKIP("run me through CTest, which builds the incomplete library and sets the loader's path");
        // The folder is there from the start: the loader skips for good a
        // folder of its path that it once found missing.
        const QString planted = folder + u"/libcups.so.2"_s;
        QFile::remove(planted);
        QVERIFY(QFile::copy(empty, planted));

        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::english);
        desktop.answers = {true, true};
        main.controls().drukuj->trigger();
        QVERIFY(waitForHandover(main, 15000));
        QVERIFY(QFile::remove(planted));
        main.controls().drukuj->trigger();
        QVERIFY(QTest::qWaitFor([&desktop] { return desktop.warned.size() == 2; }, 15000));
        QCOMPARE(
            desktop.warned,
            (QStringList{u"The estimate was not printed: printing support is not installed (the libcups2 package)."_s,
                         u"The estimate was not printed: there is no default printer."_s}));
    }

    void noPrinterIsReported_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("message");
        QTest::newRow("Polish") << visit::polish << "Kosztorys nie został wydrukowany: nie ma drukarki domyślnej.";
        QTest::newRow("English") << visit::english << "The estimate was not printed: there is no default printer.";
        QTest::newRow("German") << visit::german
                                << "Der Kostenvoranschlag wurde nicht gedruckt: es gibt keinen Standarddrucker.";
        // clang-format on
    }
    void noPrinterIsReported()
    {
        QFETCH(QString, flag);
        QFETCH(QString, message);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        desktop.told.clear();
        desktop.answers = {true};
        main.controls().drukuj->trigger();
        QVERIFY(waitForHandover(main, 15000));
        QCOMPARE(desktop.warned, QStringList{message});
        QVERIFY(desktop.told.isEmpty());
        QVERIFY(QDir(m_work.path()).isEmpty());
    }

    void realBoxes()
    {
        platform::Desktop desktop;
        Forms forms(desktop);
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok), BoxAnswerer::key(Qt::Key_Return),
                              BoxAnswerer::press(QMessageBox::Ok)});
        Form2& main = visit::openMainWindow(forms, visit::english);
        main.controls().drukuj->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(answerer.done(), 15000);
        QCOMPARE(answerer.texts.mid(1),
                 (QStringList{u"Do you really want to print it out?"_s,
                              u"The estimate was not printed: there is no default printer."_s}));
    }

private:
    QTemporaryDir m_work;
};

QTEST_MAIN(TestNoPrinter)
#include "tst_noprinter.moc"
