#include "app_root.h"
#include "core/format/bidi_text.h"
#include "features/main/screens/main_screen.h"
#include "features/pos/pos_routes.h"
#include "features/pos/pos_waits.h"
#include "features/pos/selling/pos_floating_bubble.h"
#include "features/pos/selling/pos_screen.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/screen_probe.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/floating_layer.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kHostile = u"<img src=/etc/x.png><b>X</b>"_s;

Caisse caisse(const QString& id, const QString& nom) {
    return {id, nom, u"2025-01-01T08:00:00.000"_s};
}

Produit produit(const QString& id, double prix) {
    return {id, u"P"_s + id, CategorieProduit::boisson, prix, std::nullopt, std::nullopt};
}

// A till left with orders: each list holds the quantities of one order's single line.
void leave(const Caisse& c, const QList<std::optional<std::pair<double, int>>>& orders) {
    auto session = PosSessions::instance().ouvrir(c);
    session->tickets.clear();
    for (int i = 0; i < orders.size(); ++i) {
        PosTicket t;
        t.label = u"Commande "_s + QString::number(i + 1);
        if (orders[i])
            t.panier.set({produit(c.id + QString::number(i), orders[i]->first), orders[i]->second});
        session->tickets.append(t);
    }
    PosSessions::instance().fermer(c.id);
}

