#include "pricelist/form2.h"

#include "accessibility.h"
#include "amount.h"
#include "assets/tiles.h"
#include "desktop.h"
#include "discount/form4.h"
#include "look.h"
#include "output/estimate.h"
#include "output/form3.h"
#include "output/printout.h"
#include "picture.h"
#include "placement.h"
#include "startup/forms.h"
#include "startup/version.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <algorithm>

using platform::inLanguage;
using platform::Language;

namespace {
constexpr platform::PictureName car[] = {
    {u"car.svg", u"Rysunek samochodu", u"Car drawing", u"Autozeichnung"},
};

// The twelve jobs: the box that ticks each, the slot that shows its price,
// and the price. The handlers, the total and the slots' names all read it.
struct Job {
    // A pointer to member names a control without needing a window, so the table can be constexpr;
    // this->*job.item then gives the box of the window at hand. A new job needs a row here and a
    // clicked connection in the constructor.
    QCheckBox* Ui::Form2::*item;
    QLineEdit* Ui::Form2::*slot;
    int price;
};
// clang-format off
constexpr Job jobs[] = {
    {&Ui::Form2::dach,         &Ui::Form2::Text1,  300},
    {&Ui::Form2::maska,        &Ui::Form2::Text2,  300},
    {&Ui::Form2::blotnikprzod, &Ui::Form2::Text3,  150},
    {&Ui::Form2::blotniktyl,   &Ui::Form2::Text4,  180},
    {&Ui::Form2::bagaznik,     &Ui::Form2::Text5,  180},
    {&Ui::Form2::zderzak,      &Ui::Form2::Text6,  180},
    {&Ui::Form2::prog,         &Ui::Form2::Text7,  100},
    {&Ui::Form2::auto_,        &Ui::Form2::Text8,  2500},
    {&Ui::Form2::szyba,        &Ui::Form2::Text9,  80},
    {&Ui::Form2::godzina,      &Ui::Form2::Text10, 50},
    {&Ui::Form2::wtrysk,       &Ui::Form2::Text11, 50},
    // The door has its own slot, so that it never disturbs the paint injection's.
    {&Ui::Form2::drzwi,        &Ui::Form2::Text13, 200},
};
// clang-format on
} // namespace

Form2::Form2(Forms& forms)
    : m_forms(forms)
{
    setupUi(this);
    platform::dressWindow(this);
    platform::removeControlBox(this);
    // The form gives the client area; the menu bar comes on top of it.
    resize(width(), height() + menuBar()->sizeHint().height());
    nameControls(Language::Polish);
    m_announcer = new platform::Announcer(centralWidget());

    connect(dach, &QCheckBox::clicked, this, &Form2::dach_Click);
    connect(maska, &QCheckBox::clicked, this, &Form2::maska_Click);
    connect(blotnikprzod, &QCheckBox::clicked, this, &Form2::blotnikprzod_Click);
    connect(blotniktyl, &QCheckBox::clicked, this, &Form2::blotniktyl_Click);
    connect(bagaznik, &QCheckBox::clicked, this, &Form2::bagaznik_Click);
    connect(zderzak, &QCheckBox::clicked, this, &Form2::zderzak_Click);
    connect(prog, &QCheckBox::clicked, this, &Form2::prog_Click);
    connect(auto_, &QCheckBox::clicked, this, &Form2::auto_Click);
    connect(szyba, &QCheckBox::clicked, this, &Form2::szyba_Click);
    connect(godzina, &QCheckBox::clicked, this, &Form2::godzina_Click);
    connect(wtrysk, &QCheckBox::clicked, this, &Form2::wtrysk_Click);
    connect(drzwi, &QCheckBox::clicked, this, &Form2::drzwi_Click);
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Text12, &QLineEdit::textChanged, this, &Form2::describeTotal);
    connect(rabat, &QPushButton::clicked, this, &Form2::rabat_Click);
    connect(zapisz, &QAction::triggered, this, &Form2::zapisz_Click);
    connect(drukuj, &QAction::triggered, this, &Form2::drukuj_Click);
    connect(zakoncz, &QAction::triggered, this, &Form2::zakoncz_Click);
    connect(wersja, &QAction::triggered, this, &Form2::wersja_Click);
    connect(autor, &QAction::triggered, this, &Form2::autor_Click);
}

