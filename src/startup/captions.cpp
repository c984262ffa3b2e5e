/*
 * Replaces the Polish captions of the main window's menus, buttons and job boxes with English or
 * German ones, set through Form2::controls(). It has to run before Form2::nameControls, which
 * copies the job captions into the accessible names of the slots; Form1::cmdok_Click keeps that
 * order.
 */
#include "startup/captions.h"

#include "pricelist/form2.h"

using platform::Language;

void applyMainCaptions(Form2& form, Language language)
{
    if (language == Language::Polish)
        return;
    // Anything but English gets the German text, which is right only because Polish has already
    // returned above. The views point at literals, and toString() makes the QString that the
    // setters take.
    const auto say = [language](QStringView english, QStringView german) {
        return (language == Language::English ? english : german).toString();
    };
    Ui::Form2& c = form.controls();
    // '&' marks the letter that opens a menu with Alt, or picks its command.
    c.plik->setTitle(say(u"&File", u"&Datei"));
    c.zapisz->setText(say(u"&Save", u"&Speichern"));
    c.drukuj->setText(say(u"&Print", u"&Drucken"));
    c.zakoncz->setText(say(u"&Quit", u"&Ende"));
    c.program->setTitle(say(u"&Programm", u"&Programm"));
    c.wersja->setText(say(u"&Version", u"&Version"));
    c.Command1->setText(say(u"Total", u"Zusammen"));
    c.rabat->setText(say(u"Benefit", u"Rabatt"));
    c.auto_->setText(say(u"Painting all the car", u"Ganz Auto zu lackieren"));
    c.dach->setText(say(u"Roof", u"Dach"));
    c.zderzak->setText(say(u"Bumper", u"Stosstange"));
    c.drzwi->setText(say(u"Door", u"Tuere"));
    c.szyba->setText(say(u"Change the window", u"Scheibe zu wechseln"));
    c.godzina->setText(say(u"One hour work", u"Arbeitsstunde"));
    c.prog->setText(say(u"Sill", u"Schwelle"));
    c.bagaznik->setText(say(u"Boot", u"Kofferklappe"));
    c.blotnikprzod->setText(say(u"Front wing", u"Vonne Kotflugel"));
    c.blotniktyl->setText(say(u"Back wing", u"Hinten Kotflugel"));
    c.maska->setText(say(u"Hood", u"Motorhaube"));
    c.wtrysk->setText(say(u"Painting (injection) 10dm3", u"Lakierung 10dm3"));
}
