#include "features/splash/splash_outlines.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/text_outline.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>

namespace {

struct Case {
    const TextOutline* outline;
    QString text;
};

const Case kCases[] = {{&splash_outlines::kMonogram, QStringLiteral("TE")},
                       {&splash_outlines::kTitle, QStringLiteral("Tavik Event")}};

// The bundled bold text face, unhinted, as the outlines were taken from it.
QFont boldFont(int pixelSize) {
    QFont font(AppFonts::kTextFamily);
    font.setWeight(QFont::Bold);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// The bounding box of what `draw` paints in black on a white image of `size`.
QRect inkOf(const QSize& size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        draw(p);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// How the edges of two boxes differ by more than `tolerance`; empty when they agree.
QString edgesApart(const QRectF& got, const QRectF& want, qreal tolerance) {
    QString out;
    const auto check = [&](const char* edge, qreal a, qreal b) {
        if (qAbs(a - b) > tolerance)
            out += QStringLiteral("%1: %2 instead of %3; ").arg(QLatin1String(edge)).arg(a).arg(b);
    };
    check("left", got.left(), want.left());
    check("right", got.right(), want.right());
    check("top", got.top(), want.top());
    check("bottom", got.bottom(), want.bottom());
    return out;
}

} // namespace

class TstTextOutline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(AppFonts::load().contains(AppFonts::kTextFamily)); }

    // The outlines made at build time are the font's own glyphs, shaped, at any size.
    void matchesTheFont_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("monogram at 37 px") << 0 << 37;
        QTest::newRow("title at 12 px") << 1 << 12;
        QTest::newRow("title at 29 px") << 1 << 29;
        QTest::newRow("title at 96 px") << 1 << 96;
    }
    void matchesTheFont() {
        QFETCH(int, which);
        QFETCH(int, pixelSize);
        const Case& c = kCases[which];
        const QFont font = boldFont(pixelSize);
        const QFontMetricsF metrics(font);
        QVERIFY(qAbs(c.outline->height(pixelSize) - (metrics.ascent() + metrics.descent())) <= 1.0);

        QPainterPath expected;
        expected.addText(QPointF(0, 0), font, c.text);
        const QRectF want = expected.boundingRect();
        const QRectF got = c.outline->path(pixelSize).boundingRect();
        QVERIFY(!got.isEmpty());
        const QString apart = edgesApart(got, want, 0.02 * pixelSize + 0.25);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
    }

    // Centred in a box as a label centres its text: on the advance across, on the line height down.
    void drawsCentredLikeText() {
        const int pixelSize = 40;
        const QRect box(0, 0, 400, 100);
        const QRect got = inkOf(
            box.size(), [&](QPainter& p) { drawTextOutline(p, box, splash_outlines::kTitle, pixelSize); });
        const QRect want = inkOf(box.size(), [&](QPainter& p) {
            p.setFont(boldFont(pixelSize));
            p.drawText(box, Qt::AlignCenter, QStringLiteral("Tavik Event"));
        });
        QVERIFY(!got.isEmpty());
        const QString apart = edgesApart(got, want, 1);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
    }
};

QTEST_MAIN(TstTextOutline)
#include "tst_text_outline.moc"