// A second call writes over the names of the first. The job captions are copied as they read at
// this moment, so a caption changed later does not reach its slot's name.
void Form2::nameControls(Language language)
{
    platform::namePictures(this, language, letterTiles);
    platform::namePictures(this, language, car);
    platform::explainCutCaptions(this);
    // A slot is read out by the job whose price it shows.
    for (const Job& job : jobs)
        (this->*job.slot)->setAccessibleName((this->*job.item)->text());
    Text12->setAccessibleName(inLanguage(language, u"Razem", u"Total", u"Zusammen"));
    // Read instead of the caption.
    setAccessibleName(inLanguage(language, u"Cennik", u"Price list", u"Preisliste"));
}

void Form2::showPrice(const QCheckBox* item)
{
    const Job& job =
        *std::find_if(std::begin(jobs), std::end(jobs), [&](const Job& each) { return this->*each.item == item; });
    QLineEdit* slot = this->*job.slot;
    switch (item->checkState()) {
    case Qt::Checked:
        slot->setText(QString::number(job.price));
        break;
    case Qt::Unchecked:
        slot->setText(QStringLiteral("0"));
        break;
    case Qt::PartiallyChecked: // grayed: leave the slot as it is
        return;
    }
    // The slot is far from the box: what it now shows is told as the box is
    // ticked or unticked, and the box goes on saying it.
    const QString price = inLanguage(spoken(), u"Cena: ", u"Price: ", u"Preis: ") + slot->text();
    (this->*job.item)->setAccessibleDescription(price);
    m_announcer->announce(price);
}

// clang-format off
void Form2::dach_Click() { showPrice(dach); }
void Form2::maska_Click() { showPrice(maska); }
void Form2::blotnikprzod_Click() { showPrice(blotnikprzod); }
void Form2::blotniktyl_Click() { showPrice(blotniktyl); }
void Form2::bagaznik_Click() { showPrice(bagaznik); }
void Form2::zderzak_Click() { showPrice(zderzak); }
void Form2::prog_Click() { showPrice(prog); }
void Form2::auto_Click() { showPrice(auto_); }
void Form2::szyba_Click() { showPrice(szyba); }
void Form2::godzina_Click() { showPrice(godzina); }
void Form2::wtrysk_Click() { showPrice(wtrysk); }
void Form2::drzwi_Click() { showPrice(drzwi); }
// clang-format on

void Form2::Command1_Click()
{
    double sum = 0.0;
    for (const Job& job : jobs)
        sum += platform::amountValue((this->*job.slot)->text());
    // The colour stays as it is: red after a discount; but the total is the
    // plain sum again, and no longer described as discounted.
    Text12->setAccessibleDescription(QString());
    Text12->setText(platform::amountText(sum));
    // The field is not where the keyboard is: the total is told.
    describeTotal();
    m_announcer->announce(Command1->accessibleDescription());
}

void Form2::describeTotal()
{
    Command1->setAccessibleDescription(inLanguage(spoken(), u"Razem: ", u"Total: ", u"Zusammen: ") + Text12->text());
}

Language Form2::spoken()
{
    // The window speaks Polish until a language is chosen, as it was designed.
    return m_forms.language().value_or(Language::Polish);
}

void Form2::rabat_Click()
{
    Form4& discount = m_forms.form4();
    platform::showOver(&discount, this);
    hide();

    const auto language = m_forms.language();
    // Polish needs no branch, because the discount window is designed with its Polish texts.
    if (language == Language::English) {
        discount.controls().nazwisko->setText(QStringLiteral("Put dowm Your surname:"));
        discount.controls().Label1->setText(
            QStringLiteral("Just begin with capital letter and use polish signs if needed."));
    } else if (language == Language::German) {
        discount.controls().nazwisko->setText(QStringLiteral("Schreiben Sie bitte Ihre Nachname ein:"));
        discount.controls().Label1->setText(
            QStringLiteral("Beginnen Sie mit grosse Buchstaben und nutzen polnische Zeichen wenn noetig."));
    }
    // This asks whether a language was chosen at all, not which one.
    if (language) {
        platform::namePictures(&discount, *language, letterTiles);
        discount.setAccessibleName(inLanguage(*language, u"Rabat", u"Discount", u"Rabatt"));
    }
}

