#include "startup/form1.h"

#include "accessibility.h"
#include "assets/tiles.h"
#include "desktop.h"
#include "look.h"
#include "oneline.h"
#include "picture.h"
#include "placement.h"
#include "pricelist/form2.h"
#include "startup/captions.h"
#include "startup/forms.h"
#include "toolkitlanguage.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>

using platform::inLanguage;
using platform::Language;

namespace {
// What to do first, in the three languages at once.
constexpr char16_t startMessage[] = u"Wybierz jezyk / choose your language / Wahlen Sie Ihre Sprache";

// The flags, by which the language is chosen.
constexpr platform::PictureName flagPictures[] = {
    {u"flag_gb.svg", u"Flaga Wielkiej Brytanii", u"Flag of the United Kingdom", u"Flagge des Vereinigten Königreichs"},
    {u"flag_de.svg", u"Flaga Niemiec", u"Flag of Germany", u"Flagge Deutschlands"},
    {u"flag_pl.svg", u"Flaga Polski", u"Flag of Poland", u"Flagge Polens"},
};
} // namespace

// clang-format off
const Form1::Flag Form1::flags[3] = {
    {Language::English, &Ui::Form1::Option1, &Ui::Form1::Image4, "Option1"},
    {Language::German,  &Ui::Form1::Option2, &Ui::Form1::Image5, "Option2"},
    {Language::Polish,  &Ui::Form1::Option3, &Ui::Form1::Image6, "Option3"},
};
// clang-format on

const Form1::Flag& Form1::flag(Language language)
{
    return *std::find_if(std::begin(flags), std::end(flags),
                         [language](const Flag& each) { return each.language == language; });
}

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
    // Read instead of the caption; no language is chosen yet, so in words
    // that Polish, English and German readers all take.
    setAccessibleName(QStringLiteral("Start – Auto Serwis Dralewin"));
    txtimie->setFocus();
    m_announcer = new platform::Announcer(this);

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
    const auto isSet = [this](Language language) { return (this->*flag(language).button)->isChecked(); };
    return platform::languageOf(isSet(Language::Polish), isSet(Language::English), isSet(Language::German));
}

void Form1::Form_Load()
{
    if (language()) {
        cmdok->setVisible(true);
        return;
    }
    show();
    cmdok->setVisible(false);
    m_forms.desktop().tell(QString::fromUtf16(startMessage));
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

void Form1::Image4_Click()
{
    clickFlagOf(Image4);
}

void Form1::Image5_Click()
{
    clickFlagOf(Image5);
}

void Form1::Image6_Click()
{
    clickFlagOf(Image6);
}

// The option button then has the focus, as after a click on it.
void Form1::clickFlagOf(const platform::Picture* picture)
{
    for (const Flag& each : flags) {
        if (this->*each.picture == picture) {
            platform::OptionButton* button = this->*each.button;
            button->setFocus(Qt::MouseFocusReason);
            button->click();
        }
    }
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
    // A screen reader reads it with the window as it opens.
    main.setAccessibleDescription(greeting);

    // The main window is designed in Polish.
    if (lang != Language::Polish)
        applyMainCaptions(main, lang);
    main.nameControls(lang);
}

void Form1::namePictures(Language language)
{
    platform::namePictures(this, language, letterTiles);
    platform::namePictures(this, language, flagPictures);
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !language()) {
        m_announcer->announce(QString::fromUtf16(startMessage));
        event->accept();
        return;
    }
    FormWindow::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // No close box: the only way on is a language and OK.
    event->ignore();
}
