// The reservations list against a bare Qt list showing the same texts: time
// from the backend's answer to the first frame that shows the rows, and peak
// memory up to that frame, for 5,000 reservations and for an answer of 10 MB.
//
// The fake backend runs in this process and answers GET /event/reservations
// with the same bytes to both; each list runs in a process of its own (this
// program again, with --child), so that peak memory is its own. The answer's
// moment is taken when the backend hands the answer to its socket, the frame's
// when the list's first paint with rows is done (both on the monotonic clock).
// Usage: bench_reservations_list [runs, default 5]
#include "core/api/api_config.h"
#include "features/reservations/screens/reservations_screen.h"
#include "platform/platform.h"
#include "platform/sqlite_preference_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "ui/list/list_view.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Peak resident memory of this process so far, in KiB. Read from the process's
// own memory map: unlike getrusage's, it does not start from the peak of the
// process it was forked from.
long peakMemoryKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// --- The lists, each in its own process -----------------------------------

// Reports the moment the watched viewport's first paint with rows is done,
// and the peak memory up to it, then ends the program.
class FirstFrame : public QObject {
public:
    FirstFrame(QWidget* viewport, std::function<int()> rows) : m_rows(std::move(rows)) {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done && m_rows() > 0) {
            m_done = true;
            // Runs once the paint and the flush to the screen are done.
            QTimer::singleShot(0, [rows = m_rows()] {
                const qint64 frame = nowNs();
                std::printf("frame %lld peak %ld rows %d\n", static_cast<long long>(frame), peakMemoryKb(),
                            rows);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    std::function<int()> m_rows;
    bool m_done = false;
};

// The application's list: the reservations screen, signed out against a
// backend that asks for no token, with the preference store on SQLite as on a
// device and the dark theme applied.
int runApp(const QUrl& base) {
    testenv::installMemoryPlatform();
    QTemporaryDir dir;
    platform::setPreferences(std::make_unique<SqlitePreferenceStore>(dir.filePath("prefs.sqlite")));
    ApiConfig::setBaseUrl(base);
    AppTheme::apply(AppTheme::dark());
    Navigator nav;
    nav.resize(1000, 800);
    nav.show();
    auto* screen = new ReservationsScreen;
    FirstFrame watch(screen->list()->viewport(), [screen] { return screen->list()->count(); });
    nav.push(screen);
    const int code = QApplication::exec();
    platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    return code;
}

// The yardstick: Qt's list view over a string list model holding, for each
// reservation, the texts its card shows, read from the same answer.
int runBare(const QUrl& base) {
    QWidget window;
    window.resize(1000, 800);
    auto* view = new QListView(&window);
    view->resize(window.size());
    auto* model = new QStringListModel(view);
    view->setModel(model);
    view->setUniformItemSizes(true);
    FirstFrame watch(view->viewport(), [model] { return model->rowCount(); });
    window.show();

    QNetworkAccessManager nam;
    QUrl url = base;
    url.setPath(url.path() + QStringLiteral("/event/reservations"));
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, [reply, model] {
        const QJsonArray rows = QJsonDocument::fromJson(reply->readAll()).array();
        QStringList texts;
        texts.reserve(rows.size());
        for (const QJsonValue& row : rows) {
            const QJsonObject r = row.toObject();
            texts << QStringList{r.value("nomEvenement").toString(),
                                 r.value("client").toObject().value("nom").toString(),
                                 r.value("statut").toString(),
                                 r.value("dateDebut").toString().left(10),
                                 QString::number(r.value("nbInvites").toInt()) + QStringLiteral(" inv."),
                                 QString::number(r.value("montantTotal").toDouble(), 'f', 0) +
                                     QStringLiteral(" FCFA"),
                                 r.value("espace").toObject().value("nom").toString()}
                         .join(QStringLiteral(" · "));
        }
        model->setStringList(texts);
        reply->deleteLater();
    });
    return QApplication::exec();
}

// --- The measuring process ------------------------------------------------

QJsonObject reservation(int i) {
    static const char* statuts[] = {"OPTION", "CONFIRME", "TERMINE", "ANNULE"};
    static const char* types[] = {"mariage", "anniversaire", "corporate", "conference", "bapteme", "autre"};
    const QString day = QStringLiteral("2026-%1-%2T18:00:00.000Z")
                            .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                            .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    return {{"id", QStringLiteral("res-%1").arg(i)},
            {"reference", QStringLiteral("KRV-2026-%1").arg(i, 6, 10, QLatin1Char('0'))},
            {"statut", statuts[i % 4]},
            {"typeEvenement", types[i % 6]},
            {"nomEvenement", QStringLiteral("Mariage Koné & Traoré n° %1").arg(i)},
            {"dateDebut", day},
            {"dateFin", day},
            {"nbInvites", 50 + i % 400},
            {"montantTotal", 150000 + (i % 97) * 25000},
            {"acompteVerse", 50000},
            {"client", QJsonObject{{"nom", QStringLiteral("Aminata Koné %1").arg(i)},
                                   {"telephone", "+225 07 07 12 34 56"},
                                   {"email", "aminata.kone@example.ci"}}},
            {"espace", QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}, {"commune", "Cocody"}}},
            {"_count", QJsonObject{{"badges", i % 5}}}};
}

