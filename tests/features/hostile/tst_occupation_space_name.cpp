#include "features/reservations/online/online_fixture.h"
#include "features/reservations/online/screens/occupation_screen.h"
#include "support/foreign_names.h"
#include "ui/kit/async_state_view.h"

using namespace Qt::StringLiterals;

// A recorded occupation's tile names its space, then " · " and the day, on
// one line: the space's name, as the backend holds it, keeps its direction
// controls to itself, and the day stays after it.
class TstOccupationSpaceName : public QObject {
    Q_OBJECT
    OnlineFixture f;

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void theDayStaysAfterTheName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("override left open") << u"Salle \u202EÉmeraude"_s;
        QTest::newRow("embedding left open") << u"Salle \u202BÉmeraude"_s;
        QTest::newRow("isolate left open") << u"قاعة \u2067الزمرد"_s;
        QTest::newRow("arabic") << u"قاعة الزمرد"_s;
    }
    void theDayStaysAfterTheName() {
        QFETCH(QString, name);
        f.backend().setCollection(QString::fromLatin1(FakeBookingLinks::kOccupations),
                                  {QJsonObject{{"id", "o1"},
                                               {"anomalie", true},
                                               {"date", "2027-03-10T11:00:00.000Z"},
                                               {"espaceNom", name}}});
        auto* s = f.openShown(new OccupationScreen);
        QTRY_VERIFY(s->states()->state() != AsyncStateView::State::Loading);
        QTRY_COMPARE(s->list()->count(), 1);
        const QString title = OnlineFixture::painted(s->list(), 0, "titre");
        const qsizetype day = title.lastIndexOf(u" · "_s);
        QVERIFY2(day > 0, qPrintable(title));
        QVERIFY2(foreign_names::openAt(title, day) == 0, qPrintable(u"left open before the day: "_s + title));
        // An Arabic name without marks among French words takes the day into
        // its run unless it stands in an isolate of its own.
        QVERIFY2(title.front().unicode() >= 0x2066 && title.front().unicode() <= 0x2068 &&
                     title.at(day - 1) == QChar(0x2069),
                 qPrintable(u"the name is not isolated: "_s + title));
    }
};

QTEST_MAIN(TstOccupationSpaceName)
#include "tst_occupation_space_name.moc"
