// The till's back office on large stored lists:
// - the device's sales summary over 100,000 stored sales across 5 tills (reading the stored lists and
//   aggregating) against parsing the same stored texts with QJsonDocument alone;
// - the day history of a till holding 20,000 sales of today, from creation to its first frame, against
//   a bare QListView over a QStringListModel of the same rows' texts read from the same stored text.
// Each run is a child process of its own (so its peak memory is its own), on one SQLite store built here.
//
//   build/default/bench_pos_backoffice [runs]
#include "bench_child.h"
#include "features/bilan/bilan_provider.h"
#include "features/pos/backoffice/pos_historique_screen.h"
#include "features/pos/pos_storage.h"
#include "first_frame.h"
#include "platform/platform.h"
#include "platform/sqlite_preference_store.h"
#include "support/test_env.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringListModel>
#include <QTemporaryDir>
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

// ---- the measuring process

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
    const bench::Result summary = bench::runChild(QStringLiteral("summary"), runs);
    const bench::Result parse = bench::runChild(QStringLiteral("parse"), runs);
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
        return kind == "app" ? childHistorique() : childBareList();
    }
    QCoreApplication application(argc, argv);
    return runBench(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
}
