#include "boxes.h"
#include "platform/forms.h"
#include "pricelist/form2.h"
#include "scripteddesktop.h"
#include "startup/form1.h"

#include <QTest>

namespace {
const QString author =
    QStringLiteral("Edmir Dralewin, mailto:edmir.dralewin@example.org, https://www.example.org/dralewin/");

// The main window as the user reaches it: a flag, then OK.
Form2& openMainWindow(Forms& forms, const char* flag = "Option3")
{
    forms.start();
    QTest::mouseClick(forms.form1().findChild<QRadioButton*>(flag), Qt::LeftButton);
    QTest::mouseClick(forms.form1().controls().cmdok, Qt::LeftButton);
    return forms.form2();
}
} // namespace

class TestForm2 : public QObject {
    Q_OBJECT

private slots:
    void informationBoxes_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        for (const char* flag : {"Option1", "Option2", "Option3"}) {
            QTest::addRow("version %s", flag) << flag << "wersja" << "Wersja 1.2";
            QTest::addRow("author %s", flag) << flag << "autor" << author;
        }
    }
    void informationBoxes()
    {
        QFETCH(QString, flag);
        QFETCH(QString, item);
        QFETCH(QString, text);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = openMainWindow(forms, qPrintable(flag));
        desktop.told.clear();
        main.findChild<QAction*>(item)->trigger();
        QCOMPARE(desktop.told, QStringList{text});
    }

    void authorBoxIsARealBox()
    {
        platform::Desktop desktop;
        Forms forms(desktop);
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok), BoxAnswerer::press(QMessageBox::Ok)});
        Form2& main = openMainWindow(forms);
        main.controls().autor->trigger();
        QCOMPARE(answerer.texts.value(1), author);
        QVERIFY(answerer.done());
    }

    void startsWithZerosAndReadOnlySlots()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = openMainWindow(forms);
        const auto fields = main.findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^Text\\d+$")));
        QCOMPARE(fields.size(), 13);
        for (const QLineEdit* field : fields) {
            QCOMPARE(field->text(), QStringLiteral("0"));
            QVERIFY(field->isReadOnly());
        }
    }
};

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
