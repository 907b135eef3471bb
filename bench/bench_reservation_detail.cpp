// The detail of a reservation whose event, client, space and notes hold
// millions of characters (a broken import, a hostile backend), against bare
// QLabels showing the same texts cut to what a label lays out: each a whole
// program, from its start to the first frame of the texts on a 1024 x 600
// window, then its end. Both sides make the same texts first. Each prints the
// longest step of its event loop: what a user sees as a frozen window.
//
// Run by farm-bench, the application's side against the yardstick:
//   farm-bench -n 5 --timeout 900 -- bench_reservation_detail app
//       --vs 'bench_reservation_detail bare'    (one command line)
// Usage: bench_reservation_detail app|bare [tenths, default 10: fields of 5,
// 2, 1 and 1 million characters; 1 makes them a tenth of that]
#include "bench_child.h"
#include "features/reservations/screens/reservation_detail_screen.h"
#include "platform/platform.h"
#include "platform/sqlite_preference_store.h"
#include "support/app_fixture.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

const QSize kWindow(1024, 600);

struct Fields {
    QString event;
    QString client;
    QString space;
    QString notes;
};

Fields fields(int tenths) {
    const qsizetype million = 100'000 * tenths;
    return {bench::hugeText(5 * million), bench::hugeText(2 * million), bench::hugeText(million),
            bench::hugeText(million)};
}

// The application's own store in place of the tests' memory one, holding what
// the fixture put there: the answer's copy is kept as the program keeps it.
void useTheApplicationsStore(const QString& file) {
    auto store = std::make_unique<SqlitePreferenceStore>(file);
    const PreferenceStore& memory = platform::preferences();
    for (const QString& key : memory.keys()) {
        if (const auto text = memory.getString(key))
            store->setString(key, *text);
        else if (const auto flag = memory.getBool(key))
            store->setBool(key, *flag);
        else if (const auto list = memory.getStringList(key))
            store->setStringList(key, *list);
    }
    platform::setPreferences(std::move(store));
}

// The application's detail screen over the reservation, on the fake backend.
int runApp(const Fields& texts) {
    testenv::AppFixture fixture;
    fixture.start({.manualRetries = true, .window = kWindow});
    const QTemporaryDir folder;
    useTheApplicationsStore(folder.filePath(QStringLiteral("preferences.sqlite")));
    const QJsonObject record{
        {"id", "r1"},
        {"reference", "KRV-2026-000001"},
        {"statut", "OPTION"},
        {"typeEvenement", "mariage"},
        {"nomEvenement", texts.event},
        {"nbInvites", 250},
        {"dateDebut", "2026-06-14T16:00:00Z"},
        {"dateFin", "2026-06-15T02:00:00Z"},
        {"notes", texts.notes},
        {"client", QJsonObject{{"nom", texts.client}, {"telephone", "0707070707"}}},
        {"espace", QJsonObject{{"id", "esp-1"}, {"nom", texts.space}, {"commune", "Cocody"}}},
        {"montantTotal", 500000},
        {"acompteVerse", 150000}};
    // Written out once beforehand: the fake backend runs in this process, and
    // its writing of 18 MB would count as a step of the application's loop.
    const QByteArray answer = QJsonDocument(record).toJson(QJsonDocument::Compact);
    fixture.backend().route("GET", QStringLiteral("/event/reservations/r1"), [answer](const FakeRequest&) {
        return FakeResponse::raw(200, answer, "application/json; charset=utf-8");
    });
    Navigator* nav = fixture.nav();
    nav->resize(kWindow);
    nav->show();
    // The longest the event loop went without turning while the detail opened:
    // what a user sees as a frozen window. A precise timer ticks every
    // millisecond; the widest gap between two ticks is that step.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    const auto tick = [&clock, &last, &longest] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();
    auto* screen = new ReservationDetailScreen(QStringLiteral("r1"), QStringLiteral("KRV-2026-000001"));
    nav->push(screen);
    const bool loaded =
        QTest::qWaitFor([screen] { return screen->stateName() == QStringLiteral("loaded"); }, 3'600'000);
    nav->repaint();
    tick();
    // The program keeps a copy of the answer a moment later: that write is a step too.
    QTest::qWait(1500);
    tick();
    std::fprintf(stderr, "longest event-loop step: %lld ms\n", static_cast<long long>(longest));
    fixture.stop();
    if (!loaded)
        std::fputs("bench_reservation_detail: the detail never loaded\n", stderr);
    return loaded ? 0 : 1;
}

// The yardstick: one word-wrapped QLabel per text, given the same bound.
int runBare(const Fields& texts) {
    AppTheme::apply(AppTheme::dark());
    QWidget window;
    window.resize(kWindow);
    auto* column = new QVBoxLayout(&window);
    for (const QString* text : {&texts.event, &texts.client, &texts.space, &texts.notes}) {
        auto* label = new QLabel(text->left(kShownLength), &window);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    QElapsedTimer clock;
    clock.start();
    window.show();
    window.repaint();
    std::fprintf(stderr, "longest event-loop step: %lld ms\n", static_cast<long long>(clock.elapsed()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString side = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int tenths = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 10;
    if (side != QStringLiteral("app") && side != QStringLiteral("bare")) {
        std::fputs("usage: bench_reservation_detail app|bare [tenths]\n", stderr);
        return 2;
    }
    const Fields texts = fields(tenths);
    return side == QStringLiteral("app") ? runApp(texts) : runBare(texts);
}
