// The till's back office on large stored lists:
// - the device's sales summary over 100,000 stored sales across 5 tills (reading the stored lists and
//   aggregating) against parsing the same stored texts with QJsonDocument alone;
// - the day history of a till holding 20,000 sales of today, from creation to its first frame, against
//   a bare QListView over a QStringListModel of the same rows' texts read from the same stored text;
// - the till home over those 100,000 sales, process start to its first frame (which must show the day
//   summary's progress indicator, the figures being computed after it), against the till home over a
//   store without sales; the moment its figures show is given beside it.
// Each run is a child process of its own (so its peak memory is its own), on one SQLite store built here.
//
//   build/default/bench_pos_backoffice [runs]
#include "bench_child.h"
#include "features/bilan/bilan_provider.h"
#include "features/pos/backoffice/pos_historique_screen.h"
#include "features/pos/pos_storage.h"
#include "features/pos/screens/pos_home_screen.h"
#include "first_frame.h"
#include "platform/platform.h"
#include "platform/sqlite_preference_store.h"
#include "support/test_env.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringListModel>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTills = 5;
constexpr int kSalesPerTill = 20000;

QString tillId(int t) {
    return t == 0 ? pos_models::kCaisseDefautId : QStringLiteral("caisse-%1").arg(t);
}

// A sale of today spread over the day, with a server, two lines and, one in five, mixed payments.
Vente sale(int till, int i, const QDate& day) {
    Vente v;
    v.id = QStringLiteral("%1-%2").arg(till).arg(i);
    v.caisseId = tillId(till);
    v.serveurNom = QStringLiteral("Serveur %1").arg(i % 12);
    v.lignes = {
        {QStringLiteral("Ticket VIP"), CategorieProduit::ticket, 5000, 1 + i % 3,
         QStringLiteral("TKT_1740837909123_%1").arg(i)},
        {QStringLiteral("Boisson %1").arg(i % 40), CategorieProduit::boisson, 500, 1 + i % 2, std::nullopt}};
    v.totalBrut = 5000 * (1 + i % 3) + 500 * (1 + i % 2);
    v.total = v.totalBrut;
    v.modePaiement = static_cast<ModePaiement>(i % 5);
    if (i % 5 == 0)
        v.paiementsMixtes = QList<PaiementLigne>{{ModePaiement::especes, v.total / 2},
                                                 {ModePaiement::wave, v.total - v.total / 2}};
    v.annule = i % 50 == 0;
    v.synced = true;
    // Spread over the day (4 s apart), so every sale is today's whatever the hour of the run.
    v.createdAt = pos_models::horodatage(QDateTime(day, QTime(0, 0)).addMSecs(qint64(i) * 4000));
    return v;
}

void useStore(const QString& path) {
    testenv::installMemoryPlatform();
    platform::setPreferences(std::make_unique<SqlitePreferenceStore>(path));
}

// ---- children

int childSummary(int runs) {
    useStore(qEnvironmentVariable("TAVIK_BENCH_STORE"));
    const QDateTime now = QDateTime::currentDateTime();
    const BilanRange today{QDateTime(now.date(), QTime(0, 0)), QDateTime(now.date().addDays(1), QTime(0, 0))};
    return bench::timeChild(runs, 0, [&] {
        const BilanData d = bilan::calculerStocke(today);
        return QByteArray::number(d.nbVentes);
    });
}

int childParse(int runs) {
    useStore(qEnvironmentVariable("TAVIK_BENCH_STORE"));
    return bench::timeChild(runs, 0, [&] {
        qsizetype elements = 0;
        QStringList keys{QStringLiteral("pos_caisses")};
        for (int t = 0; t < kTills; ++t)
            keys << QStringLiteral("pos_ventes_") + tillId(t);
        for (const QString& key : keys) {
            const QJsonDocument doc =
                QJsonDocument::fromJson(platform::preferences().getString(key).value_or(QString()).toUtf8());
            elements += doc.array().size();
        }
        return QByteArray::number(elements);
    });
}

int childHistorique() {
    useStore(qEnvironmentVariable("TAVIK_BENCH_STORE"));
    return first_frame::showScreen(
        [] {
            return new PosHistoriqueScreen({tillId(1), QStringLiteral("Bar"), QString()});
        },
        [](QWidget* screen) { return static_cast<PosHistoriqueScreen*>(screen)->ventesList()->list(); });
}

