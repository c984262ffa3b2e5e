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
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <cerrno>
#include <string_view>

using platform::inLanguage;

namespace {
// The drive list, in its order: no B:.
constexpr std::u16string_view drives[] = {
    u"A:", u"C:", u"D:", u"E:", u"F:", u"G:", u"H:", u"I:", u"J:", u"K:", u"L:", u"M:", u"N:", u"O:", u"P:", u"Q:",
};

// A typed path as a message shows it: a character that cannot be shown (a
// NUL, a tab) as the replacement sign.
QString shownPath(QString typed)
{
    for (QChar& character : typed) {
        if (character.category() == QChar::Other_Control)
            character = QChar::ReplacementCharacter;
    }
    return typed;
}

// The system's reason for the common failures in the clerk's words, in the
// language; for any other, the system's own words, in the desktop's.
QString systemReason(platform::Language language, const WriteResult& result)
{
    switch (result.error) {
    case ENOSPC:
#ifdef EDQUOT // not every system's library has these two
    case EDQUOT:
#endif
        return inLanguage(language, u"na dysku nie ma już miejsca; zwolnij miejsce albo zapisz na innym dysku.",
                          u"the disk is full; free some room or save to another disk.",
                          u"der Datenträger ist voll; bitte Platz schaffen oder auf einem anderen Datenträger "
                          u"speichern.");
    case EROFS:
        return inLanguage(language,
                          u"dysk jest tylko do odczytu (może zabezpieczony przed zapisem); zapisz na innym dysku.",
                          u"the disk is read-only (it may be write-protected); save to another disk.",
                          u"der Datenträger ist schreibgeschützt; bitte auf einem anderen Datenträger speichern.");
#ifdef ENOMEDIUM // Linux's, for a card reader or drive with nothing in it
    case ENOMEDIUM:
#endif
    case ENODEV:
        return inLanguage(language,
                          u"w tym napędzie nie ma nośnika albo nie ma takiego dysku; włóż nośnik albo wybierz inny "
                          u"dysk.",
                          u"there is no disk in that drive, or there is no such drive; insert one or choose another "
                          u"drive.",
                          u"in diesem Laufwerk ist kein Datenträger, oder es gibt das Laufwerk nicht; bitte einen "
                          u"einlegen oder ein anderes Laufwerk wählen.");
    case ENOENT:
    case ENOTDIR:
        return inLanguage(language, u"nie ma takiego folderu; sprawdź dysk i ścieżkę.",
                          u"there is no such folder; check the drive and the path.",
                          u"diesen Ordner gibt es nicht; bitte Laufwerk und Pfad prüfen.");
    case EACCES:
    case EPERM:
        return inLanguage(language,
                          u"brak uprawnień do zapisu w tym miejscu; zapisz gdzie indziej albo poproś o dostęp.",
                          u"you may not write here; save somewhere else or ask for access.",
                          u"hier darf nicht geschrieben werden; bitte woanders speichern oder um Zugriff bitten.");
    case EIO:
        return inLanguage(language,
                          u"dysk zgłosił błąd odczytu lub zapisu (może jest uszkodzony albo został odłączony).",
                          u"the disk reported a read or write error (it may be damaged or was removed).",
                          u"der Datenträger meldete einen Lese- oder Schreibfehler (vielleicht ist er beschädigt "
                          u"oder wurde entfernt).");
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return inLanguage(language, u"plik jest zajęty przez inny program; zamknij go i spróbuj jeszcze raz.",
                          u"the file is in use by another program; close it and try again.",
                          u"die Datei wird von einem anderen Programm benutzt; bitte es schließen und noch einmal "
                          u"versuchen.");
    case ENAMETOOLONG:
        return inLanguage(language, u"nazwa pliku albo ścieżka jest za długa; wybierz krótszą.",
                          u"the file name or the path is too long; choose a shorter one.",
                          u"der Dateiname oder der Pfad ist zu lang; bitte einen kürzeren wählen.");
    default:
        return result.reason;
    }
}

// Why a file was not saved, in the language.
QString whyNotSaved(platform::Language language, const QString& path, const WriteResult& result)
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
    case Outcome::NoCopy:
        return inLanguage(language,
                          u"nie dało się najpierw odłożyć kopii jego dotychczasowej treści (ani obok niego, ani w "
                          u"folderze domowym), więc plik został bez zmian; zwolnij miejsce na dysku albo zapisz "
                          u"pod inną nazwą.",
                          u"no copy of its old content could be put aside first (neither beside it nor in the home "
                          u"folder), so the file was left as it was; free some room on the disk or save under "
                          u"another name.",
                          u"von seinem bisherigen Inhalt konnte vorher keine Kopie abgelegt werden (weder daneben "
                          u"noch im Benutzerordner), daher blieb die Datei unverändert; bitte Platz schaffen oder "
                          u"unter einem anderen Namen speichern.");
    case Outcome::BadName:
        return inLanguage(language,
                          u"dysk nie pozwala na plik o nazwie „%1”; wybierz nazwę bez znaków takich jak : ? * \" < > | "
                          u"i bez kropki ani spacji na końcu.",
                          u"the disk does not allow a file named \"%1\"; choose a name without characters such as "
                          u": ? * \" < > | and not ending in a dot or a space.",
                          u"der Datenträger erlaubt keine Datei namens „%1“; bitte einen Namen ohne Zeichen wie "
                          u": ? * \" < > | und ohne Punkt oder Leerzeichen am Ende wählen.")
            .arg(shownPath(QFileInfo(path).fileName()));
    case Outcome::Written:
    case Outcome::NotConfirmed:
    case Outcome::MaybeNotSaved:
    case Outcome::Failed:
        break;
    }
    return systemReason(language, result);
}

