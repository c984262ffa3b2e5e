#include "output/form3.h"

#include "desktop.h"
#include "discount/form4.h"
#include "look.h"
#include "oneline.h"
#include "output/estimate.h"
#include "output/estimatefile.h"
#include "placement.h"
#include "pricelist/form2.h"
#include "startup/forms.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <string_view>

using platform::inLanguage;

namespace {
// The drive list, in its order: no B:.
constexpr std::u16string_view drives[] = {
    u"A:", u"C:", u"D:", u"E:", u"F:", u"G:", u"H:", u"I:", u"J:", u"K:", u"L:", u"M:", u"N:", u"O:", u"P:", u"Q:",
};

// Why a file was not saved, in the language.
QString whyNotSaved(platform::Language language, const WriteResult& result)
{
    using Outcome = WriteResult::Outcome;
    switch (result.outcome) {
    case Outcome::NotAFile:
        return inLanguage(language, u"to nie jest zwykły plik.", u"it is not a regular file.",
                          u"das ist keine gewöhnliche Datei.");
    case Outcome::LinkRefused:
        return inLanguage(language, u"to dowiązanie innego użytkownika we wspólnym folderze; program za nim nie idzie.",
                          u"it is another user's link in a shared folder, which is not followed.",
                          u"das ist eine Verknüpfung eines anderen Benutzers in einem gemeinsamen Ordner, "
                          u"der nicht gefolgt wird.");
    case Outcome::FileRefused:
        return inLanguage(language, u"to plik innego użytkownika we wspólnym folderze; program go nie nadpisuje.",
                          u"it is another user's file in a shared folder, which is not written over.",
                          u"das ist eine Datei eines anderen Benutzers in einem gemeinsamen Ordner, "
                          u"die nicht überschrieben wird.");
    case Outcome::DanglingLink:
        return inLanguage(language, u"to dowiązanie do pliku, który nie istnieje.",
                          u"it is a link to a file that does not exist.",
                          u"das ist eine Verknüpfung auf eine Datei, die es nicht gibt.");
    case Outcome::NotSupported:
        return inLanguage(language, u"system plików tego dysku na to nie pozwala.",
                          u"the disk's file system does not allow this.",
                          u"das Dateisystem dieses Datenträgers erlaubt das nicht.");
    case Outcome::FolderChanged:
        return inLanguage(language, u"folder zmienił się w trakcie zapisywania.", u"the folder changed while saving.",
                          u"der Ordner hat sich beim Speichern geändert.");
    case Outcome::Busy:
        return inLanguage(language, u"plik ciągle się zmienia albo trzyma go inny program; spróbuj jeszcze raz.",
                          u"the file keeps changing or another program holds it; try again.",
                          u"die Datei ändert sich ständig oder ein anderes Programm hält sie fest; "
                          u"bitte noch einmal versuchen.");
    case Outcome::Written:
    case Outcome::NotConfirmed:
    case Outcome::Failed:
        break;
    }
    return result.reason;
}

// Where the old content of the file is kept, when it is kept aside.
QString whereKept(platform::Language language, const WriteResult& result)
{
    if (result.kept.isEmpty())
        return {};
    return inLanguage(language, u"\nDotychczasowa treść pliku jest zachowana w %1.",
                      u"\nIts old content is kept in %1.", u"\nDer bisherige Inhalt ist in %1 aufbewahrt.")
        .arg(result.kept);
}
} // namespace

Form3::Form3(Forms& forms)
    : m_forms(forms)
{
    setupUi(this);
    platform::dressWindow(this);
    // A close box, but no minimise or maximise button; the close box
    // discards the window, and the next opening builds it afresh.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    platform::keepOnOneLine(combo1->lineEdit());
    platform::keepOnOneLine(txtdysk);
    nameFields(platform::Language::Polish);
    combo1->setFocus();
    // The open drive list takes its Return, Enter or Escape before the key
    // is delivered. X11 then delivers the key to the list, which is closed
    // and lets it go; Wayland delivers it to this window, where Return would
    // save (and, while quitting, end the program) and Escape close the window.
    // The key that closed the list only closes it.
    combo1->view()->installEventFilter(this);
    combo1->installEventFilter(this);

    connect(cmdzapisz, &QPushButton::clicked, this, &Form3::cmdzapisz_Click);
}

