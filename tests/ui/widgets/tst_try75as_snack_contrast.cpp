/*
 * Measures how readable a snack's words are once painted, for each pairing of theme and snack kind
 * in the table. A row applies its theme, raises the snack in a window that holds a Navigator,
 * saves a picture, then compares the contrast measured on the label with the threshold. The theme
 * is application-wide state, so the teardown puts the dark one back.
 */
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/snack_bar.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

// Every kind of snack in both themes: its words read on its ground (4.5 to 1,
// as for any sentence), "Photo mise à jour" as much as a refusal.
class TstTry75asSnackContrast : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;

private slots:
    void init() {
        // The window owns the layout and the Navigator placed in it, so resetting the pointer in
        // cleanup() frees them all.
        window = std::make_unique<QWidget>();
        (new QVBoxLayout(window.get()))->addWidget(new Navigator);
        window->resize(860, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        // The window goes first, so the return to the dark theme has nothing of this row left to
        // repaint.
        window.reset();
        AppTheme::apply(AppTheme::dark());
        testenv::runPostedAndDue();
    }

    void wordsReadOnTheirGround_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("kind");
        const QList<std::pair<const char*, SnackKind>> kinds{{"neutre", SnackKind::Neutral},
                                                             {"succès", SnackKind::Success},
                                                             {"erreur", SnackKind::Error},
                                                             {"attention", SnackKind::Warning},
                                                             {"info", SnackKind::Info}};
        // Two themes by five kinds give ten rows; the kind travels as an int and is cast back in
        // the test.
        for (const bool dark : {true, false})
            for (const auto& [name, kind] : kinds)
                QTest::addRow("%s, %s", dark ? "sombre" : "clair", name) << dark << int(kind);
    }
    void wordsReadOnTheirGround() {
        QFETCH(bool, dark);
        QFETCH(int, kind);
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
        testenv::runPostedAndDue();
        SnackBar* snack = showSnackBar(u"Photo mise à jour"_s, SnackKind(kind));
        QVERIFY(snack);
        testenv::runPostedAndDue();
        // Saved before the checks, so a row that fails on contrast still leaves its picture: the
        // tag "sombre, erreur" gives try75as_snack_sombre_erreur.png.
        testenv::saveGrab(window.get(),
                          u"try75as_snack_"_s +
                              QString::fromUtf8(QTest::currentDataTag()).replace(u", "_s, u"_"_s) +
                              u".png"_s);
        auto* words = snack->findChild<QLabel*>();
        QVERIFY(words);
        const double drawn = testenv::drawnContrast(words);
        QVERIFY2(drawn >= 4.5,
                 qPrintable(u"%1 to 1 on %2"_s.arg(drawn, 0, 'f', 2).arg(snack->background().name())));
    }
};

QTEST_MAIN(TstTry75asSnackContrast)
#include "tst_try75as_snack_contrast.moc"
