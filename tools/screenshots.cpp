// Renders every window of the program in each language into PNG files, for
// the README and for looking at a layout without clicking through a visit;
// the Polish ones also as on a desktop with a dark colour scheme.
#include "darkdesktop.h"
#include "discount/form4.h"
#include "output/form3.h"
#include "pricelist/form2.h"
#include "quietdesktop.h"
#include "startup/form1.h"
#include "startup/forms.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QRadioButton>
#include <QTextStream>

namespace {
void save(QWidget& window, const QString& path)
{
    window.grab().save(path);
    QTextStream(stdout) << path << '\n';
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(out);

    const QPalette standard = QApplication::palette();
    const struct {
        const char* flag;
        const char* suffix;
        const char* name;
        const char* surname;
        const char* locale;
        bool dark; // on a desktop with a dark colour scheme
    } languages[] = {
        {"Option3", "pl", "Jan", "Kwastor", "pl_PL", false},
        {"Option1", "en", "Ann", "Hollweder", "en_GB", false},
        {"Option2", "de", "Uwe", "Fenkel", "de_DE", false},
        {"Option3", "pl-dark", "Jan", "Kwastor", "pl_PL", true},
    };
    for (const auto& language : languages) {
        QLocale::setDefault(QLocale(QLatin1String(language.locale)));
        QApplication::setPalette(language.dark ? darkDesktop(standard) : standard);
        // Nothing is asked while pictures are taken; the clock stands still
        // so the pictures only change when the windows do.
        QuietDesktop desktop;
        Forms forms(desktop);
        forms.start();
        Form1& start = forms.form1();
        start.findChild<QRadioButton*>(QLatin1String(language.flag))->click();
        start.controls().txtimie->setText(QString::fromUtf8(language.name));
        const QString suffix = QLatin1String(language.suffix);
        save(start, out + QStringLiteral("/form1-%1.png").arg(suffix));

        start.controls().cmdok->click();
        Form2& main = forms.form2();
        for (QCheckBox* item : {main.controls().dach, main.controls().maska, main.controls().zderzak})
            item->click();
        main.controls().Command1->click();
        save(main, out + QStringLiteral("/form2-%1.png").arg(suffix));

        main.controls().rabat->click();
        Form4& discount = forms.form4();
        discount.controls().nazwiskoa->setText(QString::fromUtf8(language.surname));
        save(discount, out + QStringLiteral("/form4-%1.png").arg(suffix));

        const auto chosen = start.language();
        forms.form3().openFor(*chosen, Form3::Purpose::Save);
        forms.form3().controls().combo1->setCurrentIndex(1);
        forms.form3().controls().txtdysk->setText(QStringLiteral("\\kosztorys"));
        save(forms.form3(), out + QStringLiteral("/form3-%1.png").arg(suffix));
    }
    return 0;
}