// The yardstick: the same till's stored text parsed, one text per sale line of the rows.
int childBareList() {
    useStore(qEnvironmentVariable("TAVIK_BENCH_STORE"));
    return first_frame::runBareList([](QStringListModel* model) {
        QTimer::singleShot(0, [model] {
            const QJsonArray sales =
                QJsonDocument::fromJson(platform::preferences()
                                            .getString(QStringLiteral("pos_ventes_") + tillId(1))
                                            .value_or(QString())
                                            .toUtf8())
                    .array();
            QStringList texts;
            texts.reserve(sales.size() * 3);
            for (const QJsonValue& v : sales) {
                const QJsonObject o = v.toObject();
                texts << o.value(QStringLiteral("createdAt")).toString().mid(11, 5) + QLatin1Char(' ') +
                             o.value(QStringLiteral("modePaiement")).toString() + QLatin1Char(' ') +
                             QString::number(o.value(QStringLiteral("total")).toDouble());
                for (const QJsonValue& l : o.value(QStringLiteral("lignes")).toArray()) {
                    const QJsonObject line = l.toObject();
                    texts << QString::number(line.value(QStringLiteral("quantite")).toInt()) +
                                 QStringLiteral("× ") + line.value(QStringLiteral("nomProduit")).toString();
                }
            }
            model->setStringList(texts);
        });
    });
}

// The till home on the store at `path`: prints "frame <ns> peak <KB> indicator <0|1>" at its first
// frame, then "figures <ns>" once the day summary shows, and ends.
int childHome(const QString& path) {
    useStore(path);
    AppTheme::apply(AppTheme::dark());
    Navigator nav;
    nav.resize(1000, 800);
    nav.show();
    auto* screen = new PosHomeScreen;
    struct FirstPaint : QObject {
        PosHomeScreen* screen;
        bool done = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::Paint || done)
                return false;
            done = true;
            const bool indicator = screen->resumeEnCours();
            QTimer::singleShot(0, [indicator] {
                std::printf("frame %lld peak %ld indicator %d\n",
                            static_cast<long long>(first_frame::nowNs()), first_frame::peakMemoryKb(),
                            int(indicator));
                std::fflush(stdout);
            });
            return false;
        }
    } watch;
    watch.screen = screen;
    screen->findChild<QWidget*>(QStringLiteral("_ResumeJourCard"))->installEventFilter(&watch);
    QTimer poll;
    // The longest wait between two ticks, both after the first frame: how long
    // the GUI thread was held at a time while the summary ran.
    qint64 lastTick = 0;
    qint64 stall = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const qint64 now = first_frame::nowNs();
        if (!watch.done)
            return;
        if (lastTick > 0)
            stall = std::max(stall, now - lastTick);
        lastTick = now;
        if (watch.done && !screen->resumeEnCours()) {
            std::printf("figures %lld stall %lld\n", static_cast<long long>(now),
                        static_cast<long long>(stall));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    });
    poll.start(2);
    nav.push(screen);
    const int code = QApplication::exec();
    platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    return code;
}

// ---- the measuring process

struct HomeSample {
    double frameMs = 0, figuresMs = 0, stallMs = 0, mb = 0;
    bool indicator = false;
};

bool homeOf(const QString& store, HomeSample& sample) {
    QProcess child;
    qputenv("TAVIK_BENCH_STORE", store.toUtf8());
    const qint64 started = first_frame::nowNs();
    first_frame::startChild(child, {QStringLiteral("--child"), QStringLiteral("home"), QStringLiteral("1")});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    if (words.size() < 10 || words[0] != "frame" || words[6] != "figures" || words[8] != "stall")
        return false;
    sample.frameMs = (words[1].toLongLong() - started) / 1e6;
    sample.mb = words[3].toLong() / 1024.0;
    sample.indicator = words[5] == "1";
    sample.figuresMs = (words[7].toLongLong() - started) / 1e6;
    sample.stallMs = words[9].toLongLong() / 1e6;
    return true;
}

