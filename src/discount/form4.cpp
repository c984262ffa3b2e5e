#include "discount/form4.h"

#include "amount.h"
#include "assets/tiles.h"
#include "desktop.h"
#include "look.h"
#include "oneline.h"
#include "picture.h"
#include "pricelist/form2.h"
#include "startup/forms.h"

#include <QCloseEvent>
#include <algorithm>
#include <array>

using platform::inLanguage;

namespace {
// The shop's regular customers, in the order they are searched.
constexpr std::array<std::u16string_view, 8> regularCustomers = {
    u"Dralewin", u"Kwastor", u"Tarnek", u"Fenkel", u"Bardomiński", u"Dorańczyk", u"Szałwik", u"Hollweder",
};

constexpr double discountRate = 0.1;

bool isRegularCustomer(const QString& surname)
{
    // Exact: case, accents and blanks all count.
    return std::any_of(regularCustomers.begin(), regularCustomers.end(),
                       [&surname](std::u16string_view listed) { return QStringView(listed) == surname; });
}
} // namespace

Form4::Form4(Forms& forms)
    : m_forms(forms)
{
    setupUi(this);
    platform::dressWindow(this);
    platform::removeControlBox(this);
    platform::keepOnOneLine(nazwiskoa);
    // The prompt names the surname field, in whichever language it speaks.
    nazwisko->setBuddy(nazwiskoa);
    platform::namePictures(this, platform::Language::Polish, letterTiles);
    // Read instead of the caption; the price list names it in the language.
    setAccessibleName(QStringLiteral("Rabat"));
    nazwiskoa->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
}

void Form4::Command1_Click()
{
    const auto language = m_forms.language();
    if (!language)
        return;
    platform::Desktop& desktop = m_forms.desktop();
    const QString surname = nazwiskoa->text();

    if (isRegularCustomer(surname)) {
        hide();
        Form2& main = m_forms.form2();
        main.show();
        // Every confirmed surname takes another 10 % off what the total shows.
        QLineEdit* total = main.controls().Text12;
        const double t = platform::amountValue(total->text());
        total->setText(platform::amountText(t - t * discountRate));
        QPalette palette = total->palette();
        palette.setColor(QPalette::Text, QColor(255, 0, 0));
        total->setPalette(palette);
        // The red, in words for a screen reader; it stays with the red.
        const QString discounted =
            inLanguage(*language, u"Razem z rabatem", u"Total with the discount", u"Zusammen mit Rabatt");
        total->setAccessibleDescription(discounted);
        desktop.tell(inLanguage(*language, u"Cena po odjeciu rabatu dla nazwiska ", u"Price with the benefit for ",
                                u"Preis mit Rabatt fur ")
                     + surname
                     + inLanguage(*language, u" została podana w polu razem...", u" is given in the field total...",
                                  u" in Zusammen FELD eingetragen worden..."));
        // A screen reader does not read a change in a field the keyboard is
        // not on, but it reads a window's description as the window comes
        // back: the new total is read there, once, as the greeting is.
        main.setAccessibleDescription(discounted + QStringLiteral(": ") + total->text());
        return;
    }

    desktop.tell(inLanguage(*language, u"Twojego nazwisko nie ma w naszej bazie danych...",
                            u"There isn't Your name in our database...",
                            u"Es gibt nicht Ihre Nachname in unsere Datenbank..."));
    if (desktop.ask(inLanguage(*language, u"Czy chcesz wpisać ponownie?", u"Would you like to try again?",
                               u"Wollen Sie nochmal versuchen?"))) {
        desktop.tell(inLanguage(*language, u"Ponów próbe...", u"Just try again...", u"Versuchen Sie noch einmal..."));
        return;
    }
    hide();
    m_forms.form2().show();
}

void Form4::closeEvent(QCloseEvent* event)
{
    // No close box: the window is left by a listed surname or by No to the retry.
    event->ignore();
}
