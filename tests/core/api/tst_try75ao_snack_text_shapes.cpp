#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

// Snacks of every shape the app shows: French, Arabic first, a name pasted
// without a space, a hostile name, several lines. Each is read whole: inside
// its window, its label given the height its lines need, its text drawn in
// white on the snack, and text() giving back what was shown.
class TstTry75aoSnackTextShapes : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;

    // The share of the snack's pixels drawn near white: its text.
    static double whiteShare(SnackBar* snack) {
        const QImage image = snack->grab().toImage();
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)).lightness() > 200)
                    ++white;
        return double(white) / double(image.width() * image.height());
    }

private slots:
    void init() {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        (new QVBoxLayout(window.get()))->addWidget(new Navigator);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void readWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("français") << u"Réservation de Awa Koné enregistrée"_s;
        QTest::newRow("arabe d'abord")
            << u"\u0639\u0627\u0626\u0634\u0629 \u0643\u0648\u0646\u064A : photo mise à jour"_s;
        QTest::newRow("nom collé") << u"Photo de "_s + testenv::pastedName() + u" mise à jour"_s;
        QTest::newRow("nom hostile") << testenv::hostileName() + u" : supprimé"_s;
        QTest::newRow("lignes") << u"Première ligne\nDeuxième ligne\nTroisième ligne"_s;
    }
    void readWhole() {
        QFETCH(QString, text);
        SnackBar* snack = showSnackBar(text, SnackKind::Neutral);
        QVERIFY(snack);
        QCoreApplication::processEvents();
        testenv::grabAtSizes(window.get(), u"try75ao_snack_"_s + QString::fromUtf8(QTest::currentDataTag()),
                             {QSize(800, 600)});
        QCOMPARE(snack->text(), text);
        QVERIFY2(testenv::withinWindow(snack),
                 qPrintable(u"snack at y=%1, %2 px high"_s.arg(snack->y()).arg(snack->height())));
        const QStringList squeezed = testenv::squeezedLabels(snack);
        QVERIFY2(squeezed.isEmpty(), qPrintable(u"cut: "_s + squeezed.join(u", "_s)));
        const double share = whiteShare(snack);
        QVERIFY2(share > 0.005, qPrintable(u"%1 % of the snack drawn white"_s.arg(share * 100)));
    }
};

QTEST_MAIN(TstTry75aoSnackTextShapes)
#include "tst_try75ao_snack_text_shapes.moc"
