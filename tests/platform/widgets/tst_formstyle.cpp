#include "formstyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>

// In every style installed, check boxes and option buttons keep the classic
// form's room: the box or circle is drawn whole inside the 13 pixels it is
// given, and a flag's option button of 17 x 13 pixels shows its circle whole.
namespace {
// Where the element was painted on a transparent ground, and the room it
// had, in the display's pixels. The soft edge of a line drawn along the
// room's border may reach one pixel beyond it, as in any drawing.
struct Painted {
    QRect room;
    QRect ink; // bounding box of every pixel painted
};

Painted paint(QStyle& style, QStyle::PrimitiveElement element, bool on, qreal ratio, int side = 13)
{
    QRadioButton host; // some styles look at the widget they paint for
    QStyleOptionButton option;
    option.initFrom(&host);
    option.state |= QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    option.rect = QRect(10, 10, side, side);
    QImage image(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        style.drawPrimitive(element, &option, &painter, &host);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
        }
    }
    const QRectF room(QPointF(option.rect.topLeft()) * ratio, QSizeF(option.rect.size()) * ratio);
    return {room.toAlignedRect().adjusted(-1, -1, 1, 1), ink};
}
} // namespace

class TestFormStyle : public QObject {
    Q_OBJECT

private slots:
    void indicatorsAreDrawnWholeInTheirRoom_data()
    {
        // clang-format off
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("element");
        QTest::addColumn<bool>("on");
        QTest::addColumn<qreal>("ratio"); // the display's scale
        for (const QString& style : QStyleFactory::keys()) {
            for (const qreal ratio : {1.0, 1.5, 2.0}) {
                for (const bool on : {false, true}) {
                    QTest::addRow("%s, check box, %s, %g", qPrintable(style), on ? "ticked" : "clear", ratio)
                        << style << int(QStyle::PE_IndicatorCheckBox) << on << ratio;
                    QTest::addRow("%s, option button, %s, %g", qPrintable(style), on ? "chosen" : "clear", ratio)
                        << style << int(QStyle::PE_IndicatorRadioButton) << on << ratio;
                }
            }
        }
        // clang-format on
    }
    void indicatorsAreDrawnWholeInTheirRoom()
    {
        QFETCH(QString, style);
        QFETCH(int, element);
        QFETCH(bool, on);
        QFETCH(qreal, ratio);
        platform::FormStyle form(style);
        const Painted painted = paint(form, QStyle::PrimitiveElement(element), on, ratio);
        QVERIFY2(!painted.ink.isEmpty(), "nothing was drawn");
        QVERIFY2(painted.room.contains(painted.ink),
                 qPrintable(QStringLiteral("drawn over %1,%2 %3x%4, outside its room")
                                .arg(painted.ink.x())
                                .arg(painted.ink.y())
                                .arg(painted.ink.width())
                                .arg(painted.ink.height())));
    }

    // A form laid out smaller takes its boxes and circles smaller in the same
    // measure, and they are still drawn whole in the room that leaves them.
    void scaledIndicatorsAreDrawnWholeInTheirRoom_data()
    {
        // clang-format off
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("element");
        QTest::addColumn<qreal>("scale");
        for (const QString& style : QStyleFactory::keys()) {
            for (const qreal scale : {0.75, 0.5}) {
                QTest::addRow("%s, check box, %g", qPrintable(style), scale)
                    << style << int(QStyle::PE_IndicatorCheckBox) << scale;
                QTest::addRow("%s, option button, %g", qPrintable(style), scale)
                    << style << int(QStyle::PE_IndicatorRadioButton) << scale;
            }
        }
        // clang-format on
    }
    void scaledIndicatorsAreDrawnWholeInTheirRoom()
    {
        QFETCH(QString, style);
        QFETCH(int, element);
        QFETCH(qreal, scale);
        platform::FormStyle form(style);
        form.setScale(scale);
        const bool box = element == QStyle::PE_IndicatorCheckBox;
        const int side = form.pixelMetric(box ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth);
        QVERIFY2(side > 0 && side <= qRound(13 * scale), qPrintable(QString::number(side)));
        const Painted painted = paint(form, QStyle::PrimitiveElement(element), true, 1.0, side);
        QVERIFY2(!painted.ink.isEmpty(), "nothing was drawn");
        QVERIFY2(painted.room.contains(painted.ink),
                 qPrintable(QStringLiteral("drawn over %1,%2 %3x%4, outside its %5 pixels")
                                .arg(painted.ink.x())
                                .arg(painted.ink.y())
                                .arg(painted.ink.width())
                                .arg(painted.ink.height())
                                .arg(side)));
    }

    void aFlagsOptionButtonHasRoomForItsCircle_data()
    {
        // clang-format off
        QTest::addColumn<QString>("style");
        for (const QString& style : QStyleFactory::keys())
            QTest::newRow(qPrintable(style)) << style;
        // clang-format on
    }
    void aFlagsOptionButtonHasRoomForItsCircle()
    {
        QFETCH(QString, style);
        platform::FormStyle form(style);
        QRadioButton flag;
        flag.setStyle(&form);
        flag.setGeometry(0, 0, 17, 13);
        QStyleOptionButton option;
        option.initFrom(&flag);
        const QRect circle = form.subElementRect(QStyle::SE_RadioButtonIndicator, &option, &flag);
        QVERIFY2(flag.rect().contains(circle),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(circle.x())
                                .arg(circle.y())
                                .arg(circle.width())
                                .arg(circle.height())));
    }
};

QTEST_MAIN(TestFormStyle)
#include "tst_formstyle.moc"
