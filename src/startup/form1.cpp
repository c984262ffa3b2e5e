#include "startup/form1.h"

#include "assets/tiles.h"
#include "platform/desktop.h"
#include "platform/look.h"
#include "platform/oneline.h"
#include "platform/picture.h"
#include "platform/placement.h"
#include "platform/toolkitlanguage.h"
#include "pricelist/form2.h"
#include "startup/captions.h"
#include "startup/forms.h"

#include <QCloseEvent>

using platform::inLanguage;
using platform::Language;

namespace {
// The flags, by which the language is chosen.
constexpr platform::PictureName flags[] = {
    {u"flag_gb.svg", u"Flaga Wielkiej Brytanii", u"Flag of the United Kingdom", u"Flagge des Vereinigten Königreichs"},
    {u"flag_de.svg", u"Flaga Niemiec", u"Flag of Germany", u"Flagge Deutschlands"},
    {u"flag_pl.svg", u"Flaga Polski", u"Flag of Poland", u"Flagge Polens"},
};
} // namespace

Form1::Form1(Forms& forms)
    : m_forms(forms)
{
    setupUi(this);
    platform::dressWindow(this);
    platform::removeControlBox(this);
    platform::keepOnOneLine(txtimie);
    // The prompt names the name field, in whichever language it speaks.
    Label1->setBuddy(txtimie);
    // Until a flag is chosen, the window speaks Polish, as it was designed. The
    // flag buttons are named in the form, each in its own language, so that a
    // reader finds theirs whatever the window speaks.
    namePictures(Language::Polish);
    txtimie->setFocus();

    connect(Option1, &QRadioButton::clicked, this, &Form1::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &Form1::Option2_Click);
    connect(Option3, &QRadioButton::clicked, this, &Form1::Option3_Click);
    connect(cmdok, &QPushButton::clicked, this, &Form1::cmdok_Click);
    // A flag is as good as its option button.
    for (platform::Picture* flag : {Image4, Image5, Image6})
        flag->setCursor(Qt::PointingHandCursor);
    connect(Image4, &platform::Picture::clicked, this, &Form1::Image4_Click);
    connect(Image5, &platform::Picture::clicked, this, &Form1::Image5_Click);
    connect(Image6, &platform::Picture::clicked, this, &Form1::Image6_Click);
}

std::optional<Language> Form1::language() const
{
    return platform::languageOf(Option3->isChecked(), Option1->isChecked(), Option2->isChecked());
}

void Form1::Form_Load()
{
    if (language()) {
        cmdok->setVisible(true);
        return;
    }
    show();
    cmdok->setVisible(false);
    m_forms.desktop().tell(QStringLiteral("Wybierz jezyk / choose your language / Wahlen Sie Ihre Sprache"));
}

void Form1::Option1_Click()
{
    Label1->setText(QStringLiteral("Just put down Your name:"));
    namePictures(Language::English);
    cmdok->setVisible(true);
    platform::useToolkitLanguage(Language::English);
}

void Form1::Option2_Click()
{
    Label1->setText(QStringLiteral("Geben Sie bitten Ihre Name ein:"));
    namePictures(Language::German);
    cmdok->setVisible(true);
    platform::useToolkitLanguage(Language::German);
}

void Form1::Option3_Click()
{
    Label1->setText(QStringLiteral("Podaj swoje imię:"));
    namePictures(Language::Polish);
    cmdok->setVisible(true);
    platform::useToolkitLanguage(Language::Polish);
}

// A click on a flag is a click on its option button, which then has the focus.
void Form1::Image4_Click()
{
    Option1->setFocus(Qt::MouseFocusReason);
    Option1->click();
}

void Form1::Image5_Click()
{
    Option2->setFocus(Qt::MouseFocusReason);
    Option2->click();
}

void Form1::Image6_Click()
{
    Option3->setFocus(Qt::MouseFocusReason);
    Option3->click();
}

void Form1::cmdok_Click()
{
    hide();
    Form2& main = m_forms.form2();
    platform::showOver(&main, this);

    const auto chosen = language();
    if (!chosen)
        return;
    const Language lang = *chosen;

    // Blanks alone make a name: only an empty field is "no name".
    const QString name = txtimie->text();
    const bool named = !name.isEmpty();
    const QDateTime now = m_forms.desktop().now();

    QString greeting;
    if (named) {
        greeting = inLanguage(lang, u"Witaj ", u"Welcome ", u"Hallo ") + name
            + inLanguage(lang, u". Zalogowałeś się ", u". You were logged on ", u". Sie haben regiestriert am  ")
            + platform::dateText(now) + inLanguage(lang, u" o godzinie: ", u" at: ", u" am: ");
    } else {
        greeting = inLanguage(lang, u"Witaj Nieznajomy", u"Welcome Unknown", u"Hallo Anonim")
            + inLanguage(lang, u". Zalogowałeś się ", u". You were logged on ", u". Sie haben regiestriert am ")
            + platform::dateText(now) + inLanguage(lang, u" o godzinie: ", u" at: ", u" um: ");
    }
    greeting += platform::timeText(now);
    main.controls().lblwitaj->setText(greeting);

    // The main window is designed in Polish.
    if (lang != Language::Polish)
        applyMainCaptions(main, lang);
    main.nameControls(lang);
}

void Form1::namePictures(Language language)
{
    platform::namePictures(this, language, letterTiles);
    platform::namePictures(this, language, flags);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // No close box: the only way on is a language and OK.
    event->ignore();
}