void send(QWidget* w, QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    QMouseEvent e(type, w->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QPointF g_last; // where the last drag ended, in global coordinates

// Drags the bubble's disc centre to `to` (in the host's coordinates): a press on
// the bubble, then moves with the button held (which the bubble receives as the
// press's grab would route them).
void drag(PosFloatingBubble* b, QPointF to) {
    const QPointF grip = b->mapToGlobal(QPointF(b->width() / 2.0, b->height() / 2.0));
    send(b, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    const QPointF delta = to - (b->restingPosition() + QPointF(31, 31));
    send(b, QEvent::MouseMove, grip + delta / 2, Qt::LeftButton);
    g_last = grip + delta;
    send(b, QEvent::MouseMove, g_last, Qt::LeftButton);
}
void drop(PosFloatingBubble* b) {
    send(b, QEvent::MouseButtonRelease, g_last, Qt::NoButton);
}

} // namespace

class TstPosFloatingBubble : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    PosFloatingBubble* bubble = nullptr;

private slots:
    void init() {
        f.start({.role = u"gerant"_s, .window = {1000, 700}});
        f.backend().setCollection(u"/event/pos/produits"_s, {});
        pos_routes::install();
        f.open(new QWidget); // a page beneath, as in the application
        bubble = new PosFloatingBubble(f.nav());
        QVERIFY(f.show());
    }
    void cleanup() {
        delete bubble;
        f.stop();
    }

    void formatFcfa_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("950") << 950.0 << u"950 F"_s;
        QTest::newRow("999") << 999.0 << u"999 F"_s;
        QTest::newRow("rounded down") << 15000.4 << u"15 000 F"_s;
        QTest::newRow("half away from zero") << 2500.5 << u"2 501 F"_s;
        QTest::newRow("sum rounded once") << 12500 + 3250.5 << u"15 751 F"_s;
        QTest::newRow("million") << 1000000.0 << u"1 000 000 F"_s;
        QTest::newRow("zero") << 0.0 << u"0 F"_s;
    }
    void formatFcfa() {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(pos_floating_bubble::formatFcfa(x), text);
    }

    // Listed: tills with items whose screen is closed and that are not hidden, once connected.
    void listsTillsWithUnpaidOrders() {
        leave(caisse(u"a"_s, u"Bar"_s), {std::pair{1000.0, 2}, std::pair{500.0, 1}, std::nullopt});
        leave(caisse(u"b"_s, kHostile), {std::pair{3250.5, 1}});
        leave(caisse(u"c"_s, u"Vide"_s), {std::nullopt});
        QVERIFY(!bubble->isVisible()); // not connected yet
        PosSessions::instance().marquerConnecte();
        QVERIFY(bubble->isVisible());
        QCOMPARE(bubble->listed().size(), 2);
        QCOMPARE(pos_floating_bubble::_resume(*bubble->listed()[0]), u"2 commandes · 2 500 F"_s);
        QCOMPARE(pos_floating_bubble::_resume(*bubble->listed()[1]), u"1 commande · 3 251 F"_s);
        // A child sized to the bubble, at its default place: x = 8, y = maxY.
        QVERIFY(bubble->width() < 90 && bubble->height() < 100);
        QCOMPARE(bubble->restingPosition(), QPointF(8, 700 - 62 - 72));
        QVERIFY(bubble->geometry().intersects(QRect(0, 700 - 62 - 72, 80, 80)));
        // An open screen takes its till out.
        auto* screen = f.open(new PosScreen(caisse(u"b"_s, kHostile)));
        QCOMPARE(bubble->listed().size(), 1);
        QVERIFY(bubble->isVisible());
        f.nav()->close(screen);
        QTRY_COMPARE(bubble->listed().size(), 2);
    }

    // A tap with one till opens its screen at once; with two, the choice sheet.
    void tapOpens() {
        leave(caisse(u"a"_s, u"Bar"_s), {std::pair{1000.0, 1}});
        PosSessions::instance().marquerConnecte();
        QTest::mouseClick(bubble, Qt::LeftButton, {}, bubble->rect().center());
        PosScreen* s = nullptr;
        QTRY_VERIFY((s = qobject_cast<PosScreen*>(f.nav()->currentPage())));
        QCOMPARE(s->caisse().id, u"a"_s);
        QVERIFY(!bubble->isVisible());
        f.nav()->close(s);
        leave(caisse(u"b"_s, kHostile), {std::pair{500.0, 2}});
        QTRY_COMPARE(bubble->listed().size(), 2);
        QTest::mouseClick(bubble, Qt::LeftButton, {}, bubble->rect().center());
        auto* sheet = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(sheet);
        const auto rows = sheet->findChildren<QPushButton*>(u"bulleCaisse"_s);
        QCOMPARE(rows.size(), 2);
        auto* nom = rows[1]->findChild<QLabel*>(u"nom"_s);
        QCOMPARE(nom->text(), kHostile);
        QCOMPARE(nom->textFormat(), Qt::PlainText);
        QTest::mouseClick(rows[1], Qt::LeftButton);
        QTRY_VERIFY((s = qobject_cast<PosScreen*>(f.nav()->currentPage())));
        QCOMPARE(s->caisse().id, u"b"_s);
    }

    // A drag stores the place as fractions of the band; one on the target asks,
    // "Annuler" changes nothing, "Masquer" hides, "Abandonner" drops the orders.
    void dragAndRemove_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("annuler") << u"annuler"_s;
        QTest::newRow("masquer") << u"masquer"_s;
        QTest::newRow("abandonner") << u"abandonner"_s;
    }
    void dragAndRemove() {
        QFETCH(QString, answer);
        leave(caisse(u"a"_s, u"Bar"_s), {std::pair{1000.0, 1}});
        leave(caisse(u"b"_s, u"Terrasse"_s), {std::pair{2000.0, 1}});
        PosSessions::instance().marquerConnecte();
        const QRectF band = PosFloatingBubble::band(f.nav()->size());
        drag(bubble, band.center() + QPointF(31, 31));
        QVERIFY(bubble->dragging());
        QVERIFY(!bubble->overTarget());
        drop(bubble);
        QVERIFY(!bubble->dragging());
        const QPointF stored = *PosSessions::instance().bullePosition();
        QVERIFY(qAbs(stored.x() - 0.5) < 0.02 && qAbs(stored.y() - 0.5) < 0.02);
        QCOMPARE(f.env.preferences->getStringList(u"pos_bulle_position"_s)->size(), 2);
        const QPointF rest = bubble->restingPosition();

        // Exactly 60 from the target's centre is not over it.
        const QPointF target = bubble->targetCentre();
        drag(bubble, target + QPointF(0, -60));
        QVERIFY(!bubble->overTarget());
        drag(bubble, target + QPointF(0, -20));
        QVERIFY(bubble->overTarget());
        QVERIFY(f.nav()->findChild<QWidget*>(u"_CloseTarget"_s)->isVisible());
        drop(bubble);
        auto* dialog = testenv::overlayOf<SheetScaffold>(f.nav());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(u"texte"_s)->text(),
                 u"Commandes non encaissées : 1 commande · 1 000 F · 1 commande · 2 000 F.\n\nMasquer : les "
                 "commandes restent enregistrées dans « "_s +
                     isolated(u"Bar"_s) + u", "_s + isolated(u"Terrasse"_s) +
                     u" » et vous les retrouvez en rouvrant la caisse."_s);
        QCOMPARE(bubble->restingPosition(), rest); // back at its stored place
        QTest::mouseClick(dialog->findChild<QPushButton*>(answer), Qt::LeftButton);

        QTRY_VERIFY(!f.nav()->currentOverlay());
        QCOMPARE(*PosSessions::instance().bullePosition(), stored);
        if (answer == u"annuler"_s) {
            QCOMPARE(bubble->listed().size(), 2);
            QVERIFY(bubble->isVisible());
        } else {
            QTRY_VERIFY(!bubble->isVisible());
            QCOMPARE(bool(PosSessions::instance()[u"a"_s]), answer == u"masquer"_s);
        }
    }

    // Until it is moved, it starts clear of the main screen's side bar, its entries and headings.
    void startsClearOfTheSideBar_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1400 x 900") << QSize(1400, 900);
        QTest::newRow("1024 x 600") << QSize(1024, 600);
    }
    void startsClearOfTheSideBar() {
        QFETCH(QSize, window);
        f.nav()->resize(window);
        auto* main = f.open(new MainScreen);
        QVERIFY(f.show());
        QTRY_VERIFY(main->sideBar()->isVisible());
        leave(caisse(u"a"_s, u"Bar"_s), {std::pair{1000.0, 1}});
        PosSessions::instance().marquerConnecte();
        QTRY_VERIFY(bubble->isVisible());
        QVERIFY(!PosSessions::instance().bullePosition());
        const QRect side(main->sideBar()->mapTo(f.nav(), QPoint(0, 0)), main->sideBar()->size());
        const QRect drawn(bubble->mapTo(f.nav(), QPoint(0, 0)), bubble->size());
        QVERIFY2(!drawn.intersects(side),
                 qPrintable(u"bubble at x %1, side bar to x %2"_s.arg(drawn.left()).arg(side.right())));
        // Low on the left of the pages beside it, as before.
        QCOMPARE(bubble->restingPosition(),
                 QPointF(side.right() + 1 + PosFloatingBubble::kMargin,
                         window.height() - PosFloatingBubble::kDisc - PosFloatingBubble::kReserve));
        // A narrow window has no side bar: the lower-left corner again.
        f.nav()->resize(800, 600);
        QTRY_VERIFY(!main->sideBar()->isVisible());
        QTRY_COMPARE(bubble->restingPosition(),
                     QPointF(PosFloatingBubble::kMargin,
                             600 - PosFloatingBubble::kDisc - PosFloatingBubble::kReserve));
        pos_waits::bothThemes(f.nav(), u"bubble_narrow"_s);
        f.nav()->resize(window);
        QTRY_VERIFY(main->sideBar()->isVisible());
        QTRY_VERIFY(!QRect(bubble->mapTo(f.nav(), QPoint(0, 0)), bubble->size()).intersects(side));
        pos_waits::bothThemes(f.nav(), u"bubble_%1x%2"_s.arg(window.width()).arg(window.height()));
    }

    // An area too small for the band: still drawn on screen and dragged without failing.
    void tinyWindow() {
        leave(caisse(u"a"_s, u"Bar"_s), {std::pair{1000.0, 1}});
        PosSessions::instance().marquerConnecte();
        QWidget tiny;
        tiny.resize(60, 90);
        auto* small = new PosFloatingBubble(&tiny);
        tiny.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tiny));
        QVERIFY(small->isVisible());
        QCOMPARE(small->restingPosition(), QPointF(8, 8));
        QVERIFY(small->geometry().intersects(tiny.rect()));
        // Too narrow only: the drop keeps the left bound and its height.
        QWidget narrow;
        narrow.resize(60, 400);
        auto* b = new PosFloatingBubble(&narrow);
        narrow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&narrow));
        QCOMPARE(b->restingPosition(), QPointF(8, 400 - 62 - 72));
        drag(b, QPointF(500, 0));
        QVERIFY(b->dragging());
        QVERIFY(!b->overTarget());
        drop(b);
        QCOMPARE(*PosSessions::instance().bullePosition(), QPointF(0, 0));
        QCOMPARE(b->restingPosition(), QPointF(8, 8));
        QVERIFY(b->geometry().intersects(narrow.rect()));
    }

    // The root lays the bubble above its pages as a small child, not a full-window layer.
    void rootLaysItAbovePages() {
        delete bubble;
        bubble = nullptr;
        f.closeWindow();
        floating_layer::setFactory([] { return new PosFloatingBubble; });
        TavikEventApp root;
        root.resize(1000, 700);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        auto* b = root.findChild<PosFloatingBubble*>();
        QVERIFY(b);
        QCOMPARE(b->parentWidget(), root.navigator()->parentWidget());
        leave(caisse(u"a"_s, u"Bar"_s), {std::pair{1000.0, 1}});
        PosSessions::instance().marquerConnecte();
        QVERIFY(b->isVisible());
        QVERIFY(b->width() < 90);
        // Above the navigator among its siblings.
        const QObjectList siblings = b->parentWidget()->children();
        QVERIFY(siblings.indexOf(b) > siblings.indexOf(root.navigator()));
        floating_layer::setFactory({});
    }

    // PNGs of the bubble and its close target (TAVIK_GRAB_DIR).
    void grabs() {
        if (testenv::grabDir().isEmpty())
            QSKIP("TAVIK_GRAB_DIR not set");
        leave(caisse(u"a"_s, u"Bar"_s), {std::pair{12500.0, 1}, std::pair{3250.5, 1}});
        leave(caisse(u"b"_s, u"Terrasse"_s), {std::pair{1000.0, 3}});
        PosSessions::instance().marquerConnecte();
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            f.nav()->resize(800, 600);
            QTRY_VERIFY(bubble->isVisible());
            pos_waits::picture(f.nav(), u"bubble_%1"_s.arg(dark ? u"dark"_s : u"light"_s));
            drag(bubble, bubble->targetCentre() + QPointF(0, -10));
            QTRY_VERIFY(bubble->overTarget());
            pos_waits::picture(f.nav(), u"bubble_drag_%1"_s.arg(dark ? u"dark"_s : u"light"_s));
            // Released off the target, back at its corner.
            drag(bubble, QPointF(39, 600 - 72 - 31));
            drop(bubble);
        }
    }
};

QTEST_MAIN(TstPosFloatingBubble)
#include "tst_pos_floating_bubble.moc"