void Form2::zapisz_Click()
{
    m_saveFocus = focusWidget();
    if (const auto language = m_forms.language())
        m_forms.form3().openFor(*language, Form3::Purpose::Save);
}

void Form2::saveWindowClosed()
{
    show();
    // Left for the save window while quitting, the price list has lost the
    // control that had the keyboard: the desktop would give it to the first
    // job, where the next Space ticks it unheard.
    if (m_saveFocus && m_saveFocus->isEnabled())
        m_saveFocus->setFocus(Qt::OtherFocusReason);
}

void Form2::drukuj_Click()
{
    const auto language = m_forms.language();
    if (!language)
        return;
    platform::Desktop& desktop = m_forms.desktop();
    if (!desktop.ask(inLanguage(*language, u"Czy na pewno chcesz wydrukować?", u"Do you really want to print it out?",
                                u"Wollen Sie wirklich ausdrucken?")))
        return;
    // The total is printed as the field shows it, without being added up anew. If the discount
    // window was not opened before, form4() creates it here, just to read its surname field.
    const QStringList lines =
        estimatePrintout(*language, Text12->text(), m_forms.form4().controls().nazwiskoa->text(), desktop.now());
    // Every window is disabled while the job is handed over, which takes the
    // keyboard from its control; it is given back when they come back.
    m_printFocus = focusWidget();
    PrintOut* job = printLines(lines, this);
    // Both signals are connected before start(), so that a result reported during start() itself
    // is not missed.
    connect(job, &PrintOut::submitted, this, &Form2::printJob_Submitted);
    connect(job, &PrintOut::failed, this, &Form2::printJob_Failed);
    job->start();
}

void Form2::printJob_Submitted(const platform::PrintResult& result)
{
    // The pointer is null if the control was destroyed in the meantime, and a control that is
    // still disabled could not take the keyboard.
    if (m_printFocus && m_printFocus->isEnabled())
        m_printFocus->setFocus(Qt::OtherFocusReason);
    // Just the outcome Printed passes silently; a job refused at the handover gets the same
    // warning as one that fails later.
    if (result.outcome != platform::PrintResult::Outcome::Printed)
        printJob_Failed(result);
}

void Form2::printJob_Failed(const platform::PrintResult& result)
{
    if (const auto language = m_forms.language())
        m_forms.desktop().warn(notPrintedMessage(*language, result));
}

void Form2::zakoncz_Click()
{
    const auto language = m_forms.language();
    if (!language)
        return;
    m_saveFocus = focusWidget();
    platform::Desktop& desktop = m_forms.desktop();
    if (!desktop.ask(
            inLanguage(*language, u"Czy na pewno chcesz opuscic program?", u"Are you sure?", u"Wollen Sie beenden?")))
        return;
    if (!desktop.ask(inLanguage(*language, u"Czy chcesz zapisać zmiany?", u"Do you want to save it?",
                                u"Wollen Sie speichern?"))) {
        desktop.endProgram();
        return;
    }
    m_forms.form3().openFor(*language, Form3::Purpose::SaveAndQuit);
    hide();
}

void Form2::wersja_Click()
{
    // The version macro must be a string literal, since it is joined to the text at compile time.
    m_forms.desktop().tell(QStringLiteral("Wersja " CENNIK_VERSION));
}

void Form2::autor_Click()
{
    m_forms.desktop().tell(
        QStringLiteral("Edmir Dralewin, mailto:edmir.dralewin@example.org, https://www.example.org/dralewin/"));
}

void Form2::changeEvent(QEvent* event)
{
    // This event comes both when the window becomes active and when it stops being so; the second
    // test lets only the leaving clear the greeting.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        setAccessibleDescription(QString());
    QMainWindow::changeEvent(event);
}

void Form2::hideEvent(QHideEvent* event)
{
    setAccessibleDescription(QString());
    QMainWindow::hideEvent(event);
}

void Form2::closeEvent(QCloseEvent* event)
{
    // No close box; a close request from the desktop asks as Quit does.
    event->ignore();
    // The event is already refused at this point, so whatever the answers, Qt does not close the
    // window; it leaves the screen through hide() or the program's end.
    zakoncz_Click();
}
