// Where there is no SVG support (Windows), each picture was drawn at build
// time at the usual display scales; the window shows the one for its screen.
#include "picture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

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
        QTest::newRow("a scale just above a drawing's") << all << 1.26 << u"car@1.5x.png"_s;
        QTest::newRow("a scale a hair below 125 %") << all << 1.2499999 << u"car@1.25x.png"_s;
        QTest::newRow("175 % takes the sharper one") << all << 1.75 << u"car@2x.png"_s;
        QTest::newRow("above every drawing: the largest") << all << 3.0 << u"car@2x.png"_s;
        QTest::newRow("a missing scale: the next one up")
            << QStringList{u"car.png"_s, u"car@2x.png"_s} << 1.25 << u"car@2x.png"_s;
        QTest::newRow("only the plain one") << QStringList{u"car.png"_s} << 2.0 << u"car.png"_s;
        QTest::newRow("none") << QStringList{} << 1.0 << QString();
        QTest::newRow("another picture's are not taken") << QStringList{u"flag_pl.png"_s} << 1.0 << QString();
    }
    void theDrawingForTheScreensScale()
    {
        QFETCH(QStringList, drawn);
        QFETCH(double, scale);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString& name : drawn) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(platform::drawnPicture(folder.filePath(u"car.svg"_s), scale),
                 shown.isEmpty() ? QString() : folder.filePath(shown));
    }

    // A picture in a window laid out smaller than designed covers fewer
    // pixels than its screen's scale gives it: the drawing is the one for
    // the pixels it covers, never one smaller than those.
    void theDrawingForThePixelsCovered_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QString>("shown");
        // The drawings of a 40 x 20 picture.
        QTest::newRow("as designed, at 100 %") << QSize(40, 20) << u"car.png"_s;
        QTest::newRow("150 %, the window at 78 %") << QSize(47, 23) << u"car@1.25x.png"_s;
        QTest::newRow("150 %, the window as designed") << QSize(60, 30) << u"car@1.5x.png"_s;
        QTest::newRow("200 %, the window at 90 %") << QSize(72, 36) << u"car@2x.png"_s;
        QTest::newRow("a pixel more than a drawing has") << QSize(51, 25) << u"car@1.5x.png"_s;
        QTest::newRow("wider than designed: the width counts") << QSize(60, 20) << u"car@1.5x.png"_s;
        QTest::newRow("taller than designed: the height counts") << QSize(40, 40) << u"car@2x.png"_s;
        QTest::newRow("smaller than designed") << QSize(20, 10) << u"car.png"_s;
    }
    void theDrawingForThePixelsCovered()
    {
        QFETCH(QSize, pixels);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::pair<const char*, QSize> drawn[] = {
            {"car.png", {40, 20}}, {"car@1.25x.png", {50, 25}}, {"car@1.5x.png", {60, 30}}, {"car@2x.png", {80, 40}}};
        for (const auto& [name, size] : drawn) {
            QImage drawing(size, QImage::Format_ARGB32);
            drawing.fill(Qt::white);
            QVERIFY(drawing.save(folder.filePath(QLatin1String(name))));
        }
        QCOMPARE(platform::drawnPicture(folder.filePath(u"car.svg"_s), QSizeF(pixels)), folder.filePath(shown));
    }
};

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
