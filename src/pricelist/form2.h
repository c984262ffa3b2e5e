#pragma once

#include "language.h"
#include "printer.h"
#include "ui_form2.h"

#include <QMainWindow>
#include <QPointer>

class Forms;

namespace platform {
class Announcer;
}

// The price list: a car drawing with the repair and paint jobs to tick, their
// prices in the slot fields, the total, the discount button and the menus.
class Form2 : public QMainWindow, private Ui::Form2 {
    Q_OBJECT

public:
    explicit Form2(Forms& forms);

    Ui::Form2& controls() { return *this; }

    // Names the controls that have no text of their own in the given language,
    // and gives a job whose caption its box cuts off that caption as a
    // tooltip; the captions must already speak the language.
    void nameControls(platform::Language language);

    // The save window has been closed without saving: the price list is
    // shown again if it was left for it, with the keyboard on the control
    // that had it before File, Save or File, Quit.
    void saveWindowClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The greeting, as the window's description, is read once: it is
    // dropped when the window is first left.
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void dach_Click();
    void maska_Click();
    void blotnikprzod_Click();
    void blotniktyl_Click();
    void bagaznik_Click();
    void zderzak_Click();
    void prog_Click();
    void auto_Click();
    void szyba_Click();
    void godzina_Click();
    void wtrysk_Click();
    void drzwi_Click();
    void Command1_Click();
    void rabat_Click();
    void zapisz_Click();
    void drukuj_Click();
    // What became of a print: handed over (told unless simply taken), and a
    // taken job that did not complete on the printer.
    void printJob_Submitted(const platform::PrintResult& result);
    void printJob_Failed(const platform::PrintResult& result);
    void zakoncz_Click();
    void wersja_Click();
    void autor_Click();

    // What every job's box does: its price in its slot while ticked, "0" when not.
    void showPrice(const QCheckBox* item);
    // The Total button is described by the total the field shows.
    void describeTotal();
    // The language the words for a screen reader are in.
    platform::Language spoken();

    Forms& m_forms;
    // The control that had the keyboard when a print was started.
    QPointer<QWidget> m_printFocus;
    // The control that had the keyboard when the save window was asked for.
    QPointer<QWidget> m_saveFocus;
    // Tells a screen reader the price of a job as it is ticked, and the total.
    platform::Announcer* m_announcer;
};
