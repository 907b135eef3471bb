/*
 * Types the sweep's texts into one field at a time of the reservation and promotion forms,
 * submits, and checks what reaches the test backend. Each data row carries a field's object name,
 * a text and the expected JSON value. An undefined expected value stands for a refusal and sends
 * the test down the branch that wants a message and no POST; any other value is compared with the
 * posted body.
 */
#include "core/clock.h"
#include "features/promotions/screens/promotion_form.h"
#include "features/reservations/screens/date_time_picker.h"
#include "features/reservations/screens/reservation_form_screen.h"
#include "support/app_fixture.h"
#include "support/form_sweep.h"
#include "support/screen_grab.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using sweep::absent;
using sweep::refused;

// The reservation form's figures and phone and a Tavikplace promotion's discount, tried
// with the sweep's rows: read exactly or refused under the field, nothing sent
// while refused.
class TstSweepReservations : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

    // A missing key would read as undefined, which the rows use for a refusal, so it is turned
    // into the marker that left-out fields are compared with.
    static QJsonValue orAbsent(const QJsonObject& body, const QString& key) {
        return body.contains(key) ? body.value(key) : absent;
    }

private slots:
    // Qt Test runs this before each data row, so every row starts its own fixture. The single
    // space is what index 0 of the form's space list selects.
    void init() {
        f.start({.role = u"gerant"_s});
        f.backend().setCollection(u"/event/espaces"_s,
                                  QJsonArray{QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}}});
        f.backend().setCollection(u"/event/reservations"_s, {});
        f.backend().setCollection(u"/host/promotions"_s, {});
    }
    void cleanup() { f.stop(); }

    void reservation_data() {
        sweep::columns();
        sweep::rows(u"nbInvites"_s, sweep::countFromOne());
        // Results pair by position with the sweep's texts, so their order must follow the sweep's.
        // The first two entries are refused here but left out for the deposit below; both fields
        // accept 0.
        sweep::rows(u"montantTotal"_s, {refused, refused, refused, refused, refused, QJsonValue(0), refused,
                                        QJsonValue(1000), QJsonValue(12)});
        // Empty is no deposit paid: left out.
        sweep::rows(u"acompteVerse"_s, {absent, absent, refused, refused, refused, QJsonValue(0), refused,
                                        QJsonValue(1000), QJsonValue(12)});
        sweep::phoneRows(u"clientTelephone"_s);
    }
    // Every other field gets a valid value first, so the swept one alone decides whether the form
    // is sent.
    void reservation() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        const QString path = u"/event/reservations"_s;
        auto* form = f.open(new ReservationFormScreen);
        // The spaces load asynchronously; selecting index 0 earlier could find an empty list.
        QTRY_VERIFY(!form->isLoadingEspaces());
        form->findChild<QComboBox*>(u"espace"_s)->setCurrentIndex(0);
        form->findChild<QLineEdit*>(u"clientNom"_s)->setText(u"Awa Koné"_s);
        form->findChild<QLineEdit*>(u"clientTelephone"_s)->setText(u"0707070707"_s);
        form->findChild<QComboBox*>(u"typeEvenement"_s)->setCurrentIndex(0);
        form->findChild<QLineEdit*>(u"nomEvenement"_s)->setText(u"Gala"_s);
        form->findChild<QLineEdit*>(u"nbInvites"_s)->setText(u"25"_s);
        form->findChild<QLineEdit*>(u"montantTotal"_s)->setText(u"150000"_s);
        // Ten days ahead on the app's own clock, from 10:30 to 16:30 the same day, which keeps the
        // period in the future and its end after its start.
        const QDateTime start(app_clock::now().date().addDays(10), QTime(10, 30));
        form->findChild<DateTimeTile*>(u"debut"_s)->setValue(start);
        form->findChild<DateTimeTile*>(u"fin"_s)->setValue(start.addSecs(3600 * 6));
        // Comes after the valid values because it replaces one of them: a guest count row
        // overwrites the 25 set above.
        sweep::enter(form->findChild<QLineEdit*>(field), text);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"creerReservation"_s), Qt::LeftButton);
        if (expected.isUndefined()) {
            // Work queued by the click gets its turn before the count, so zero is not read too
            // early.
            testenv::runPosted();
            QVERIFY(!sweep::messageUnder(form, field).isEmpty());
            QCOMPARE(f.issuedCount(path, "POST"), 0);
            return;
        }
        // Waits for the request to arrive, since taking the last of an empty list below would be
        // invalid.
        QTRY_COMPARE(f.backend().count(path, "POST"), 1);
        // The field's object name is also its key in the posted body.
        QCOMPARE(orAbsent(f.backend().requestsTo(path, "POST").last().jsonObject(), field), expected);
    }

    // A look by eye: a hostile name, a refused phone and the form's messages, narrow.
    void grabs() {
        // The fields not set here stay as the form opens them, so the submit can bring up their
        // messages beside the phone's.
        auto* form = f.open(new ReservationFormScreen);
        QTRY_VERIFY(!form->isLoadingEspaces());
        form->findChild<QLineEdit*>(u"clientNom"_s)->setText(testenv::hostileName());
        form->findChild<QLineEdit*>(u"nomEvenement"_s)->setText(testenv::hostileName());
        sweep::enter(form->findChild<QLineEdit*>(u"clientTelephone"_s), u"07 07-a9"_s);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"creerReservation"_s), Qt::LeftButton);
        testenv::runPosted();
        QCOMPARE(f.issuedCount(u"/event/reservations"_s, "POST"), 0);
        testenv::grabNarrow(form, u"reservation_form_hostile"_s);
    }

    // The sixth and eighth entries, accepted as 0 and 1000 for the reservation amounts, are
    // refused for a discount; 12 passes in both.
    void promotion_data() {
        sweep::columns();
        // Empty is no discount (left out), as its placeholder says; at most 100.
        sweep::rows(u"reduction"_s,
                    {absent, absent, refused, refused, refused, refused, refused, refused, QJsonValue(12)});
    }
    // Nothing but the discount is typed, so the accepted rows also rely on the form being
    // publishable from its constructor arguments and defaults.
    void promotion() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        const QString path = u"/host/promotions"_s;
        const QList<QJsonObject> targets{
            QJsonObject{{"type", "espace"}, {"id", "esp-1"}, {"label", "Salle Akwaba"}, {"online", true}}};
        auto* form = f.open(new _PromotionForm(targets, {u"Offre week-end"_s}));
        sweep::enter(form->findChild<QLineEdit*>(field), text);
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"publier"_s), Qt::LeftButton);
        if (expected.isUndefined()) {
            testenv::runPosted();
            QVERIFY(!sweep::messageUnder(form, field).isEmpty());
            QCOMPARE(f.issuedCount(path, "POST"), 0);
            return;
        }
        QTRY_COMPARE(f.backend().count(path, "POST"), 1);
        // Here the posted key differs from the field's object name: reduction is sent as
        // discountPct.
        QCOMPARE(orAbsent(f.backend().requestsTo(path, "POST").last().jsonObject(), u"discountPct"_s),
                 expected);
    }
};

QTEST_MAIN(TstSweepReservations)
#include "tst_sweep_reservations.moc"