QByteArray answer(int rows) {
    QJsonArray items;
    for (int i = 0; i < rows; ++i)
        items.append(reservation(i));
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

// As many reservations as fill `bytes`.
QByteArray answerOfSize(qsizetype bytes, int* rows) {
    const qsizetype one = answer(1).size() - 1;
    *rows = static_cast<int>(bytes / one);
    return answer(*rows);
}

struct Sample {
    double ms = 0;
    double mb = 0;
};

template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs one list in a child process; false when it did not report its frame.
bool measure(const QString& kind, FakeBackend& backend, qint64& answeredAt, Sample& sample) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    answeredAt = 0;
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), kind, backend.baseUrl().toString()});
    loop.exec(); // the backend answers meanwhile
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    if (words.size() < 6 || words[0] != "frame" || answeredAt == 0) {
        std::fprintf(stderr, "%s did not report its frame\n", qPrintable(kind));
        return false;
    }
    sample.ms = (words[1].toLongLong() - answeredAt) / 1e6;
    sample.mb = words[3].toLong() / 1024.0;
    return true;
}

int runBench(int runs) {
    FakeBackend backend;
    QByteArray body;
    qint64 answeredAt = 0;
    backend.route("GET", "/event/reservations", [&](const FakeRequest&) {
        answeredAt = nowNs();
        return FakeResponse::raw(200, body, "application/json; charset=utf-8");
    });

    int tenMbRows = 0;
    const QByteArray fiveThousand = answer(5000);
    const QByteArray tenMb = answerOfSize(10 * 1000 * 1000, &tenMbRows);
    struct Case {
        QString name;
        const QByteArray* body;
        int rows;
    };
    const Case cases[] = {{QStringLiteral("5,000 reservations"), &fiveThousand, 5000},
                          {QStringLiteral("10 MB answer"), &tenMb, tenMbRows}};

    std::printf("reservations list against a bare QListView, median of %d runs (offscreen)\n", runs);
    std::printf("answer to first frame with rows, and peak memory up to it\n");
    for (const Case& c : cases) {
        body = *c.body;
        std::vector<double> appMs, appMb, bareMs, bareMb;
        Sample s;
        // One warm-up each, so both start from a warm file cache.
        if (!measure(QStringLiteral("app"), backend, answeredAt, s) ||
            !measure(QStringLiteral("bare"), backend, answeredAt, s))
            return 2;
        for (int i = 0; i < runs; ++i) {
            if (!measure(QStringLiteral("app"), backend, answeredAt, s))
                return 2;
            appMs.push_back(s.ms);
            appMb.push_back(s.mb);
            if (!measure(QStringLiteral("bare"), backend, answeredAt, s))
                return 2;
            bareMs.push_back(s.ms);
            bareMb.push_back(s.mb);
        }
        std::printf("  %s (%d rows, %.1f MB of JSON)\n", qPrintable(c.name), c.rows, c.body->size() / 1e6);
        std::printf("    %-28s %8.1f ms %8.1f MB\n", "reservations screen", median(appMs), median(appMb));
        std::printf("    %-28s %8.1f ms %8.1f MB\n", "bare QListView", median(bareMs), median(bareMb));
        std::printf("    ratio                        %8.2f    %8.2f\n", median(appMs) / median(bareMs),
                    median(appMb) / median(bareMb));
    }
    std::printf(
        "  target: at most 1.5 times the bare list for 5,000 reservations; 10 MB within 2 s and 300 MB\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        const QUrl base(QString::fromUtf8(argv[3]));
        return qstrcmp(argv[2], "app") == 0 ? runApp(base) : runBare(base);
    }
    QCoreApplication app(argc, argv);
    return runBench(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
}
