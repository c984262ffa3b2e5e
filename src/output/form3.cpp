#include "output/form3.h"

#include "discount/form4.h"
#include "output/estimate.h"
#include "output/estimatefile.h"
#include "platform/desktop.h"
#include "platform/look.h"
#include "platform/oneline.h"
#include "platform/placement.h"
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
    case Outcome::DanglingLink:
        return inLanguage(language, u"to dowiązanie do pliku, który nie istnieje.",
                          u"it is a link to a file that does not exist.",
                          u"das ist eine Verknüpfung auf eine Datei, die es nicht gibt.");
    case Outcome::Written:
    case Outcome::Failed:
        break;
    }
    return result.reason;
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
    if (const WriteResult result = writeEstimateFile(path, lines); result.outcome != WriteResult::Outcome::Written) {
        notSaved(path, whyNotSaved(*language, result));
        return;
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
    // Closing while quitting gives the price list back: nothing is lost.
    if (m_purpose == Purpose::SaveAndQuit)
        m_forms.form2().show();
}
