/*
 * Checks small shared widgets and text helpers one at a time; the widget tests build theirs on the
 * stack, so nothing carries over from one to the next. Padding, centring and error wording run
 * from tables of rows. The others look at what a widget shows or emits after being shown, clicked
 * or hidden.
 */
#include "ui/widgets/empty_view.h"
#include "ui/widgets/error_text.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/responsive_body.h"
#include "ui/widgets/shimmer_placeholder.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TstWidgets : public QObject {
    Q_OBJECT

private slots:
    void errorViewRetries() {
        ErrorView view(QStringLiteral("Impossible de charger"));
        view.show();
        auto* button = view.findChild<QPushButton*>();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Réessayer"));
        // The spy has to exist before the click, since it records only what is emitted once it is
        // connected.
        QSignalSpy retry(&view, &ErrorView::retry);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(retry.size(), 1);
    }

    void responsiveHPad_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("pad");
        // The rows fit max(20, (width - 600) / 2): 640 gives exactly 20, 641 gives 20.5 and 1000
        // gives 200, so the padding does not jump where it starts to grow.
        QTest::newRow("400") << 400.0 << 20.0;
        QTest::newRow("599") << 599.0 << 20.0;
        QTest::newRow("640") << 640.0 << 20.0;
        QTest::newRow("641") << 641.0 << 20.5;
        QTest::newRow("800") << 800.0 << 100.0;
        QTest::newRow("1000") << 1000.0 << 200.0;
    }
    void responsiveHPad() {
        QFETCH(double, width);
        QFETCH(double, pad);
        QCOMPARE(responsive_body::responsiveHPad(width), pad);
    }

    void responsiveBodyCentresWideContent_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("child");
        // Below the 760 limit the child takes the full width; at 1200 the spare 440 is split into
        // 220 on each side.
        QTest::newRow("narrow") << 700 << QRect(0, 0, 700, 400);
        QTest::newRow("wide") << 1200 << QRect(220, 0, 760, 400);
    }
    void responsiveBodyCentresWideContent() {
        QFETCH(int, width);
        QFETCH(QRect, child);
        ResponsiveBody body(new QWidget, 760);
        body.resize(width, 400);
        body.show();
        QCOMPARE(body.child()->geometry(), child);
    }

    void errorTexts_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("api") << "ApiException(409): Créneau déjà pris"
                             << "Créneau déjà pris";
        // Only the status prefix goes; brackets inside the message stay.
        QTest::newRow("parenthesis in message") << "ApiException(400): Date (fin) invalide"
                                                << "Date (fin) invalide";
        QTest::newRow("other failure kept whole") << "Délai dépassé (30 s)"
                                                  << "Délai dépassé (30 s)";
        QTest::newRow("leading status alone") << "503: Service indisponible"
                                              << "Service indisponible";
    }
    void errorTexts() {
        QFETCH(QString, error);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanErrorText(error), cleaned);
        // erreurMessage() keeps the raw text, so the 409 row still has its ApiException prefix
        // there, unlike in cleanErrorText().
        QCOMPARE(erreurMessage(error), QStringLiteral("Erreur : ") + error);
    }

    void emptyViewHidesMissingSubtitle() {
        EmptyView view(0xe7ef, QStringLiteral("Aucun membre"));
        view.show();
        QCOMPARE(view.title(), QStringLiteral("Aucun membre"));
        const auto labels = view.findChildren<QLabel*>();
        // isVisible() is true only once the parent is shown too, hence the show() above.
        QCOMPARE(std::count_if(labels.begin(), labels.end(), [](QLabel* l) { return l->isVisible(); }),
                 qsizetype(1));
    }

    void shimmerRunsOnlyWhileShown() {
        // No event loop runs between these calls, so the animation must start and stop within
        // show() and hide() themselves.
        ShimmerPlaceholder block(120, 16);
        QVERIFY(!block.isAnimating());
        block.show();
        QVERIFY(block.isAnimating());
        block.hide();
        QVERIFY(!block.isAnimating());
    }
};

QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
