#include "support/test_env.h"
#include "ui/theme/app_colors.h"
#include "ui/widgets/signature_pad.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

// A stroke from `from` to `to`, as a mouse draws it.
void stroke(QWidget* pad, QPoint from, QPoint to) {
    QTest::mousePress(pad, Qt::LeftButton, {}, from);
    const QPoint step = (to - from) / 8;
    for (int i = 1; i <= 8; ++i) {
        QMouseEvent move(QEvent::MouseMove, from + step * i, pad->mapToGlobal(from + step * i), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pad, &move);
    }
    QTest::mouseRelease(pad, Qt::LeftButton, {}, to);
}

QColor pixelAt(QWidget* widget, QPoint point) {
    return widget->grab().toImage().pixelColor(point * widget->devicePixelRatioF());
}

} // namespace

class TstSignaturePad : public QObject {
    Q_OBJECT

    std::unique_ptr<SignaturePad> m_pad;

private slots:
    void init() {
        testenv::installMemoryPlatform();
        m_pad = std::make_unique<SignaturePad>();
        m_pad->resize(400, 220);
        m_pad->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pad.get(), testenv::waitTimeout()));
    }
    void cleanup() { m_pad.reset(); }

    void startsEmpty() {
        QVERIFY(m_pad->isEmpty());
        QVERIFY(!m_pad->toPng());
    }

    // The flag changes are told once each: the first stroke, then a clear.
    void emptyFlagFollowsTheDrawing() {
        QSignalSpy changes(m_pad.get(), &SignaturePad::emptyChanged);
        stroke(m_pad.get(), {60, 60}, {200, 120});
        stroke(m_pad.get(), {80, 150}, {300, 90});
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toBool(), false);
        QCOMPARE(m_pad->strokes().size(), 2);
        m_pad->clear();
        QVERIFY(m_pad->isEmpty());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(1).at(0).toBool(), true);
        m_pad->clear();
        QCOMPARE(changes.size(), 2);
    }

    // The PNG covers the strokes widened by one pen width on each side,
    // black on white.
    void pngCoversTheStrokes() {
        stroke(m_pad.get(), {60, 40}, {220, 120});
        const std::optional<QByteArray> png = m_pad->toPng();
        QVERIFY(png);
        QVERIFY(png->startsWith("\x89PNG"));
        const QImage image = QImage::fromData(*png, "PNG");
        QCOMPARE(image.size(), QSize(160 + 6, 80 + 6));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(image.width() - 1, 0), QColor(Qt::white));
        // The middle of the stroke is black.
        QVERIFY(qGray(image.pixel(83, 43)) < 60);
    }

    // A single tap leaves a dot and still makes a picture.
    void tapMakesADot() {
        QTest::mouseClick(m_pad.get(), Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(!m_pad->isEmpty());
        const QImage image = QImage::fromData(*m_pad->toPng(), "PNG");
        QCOMPARE(image.size(), QSize(6, 6));
        QVERIFY(qGray(image.pixel(3, 3)) < 128);
    }

    // A dot among strokes is inside the picture, wherever it was tapped.
    void dotsAmongStrokesAreKept_data() {
        QTest::addColumn<bool>("dotFirst");
        QTest::newRow("dot after a stroke") << false;
        QTest::newRow("dot before a stroke") << true;
    }
    void dotsAmongStrokesAreKept() {
        QFETCH(bool, dotFirst);
        const QPoint dot(300, 180);
        if (dotFirst)
            QTest::mouseClick(m_pad.get(), Qt::LeftButton, {}, dot);
        stroke(m_pad.get(), {60, 40}, {220, 120});
        if (!dotFirst)
            QTest::mouseClick(m_pad.get(), Qt::LeftButton, {}, dot);
        QCOMPARE(m_pad->strokes().size(), 2);
        const QImage image = QImage::fromData(*m_pad->toPng(), "PNG");
        QCOMPARE(image.size(), QSize(240 + 6, 140 + 6));
        // The dot, pen width and margin from the lower right corner.
        QVERIFY(qGray(image.pixel(image.width() - 4, image.height() - 4)) < 128);
    }

    // Empty: a neutral outline in the border colour; drawn on: the accent's.
    void outlineFollowsTheState() {
        const QColor gold = AppColors::of(m_pad.get()).gold;
        QVERIFY(gold.red() > gold.green() + 60); // the orange accent
        const QPoint edge(m_pad->width() / 2, 3);
        const QColor before = pixelAt(m_pad.get(), edge);
        stroke(m_pad.get(), {60, 60}, {200, 120});
        const QColor after = pixelAt(m_pad.get(), edge);
        QVERIFY2(qAbs(before.red() - before.green()) < 30, qPrintable(before.name()));
        QVERIFY2(after.red() > after.green() + 60, qPrintable(after.name()));
    }
};

QTEST_MAIN(TstSignaturePad)
#include "tst_signature_pad.moc"
