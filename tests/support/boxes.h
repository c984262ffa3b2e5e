#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QTimer>

// Answers the real message boxes the program opens: armed before a box
// appears, it watches for the modal box and presses a button or a key.
class BoxAnswerer : public QObject {
    Q_OBJECT

public:
    struct Answer {
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        int key = 0; // pressed instead of a button when set
    };
    static Answer press(QMessageBox::StandardButton button) { return {button, 0}; }
    static Answer key(int key) { return {QMessageBox::NoButton, key}; }

    explicit BoxAnswerer(QList<Answer> answers);

    QStringList texts;                           // the prompts of the boxes answered, in order
    QStringList shown;                           // the same as the boxes show them, and a screen reader reads them
    QStringList titles;                          // their captions
    QList<QMessageBox::StandardButtons> buttons; // the buttons each offered
    QList<QStringList> buttonTexts;              // and their captions
    QList<QStringList> pictures;                 // what a screen reader calls each picture it finds in the box
    QList<QRect> frames;                         // where each box was, frame and all

    bool done() const { return m_answers.isEmpty(); }

private:
    void answer();

    QList<Answer> m_answers;
    QTimer m_timer;
};

Q_DECLARE_METATYPE(BoxAnswerer::Answer)