void Form3::openFor(platform::Language language, Purpose purpose)
{
    m_purpose = purpose;
    cmdzapisz->setText(inLanguage(language, u"Zapisz", u"Save", u"Speichern"));
    nameFields(language);
    // It is always opened from the price list.
    platform::showOver(this, &m_forms.form2());
    if (combo1->count() == 0) {
        for (const std::u16string_view drive : drives)
            combo1->addItem(QStringView(drive).toString());
        // The list starts with nothing chosen, like the form's empty text.
        combo1->setCurrentIndex(-1);
    }
}

void Form3::nameFields(platform::Language language)
{
    const QString drive = inLanguage(language, u"Dysk", u"Drive", u"Laufwerk");
    combo1->setAccessibleName(drive);
    // The drive is typed into the list's own field, which a reader reaches too.
    combo1->lineEdit()->setAccessibleName(drive);
    txtdysk->setAccessibleName(inLanguage(language, u"Ścieżka pliku", u"File path", u"Dateipfad"));
    // Read instead of the caption.
    setAccessibleName(
        inLanguage(language, u"Zapisywanie kosztorysu", u"Saving the estimate", u"Kostenvoranschlag speichern"));
}

void Form3::cmdzapisz_Click()
{
    const auto language = m_forms.language();
    if (!language)
        return;
    // The window stays open with what was typed, for another try.
    const auto notSaved = [this, language](const QString& file, const QString& reason) {
        m_forms.desktop().warn(inLanguage(*language, u"Nie udało się zapisać pliku %1:\n%2",
                                          u"The file %1 could not be saved:\n%2",
                                          u"Die Datei %1 konnte nicht gespeichert werden:\n%2")
                                   .arg(file, reason));
    };
    const QString path = resolveSavePath(combo1->currentText(), txtdysk->text() + QStringLiteral(".txt"));
    if (path.isEmpty()) {
        notSaved(combo1->currentText() + txtdysk->text() + QStringLiteral(".txt"),
                 inLanguage(*language, u"nie wiadomo, gdzie jest folder domowy (dysk C:).",
                            u"the home folder (drive C:) is not known.",
                            u"der Benutzerordner (Laufwerk C:) ist nicht bekannt."));
        return;
    }
    const QStringList lines = estimateFileLines(*language, m_forms.form2().controls().Text12->text(),
                                                m_forms.form4().controls().nazwiskoa->text());
    const WriteResult result = writeEstimateFile(path, lines);
    if (result.outcome == WriteResult::Outcome::NotConfirmed) {
        // The new content is in the file: told so, and the window stays open
        // for saving again or elsewhere.
        m_forms.desktop().warn(inLanguage(*language, u"Plik %1 został zapisany, ale dysk tego nie potwierdził:\n%2",
                                          u"The file %1 was saved, but the disk did not confirm it:\n%2",
                                          u"Die Datei %1 wurde gespeichert, aber der Datenträger hat es nicht "
                                          u"bestätigt:\n%2")
                                   .arg(path, result.reason));
        return;
    }
    if (result.outcome != WriteResult::Outcome::Written) {
        notSaved(path, whyNotSaved(*language, result) + whereKept(*language, result));
        return;
    }
    if (!result.kept.isEmpty()) {
        // An earlier save of this file was cut short while writing it where
        // it lies; what the file held before that is still kept aside.
        m_forms.desktop().tell(inLanguage(*language,
                                          u"Plik %1 został zapisany. Wcześniejszy zapis tego pliku został przerwany; "
                                          u"treść sprzed niego jest zachowana w %2.",
                                          u"The file %1 was saved. An earlier save of it was cut short; the content "
                                          u"it had before is kept in %2.",
                                          u"Die Datei %1 wurde gespeichert. Ein früheres Speichern wurde abgebrochen; "
                                          u"der Inhalt von davor ist in %2 aufbewahrt.")
                                   .arg(path, result.kept));
    }
    hide();
    if (m_purpose == Purpose::SaveAndQuit)
        m_forms.desktop().endProgram();
}

bool Form3::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == combo1->view()) {
            if (type == QEvent::ShortcutOverride && combo1->view()->isVisible()
                && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape))
                m_listKey = key;
            else if (key == m_listKey)
                m_listKey = 0; // the list had the key itself
        } else if (watched == combo1 && key == m_listKey) {
            if (type == QEvent::KeyRelease)
                m_listKey = 0;
            else if (type == QEvent::KeyPress)
                return true; // the list has had it
        }
    }
    return FormWindow::eventFilter(watched, event);
}

void Form3::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Closing gives the price list back, with its keyboard where it was;
    // while quitting, nothing is lost.
    m_forms.form2().saveWindowClosed();
}