bool compareHomes(const QString& full, const QString& empty, int runs) {
    std::vector<double> frames[2], figures[2], stalls[2], mbs[2];
    bool indicator = true;
    HomeSample s;
    if (!homeOf(full, s) || !homeOf(empty, s))
        return false;
    for (int i = 0; i < runs; ++i)
        for (int side = 0; side < 2; ++side) {
            if (!homeOf(side == 0 ? full : empty, s))
                return false;
            frames[side].push_back(s.frameMs);
            figures[side].push_back(s.figuresMs);
            stalls[side].push_back(s.stallMs);
            mbs[side].push_back(s.mb);
            if (side == 0)
                indicator = indicator && s.indicator;
        }
    using bench::median;
    std::printf(
        "  till home, process start to its first frame (and to its day figures; the longest GUI-thread\n"
        "  stall meanwhile, as the longest gap between ticks of a 2 ms timer)\n");
    std::printf("    over the 100,000 sales       %8.1f ms %8.1f MB   figures at %8.1f ms   stall %6.1f ms\n",
                median(frames[0]), median(mbs[0]), median(figures[0]), median(stalls[0]));
    std::printf("    over no sale                 %8.1f ms %8.1f MB   figures at %8.1f ms   stall %6.1f ms\n",
                median(frames[1]), median(mbs[1]), median(figures[1]), median(stalls[1]));
    std::printf("    ratio                        %8.2f    %8.2f\n", median(frames[0]) / median(frames[1]),
                median(mbs[0]) / median(mbs[1]));
    std::printf("    progress indicator in the first frame over the sales: %s\n",
                indicator ? "every run" : "NOT in every run");
    std::printf("  target: first frame at most 1.5 times the home without sales, the indicator shown\n");
    return true;
}

// Runs "--child <kind>" and reads its "frame <ns> peak <KB> rows <n>"; the time is from its start.
bool frameOf(const QString& kind, first_frame::Sample& sample) {
    QProcess child;
    const qint64 started = first_frame::nowNs();
    first_frame::startChild(child, {QStringLiteral("--child"), kind, QStringLiteral("1")});
    if (!child.waitForFinished(120000))
        return false;
    const qint64 frame = first_frame::readFrame(child, sample.mb);
    if (frame == 0)
        return false;
    sample.ms = (frame - started) / 1e6;
    return true;
}

int runBench(int runs) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    qputenv("TAVIK_BENCH_STORE", path.toUtf8());
    {
        useStore(path);
        const QDate today = QDate::currentDate();
        QList<Caisse> caisses;
        for (int t = 0; t < kTills; ++t) {
            caisses.append(
                {tillId(t), QStringLiteral("Caisse %1").arg(t), QStringLiteral("2025-01-01T08:00:00.000")});
            QList<Vente> ventes;
            ventes.reserve(kSalesPerTill);
            for (int i = 0; i < kSalesPerTill; ++i)
                ventes.append(sale(t, i, today));
            pos_models::saveVentesCaisse(tillId(t), ventes);
        }
        pos_models::saveCaisses(caisses);
        qsizetype bytes = 0;
        for (int t = 0; t < kTills; ++t)
            bytes +=
                platform::preferences().getString(QStringLiteral("pos_ventes_") + tillId(t))->toUtf8().size();
        std::printf(
            "%d sales in %d tills, %.1f MB of stored JSON; median of %d runs, each in a child process\n",
            kTills * kSalesPerTill, kTills, bytes / 1e6, runs);
        platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    }

    // Each child times `runs` runs; its first run also reads the lists whole for the first time.
    // Both on one processor, a shared machine's processors running at different speeds.
    const int cpu = bench::processors().front();
    const bench::Result summary = bench::runChild(QStringLiteral("summary"), runs, cpu);
    const bench::Result parse = bench::runChild(QStringLiteral("parse"), runs, cpu);
    std::printf("device sales summary (read the stored lists, aggregate): %8.1f ms %8.1f MB peak\n",
                summary.ms, summary.peakKb / 1024.0);
    std::printf("QJsonDocument parse of the same stored texts:            %8.1f ms %8.1f MB peak\n", parse.ms,
                parse.peakKb / 1024.0);
    std::printf("ratio                                                    %8.2f    %8.2f  (target 2)\n",
                summary.ms / parse.ms, double(summary.peakKb) / double(parse.peakKb));

    const QString name =
        QStringLiteral("day history of a till holding %1 sales: process start to the first frame with rows")
            .arg(kSalesPerTill);
    if (!first_frame::compareWith(name, "history screen", frameOf, runs))
        return 2;
    std::printf("  target: at most 1.5 times the bare list\n");

    QTemporaryDir emptyDir;
    if (!compareHomes(path, emptyDir.filePath(QStringLiteral("empty.sqlite")), runs))
        return 2;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        const QByteArray kind = argv[2];
        const int runs = std::max(1, std::atoi(argv[3]));
        if (kind == "summary" || kind == "parse") {
            QCoreApplication application(argc, argv);
            return kind == "summary" ? childSummary(runs) : childParse(runs);
        }
        QApplication application(argc, argv);
        if (kind == "home")
            return childHome(qEnvironmentVariable("TAVIK_BENCH_STORE"));
        return kind == "app" ? childHistorique() : childBareList();
    }
    QCoreApplication application(argc, argv);
    return runBench(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
}
