#include "../espaces/espaces_fixture.h"
#include "features/espaces/screens/espace_detail_screen.h"
#include "features/espaces/screens/photo_view.h"
#include "support/screen_probe.h"
#include "support/write_faults.h"

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// Photos added to a space several at a time, one whose answer is lost and a
// later one refused.
class TstTry75atPhotosMixedFailures : public QObject {
    Q_OBJECT

    EspacesFixture f;

private slots:
    void init() {
        f.start();
        PhotoPictures::instance().clear();
    }
    void cleanup() { f.stop(); }

    // Three photos picked: the first is filed and its answer lost, the next
    // one refused, the other filed. The snack names the refusal alone, "1
    // photo(s) ajoutée(s) — …": the first photo, which the backend holds, is
    // neither counted nor said uncertain, and the user, told it was not
    // added, adds it again.
    void aLostPhotoIsSaidBesideALaterRefusal() {
        f.picks->queued = {f.photo(u"/p/a.jpg"_s, Qt::red), f.photo(u"/p/b.jpg"_s, Qt::green),
                           f.photo(u"/p/c.jpg"_s, Qt::blue)};
        f.backend().setCollection(u"/event/espaces"_s,
                                  QJsonArray{QJsonObject{{"id", "e1"}, {"canal", "tavik"}}});
        // The second sent is refused.
        int calls = 0;
        f.backend().route("POST", u"/event/espaces/:id/photos"_s, [&calls](const FakeRequest&) {
            if (++calls == 2)
                return FakeResponse::error(413, u"Image trop lourde"_s);
            return FakeResponse::json(QJsonObject{}, 201);
        });
        auto* s = new EspaceDetailScreen(u"e1"_s, u"Salle"_s);
        f.nav()->push(s);
        QTRY_VERIFY(s->bodyState() == u"data"_s);
        testenv::SnackLog log;
        f.backend().inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                            .pathContains = u"/event/espaces/e1/photos"_s,
                            .method = "POST"});
        QTest::mouseClick(s->findChild<QPushButton*>(u"ajouterPhoto"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([&] { return !log.shown().isEmpty(); }));
        const QString said = log.shown().first();
        QCOMPARE(calls, 3);
        QVERIFY2(said.contains(QString::fromUtf8(write_faults::kUncertain)),
                 qPrintable(u"said: \"%1\""_s.arg(said)));
    }

    // A photo on its way, the space's page left meanwhile, its answer then
    // lost: the photo may be on the space, and that is said over the window.
    void aLostPhotoOfAPageLeftIsStillSaid() {
        f.picks->queued = {f.photo(u"/p/a.jpg"_s, Qt::red)};
        f.backend().setCollection(u"/event/espaces"_s,
                                  QJsonArray{QJsonObject{{"id", "e1"}, {"canal", "tavik"}}});
        auto* s = new EspaceDetailScreen(u"e1"_s, u"Salle"_s);
        f.nav()->push(s);
        QTRY_VERIFY(s->bodyState() == u"data"_s);
        testenv::SnackLog log;
        f.backend().inject({.kind = FakeBackend::Fault::Kind::HoldThenLose,
                            .pathContains = u"/event/espaces/e1/photos"_s,
                            .method = "POST"});
        QTest::mouseClick(s->findChild<QPushButton*>(u"ajouterPhoto"_s), Qt::LeftButton);
        QVERIFY(testenv::waitFor([this] { return f.backend().heldCount() == 1; }));
        QPointer<EspaceDetailScreen> page(s);
        f.nav()->pop();
        QVERIFY(testenv::waitFor([&] { return !page || !f.nav()->contains(page); }));
        f.backend().releaseHeld();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return log.shown().join(u"|"_s).contains(
                             QString::fromUtf8(write_faults::kUncertain));
                     },
                     3000),
                 qPrintable(u"said: \"%1\""_s.arg(log.shown().join(u" | "_s))));
    }
};

QTEST_MAIN(TstTry75atPhotosMixedFailures)
#include "tst_try75at_photos_mixed_failures.moc"