// Why a typed path names no file, in the language.
QString whyNoFile(platform::Language language, TypedPathProblem problem)
{
    if (problem.kind == TypedPathProblem::Kind::NoName)
        return inLanguage(language, u"nie podano nazwy pliku; wpisz ją w polu ścieżki, np. \\kosztorys.",
                          u"no file name was given; type one in the path field, such as \\kosztorys.",
                          u"es wurde kein Dateiname angegeben; bitte einen im Pfadfeld eingeben, etwa \\kosztorys.");
    if (problem.character.category() == QChar::Other_Control)
        return inLanguage(language,
                          u"ścieżka zawiera niewidoczny znak (może wklejony razem z tekstem), którego nazwa pliku "
                          u"nie może zawierać; wpisz ścieżkę jeszcze raz.",
                          u"the path holds an invisible character (perhaps pasted with the text) that no file name "
                          u"may hold; type the path again.",
                          u"der Pfad enthält ein unsichtbares Zeichen (vielleicht mit dem Text eingefügt), das kein "
                          u"Dateiname enthalten darf; bitte den Pfad neu eingeben.");
    return inLanguage(language, u"nazwa pliku nie może zawierać znaku „%1”; zmień ją i zapisz jeszcze raz.",
                      u"a file name may not hold the character \"%1\"; change the name and save again.",
                      u"ein Dateiname darf das Zeichen „%1“ nicht enthalten; bitte den Namen ändern und noch "
                      u"einmal speichern.")
        .arg(problem.character);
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

// What earlier saves of the file that were cut short left, told this once:
// where it is, and what the clerk may do with it.
QString earlierSaves(platform::Language language, const WriteResult& result)
{
    if (result.cutShort.isEmpty())
        return {};
    return inLanguage(language,
                      u"Wcześniejszy zapis tego pliku został przerwany; to, co plik zawierał przed nim, jest "
                      u"zachowane w:\n%1\nSprawdź tę kopię; potem można ją usunąć.",
                      u"An earlier save of it was cut short; what the file held before that save is kept in:\n%1\n"
                      u"Check it; once checked, it may be deleted.",
                      u"Ein früheres Speichern dieser Datei wurde abgebrochen; was sie davor enthielt, ist "
                      u"aufbewahrt in:\n%1\nBitte prüfen; danach kann die Kopie gelöscht werden.")
        .arg(result.cutShort.join(u'\n'));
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
    // Every opening starts in the drive list, whatever had the keyboard when
    // the window was hidden, its text selected: the clerk types "C:", Tab and
    // a name as the first time, and never into the path field by mistake.
    combo1->setFocus(Qt::OtherFocusReason);
    combo1->lineEdit()->selectAll();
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
    // A path that names no file is refused as typed, never cut or saved as
    // a hidden ".txt".
    if (const TypedPathProblem problem = checkTypedPath(combo1->currentText(), txtdysk->text());
        problem.kind != TypedPathProblem::Kind::None) {
        notSaved(shownPath(combo1->currentText() + txtdysk->text() + QStringLiteral(".txt")),
                 whyNoFile(*language, problem));
        return;
    }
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
    // Earlier saves' copies are told with whatever this save's outcome is:
    // they are not told again.
    const QString earlier = earlierSaves(*language, result);
    if (result.outcome == WriteResult::Outcome::NotConfirmed) {
        // The new content is in the file: told so, and the window stays open
        // for saving again or elsewhere.
        m_forms.desktop().warn(inLanguage(*language, u"Plik %1 został zapisany, ale dysk tego nie potwierdził:\n%2",
                                          u"The file %1 was saved, but the disk did not confirm it:\n%2",
                                          u"Die Datei %1 wurde gespeichert, aber der Datenträger hat es nicht "
                                          u"bestätigt:\n%2")
                                   .arg(path, systemReason(*language, result))
                               + (earlier.isEmpty() ? QString() : QLatin1Char('\n') + earlier));
        return;
    }
    if (result.outcome == WriteResult::Outcome::MaybeNotSaved) {
        // The disk failed as the file was put in place, and the file does not
        // show the new content: the clerk is told what to check.
        m_forms.desktop().warn(
            inLanguage(*language,
                       u"Plik %1 mógł nie zostać zapisany; plik nie pokazuje nowej treści:\n%2\nSprawdź, czy dysk "
                       u"jest nadal podłączony, otwórz plik i zobacz, czy zawiera nowy kosztorys; jeśli nie, zapisz "
                       u"jeszcze raz.",
                       u"The file %1 may not have been saved; the file does not show the new content:\n%2\nCheck "
                       u"that the disk is still attached, open the file and see whether it holds the new estimate; "
                       u"if not, save again.",
                       u"Die Datei %1 wurde möglicherweise nicht gespeichert; die Datei zeigt den neuen Inhalt "
                       u"nicht:\n%2\nBitte prüfen, ob der Datenträger noch angeschlossen ist, die Datei öffnen und "
                       u"nachsehen, ob sie den neuen Kostenvoranschlag enthält; wenn nicht, noch einmal speichern.")
                .arg(path, systemReason(*language, result))
            + (earlier.isEmpty() ? QString() : QLatin1Char('\n') + earlier));
        return;
    }
    if (result.outcome != WriteResult::Outcome::Written) {
        notSaved(path,
                 whyNotSaved(*language, path, result) + whereKept(*language, result)
                     + (earlier.isEmpty() ? QString() : QLatin1Char('\n') + earlier));
        return;
    }
    if (!earlier.isEmpty()) {
        // An earlier save of this file was cut short while writing it where
        // it lies; what the file held before that is still kept aside.
        m_forms.desktop().tell(inLanguage(*language, u"Plik %1 został zapisany. ", u"The file %1 was saved. ",
                                          u"Die Datei %1 wurde gespeichert. ")
                                   .arg(path)
                               + earlier);
    }
    // Quitting, the window goes with the others: hiding it first would take
    // it down on its own where the end of the program leaves it alone.
    if (m_purpose == Purpose::SaveAndQuit)
        m_forms.desktop().endProgram();
    hide();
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
