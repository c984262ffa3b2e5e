// Where there is no SVG support (Windows), each picture was drawn at build
// time at the usual display scales; the window shows the one for its screen.
#include "platform/picture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks the choice of file by name and scale alone. The drawings are empty files in a temporary
// folder, so no picture is ever decoded.
class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void theDrawingForTheScreensScale_data()
    {
        QTest::addColumn<QStringList>("drawn"); // the files there are
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("shown");
        const QStringList all{u"car.png"_s, u"car@1.25x.png"_s, u"car@1.5x.png"_s, u"car@2x.png"_s};
        QTest::newRow("plain screen") << all << 1.0 << u"car.png"_s;
        QTest::newRow("125 %") << all << 1.25 << u"car@1.25x.png"_s;
        // The choice goes up, not to the nearest: 1.26 is past 1.25, so the 1.5 drawing is taken
        // and can be shrunk instead of enlarged.
        QTest::newRow("a scale just above a drawing's") << all << 1.26 << u"car@1.5x.png"_s;
        // Rounding noise in a scale must not matter: 1.2499999 counts as 1.25.
        QTest::newRow("a scale a hair below 125 %") << all << 1.2499999 << u"car@1.25x.png"_s;
        QTest::newRow("175 % takes the sharper one") << all << 1.75 << u"car@2x.png"_s;
        QTest::newRow("above every drawing: the largest") << all << 3.0 << u"car@2x.png"_s;
        QTest::newRow("a missing scale: the next one up")
            << QStringList{u"car.png"_s, u"car@2x.png"_s} << 1.25 << u"car@2x.png"_s;
        QTest::newRow("only the plain one") << QStringList{u"car.png"_s} << 2.0 << u"car.png"_s;
        QTest::newRow("none") << QStringList{} << 1.0 << QString();
        // A folder with drawings of other pictures counts as empty, so the base name has to match.
        QTest::newRow("another picture's are not taken") << QStringList{u"flag_pl.png"_s} << 1.0 << QString();
    }
    void theDrawingForTheScreensScale()
    {
        QFETCH(QStringList, drawn);
        QFETCH(double, scale);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Opening for writing creates the file, which is all the lookup needs.
        for (const QString& name : drawn) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The path asked for ends in .svg though no such file is made; its drawings are found from
        // the base name beside it. No match gives an empty string, not a path.
        QCOMPARE(platform::drawnPicture(folder.filePath(u"car.svg"_s), scale),
                 shown.isEmpty() ? QString() : folder.filePath(shown));
    }
};

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
