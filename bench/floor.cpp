// The floor of the start-up benchmark: what any Qt Widgets program pays to
// show a window the size of the start window with a message box over it.
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(714, 111);
    window.show();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Auto Serwis Dralewin"),
                    QStringLiteral("Wybierz jezyk / choose your language / Wahlen Sie Ihre Sprache"), QMessageBox::Ok);
    return box.exec();
}
