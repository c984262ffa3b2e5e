#include "boxes.h"
#include "discount/form4.h"
#include "home.h"
#include "openwatch.h"
#include "output/estimatefile.h"
#include "output/form3.h"
#include "savedfile.h"
#include "visit.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;

// What a clerk types or pastes reaches the program as one line of plain
// text: line breaks copied along are dropped, and markup is shown as typed.
namespace {
// All four windows, in English, with Roof and Hood totalled.
struct AllWindows : visit::AllWindows {
    AllWindows()
        : visit::AllWindows(visit::english, {u"dach"_s, u"maska"_s})
    {
    }

    // The line the user types in: a window's field, or the drive list's.
    QLineEdit* field(const QString& name)
    {
        if (name == QLatin1String("combo1"))
            return forms.form3().controls().combo1->lineEdit();
        QWidget* const windows[] = {&forms.form1(), &forms.form3(), &forms.form4()};
        for (QWidget* window : windows) {
            if (auto* found = window->findChild<QLineEdit*>(name))
                return found;
        }
        return nullptr;
    }
};

// Pastes the text through the clipboard with Ctrl+V, over what the field held.
void paste(QLineEdit* field, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    field->clear();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

QString readOut(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestTypedText : public QObject {
    Q_OBJECT

    TemporaryHome m_home;
    QString m_picture; // a file that markup would open as a picture

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_picture = m_home.filePath(QStringLiteral("picture.png"));
    }

    void init()
    {
        QFile picture(m_picture);
        QVERIFY(picture.open(QIODevice::WriteOnly));
    }

    void cleanup() { m_home.clear(); }

    void pastedLineBreaksAreDropped_data()
    {
        // clang-format off
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        for (const char* field : {"txtimie", "nazwiskoa", "combo1", "txtdysk"}) {
            QTest::addRow("%s, LF at the end", field) << field << "Dralewin\n" << "Dralewin";
            QTest::addRow("%s, CR LF at the end", field) << field << "Dralewin\r\n" << "Dralewin";
            QTest::addRow("%s, breaks inside", field) << field << "Dra\r\nle\nwin\r" << "Dralewin";
            QTest::addRow("%s, Unicode line separator", field) << field << QString::fromUtf16(u"Dra\u2028lewin") << "Dralewin";
        }
        // clang-format on
    }
    void pastedLineBreaksAreDropped()
    {
        QFETCH(QString, field);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        AllWindows all;
        QLineEdit* edit = all.field(field);
        QVERIFY2(edit, qPrintable(field));
        paste(edit, pasted);
        QCOMPARE(edit->text(), kept);
    }

    // A surname and a path copied from elsewhere with their line ends: the
    // discount is given, and the file has that name and its seven lines.
    void copiedSurnameAndPathGiveTheDiscountAndTheFile()
    {
        AllWindows all;
        paste(all.forms.form4().controls().nazwiskoa, QStringLiteral("Dra\nlewin\n"));
        QTest::mouseClick(all.forms.form4().controls().Command1, Qt::LeftButton);
        QCOMPARE(all.main.controls().Text12->text(), QStringLiteral("540"));

        all.main.controls().zapisz->trigger();
        Ui::Form3& save = all.forms.form3().controls();
        paste(save.combo1->lineEdit(), QStringLiteral("C:\n"));
        paste(save.txtdysk, QStringLiteral("\\kosztorys\r\n"));
        QTest::mouseClick(save.cmdzapisz, Qt::LeftButton);
        QCOMPARE(all.desktop.warned, QStringList{});
        QCOMPARE(fileBytes(m_home.filePath(QStringLiteral("kosztorys.txt"))),
                 savedEstimate(platform::Language::English, u"540"_s, u"Dralewin"_s));
    }

    void markupInTheFirstNameIsShownAsTyped_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name"); // %1: a picture file
        QTest::newRow("bold and ampersand") << "<b>Ewa</b> & Ola";
        QTest::newRow("picture") << "<img src=\"%1\">";
        // clang-format on
    }
    void markupInTheFirstNameIsShownAsTyped()
    {
        QFETCH(QString, name);
        name = name.arg(m_picture);
        OpenWatch picture(m_picture);
        QVERIFY(picture.isValid());
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        forms.form1().controls().Option1->click();
        forms.form1().controls().txtimie->setText(name);
        forms.form1().controls().cmdok->click();
        forms.form2().grab(); // laid out and painted, as on screen

        const QString greeting = readOut(forms.form2().controls().lblwitaj);
        QVERIFY2(greeting.startsWith(QStringLiteral("Welcome ") + name + QStringLiteral(". You were logged on ")),
                 qPrintable(greeting));
        QVERIFY(!picture.opened());
    }

    void markupInAFailingPathIsShownAsTyped_data()
    {
        // clang-format off
        QTest::addColumn<QString>("rest"); // %1: a picture file
        QTest::newRow("bold") << "\\<b>nowy<\\b>\\kosztorys";
        QTest::newRow("picture") << "\\<img src=\"%1\">\\kosztorys";
        // clang-format on
    }
    void markupInAFailingPathIsShownAsTyped()
    {
        QFETCH(QString, rest);
        rest = rest.arg(m_picture);
        const QString path = resolveSavePath(QStringLiteral("C:"), rest + QStringLiteral(".txt"));
        OpenWatch picture(m_picture);
        QVERIFY(picture.isValid());
        platform::Desktop desktop;
        Forms forms(desktop);
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok), BoxAnswerer::press(QMessageBox::Ok)});
        Form2& main = visit::openMainWindow(forms, visit::english);
        main.controls().zapisz->trigger();
        forms.form3().controls().combo1->setEditText(QStringLiteral("C:"));
        forms.form3().controls().txtdysk->setText(rest);
        QTest::mouseClick(forms.form3().controls().cmdzapisz, Qt::LeftButton);

        QVERIFY(answerer.done());
        const QString shown = answerer.shown.value(1);
        QVERIFY2(shown.startsWith(QStringLiteral("The file %1 could not be saved:\n").arg(path)), qPrintable(shown));
        QVERIFY(!picture.opened());
    }
};

QTEST_MAIN(TestTypedText)
#include "tst_typedtext.moc"
