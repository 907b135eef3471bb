#pragma once

// What the list benchmarks share: a child process shows a list of the
// backend's answer and reports the moment its first frame with rows is done
// and its peak memory; the measuring process serves the answer and takes the
// time between the two, and prints the figures of both sides.

#include "bench_child.h"
#include "core/api/api_config.h"
#include "platform/platform.h"
#include "platform/sqlite_preference_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "ui/list/list_view.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace first_frame {

// Peak resident memory of this process so far, in KiB. Read from the process's
// own memory map: unlike getrusage's, it does not start from the peak of the
// process it was forked from.
inline long peakMemoryKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// In the child: reports the moment a first paint is done, and the peak memory
// up to it, then ends the program.
class Watch : public QObject {
public:
    // The watched viewport's first paint with rows.
    Watch(QWidget* viewport, std::function<int()> rows)
        : m_rowsAt([rows = std::move(rows)](QObject*) { return rows(); }) {
        viewport->installEventFilter(this);
    }

    // The first paint, anywhere in the program, of a widget inside one that
    // `within` accepts (a page by its class, or a window); it counts as one row.
    explicit Watch(std::function<bool(QWidget*)> within)
        : m_rowsAt([within = std::move(within)](QObject* o) {
              if (o->isWidgetType())
                  for (auto* w = static_cast<QWidget*>(o); w; w = w->parentWidget())
                      if (within(w))
                          return 1;
              return 0;
          }) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_done)
            return false;
        const int rows = m_rowsAt(watched);
        if (rows > 0) {
            m_done = true;
            // Runs once the paint and the flush to the screen are done.
            QTimer::singleShot(0, [rows] {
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
    std::function<int(QObject*)> m_rowsAt;
    bool m_done = false;
};

// In the child: the application's `screen` pushed onto a navigator with the
// dark theme applied, on the preference store installed; watches `list`.
inline int showScreen(const std::function<QWidget*()>& makeScreen,
                      const std::function<ListView*(QWidget*)>& listOf) {
    AppTheme::apply(AppTheme::dark());
    Navigator nav;
    nav.resize(1000, 800);
    nav.show();
    QWidget* screen = makeScreen();
    ListView* list = listOf(screen);
    Watch watch(list->viewport(), [list] { return list->count(); });
    nav.push(screen);
    const int code = QApplication::exec();
    platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    return code;
}

// In the child: runs `show` signed out against the backend at `base` (which
// asks for no token), with the preference store on SQLite as on a device; the
// store goes before its folder.
inline int onDevice(const QUrl& base, const std::function<int()>& show) {
    testenv::installMemoryPlatform();
    QTemporaryDir dir;
    platform::setPreferences(std::make_unique<SqlitePreferenceStore>(dir.filePath("prefs.sqlite")));
    ApiConfig::setBaseUrl(base);
    const int code = show();
    platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    return code;
}

// In the child: the application's `screen` on the device, the dark theme
// applied; watches `list`.
inline int runScreen(const QUrl& base, const std::function<QWidget*()>& makeScreen,
                     const std::function<ListView*(QWidget*)>& listOf) {
    return onDevice(base, [&] { return showScreen(makeScreen, listOf); });
}

// The same for a `Screen` made of `arguments`, whose list() is the list.
template <typename Screen, typename... Arguments>
int runListScreen(const QUrl& base, Arguments... arguments) {
    return runScreen(
        base, [&] { return new Screen(arguments...); },
        [](QWidget* screen) { return static_cast<Screen*>(screen)->list(); });
}

// In the child, the yardstick: Qt's list view over a string list model, shown
// at once; `start` fills the model, now or later from the event loop.
inline int runBareList(const std::function<void(QStringListModel*)>& start) {
    QWidget window;
    window.resize(1000, 800);
    auto* view = new QListView(&window);
    view->resize(window.size());
    auto* model = new QStringListModel(view);
    view->setModel(model);
    view->setUniformItemSizes(true);
    Watch watch(view->viewport(), [model] { return model->rowCount(); });
    window.show();
    start(model);
    return QApplication::exec();
}

// In the child, the yardstick: the bare list holding `text` of each element of
// the answer to GET `path`.
inline int runBareList(const QUrl& base, const QString& path,
                       const std::function<QString(const QJsonObject&)>& text) {
    QNetworkAccessManager nam;
    return runBareList([&](QStringListModel* model) {
        QUrl url = base;
        url.setPath(url.path() + path);
        QNetworkReply* reply = nam.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, [reply, model, text] {
            const QJsonArray rows = QJsonDocument::fromJson(reply->readAll()).array();
            QStringList texts;
            texts.reserve(rows.size());
            for (const QJsonValue& row : rows)
                texts << text(row.toObject());
            model->setStringList(texts);
            reply->deleteLater();
        });
    });
}

// In the measuring process: the list's answer, `rows` elements made by
// `element`, as compact JSON.
inline QByteArray answer(int rows, const std::function<QJsonObject(int)>& element) {
    QJsonArray items;
    for (int i = 0; i < rows; ++i)
        items.append(element(i));
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

// In the measuring process: the fake backend answers GET `path` with `body`
// (read when asked, so it may change between cases) and stamps `answeredAt`
// when it hands the answer over.
inline void serveAnswer(FakeBackend& backend, const char* path, const QByteArray& body, qint64& answeredAt) {
    backend.route("GET", path, [&body, &answeredAt](const FakeRequest&) {
        answeredAt = nowNs();
        return FakeResponse::raw(200, body, "application/json; charset=utf-8");
    });
}

// The processor the next children start on; -1: any. A comparison runs each
// pair of its sides on one processor, the processors of a shared machine
// running at different speeds.
inline int& childProcessor() {
    static int cpu = -1;
    return cpu;
}

// Starts this program again with `arguments`, offscreen, its errors forwarded.
inline void startChild(QProcess& child, const QStringList& arguments) {
    if (childProcessor() >= 0)
        bench::runOn(child, childProcessor());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
}

// A child's "frame <ns> peak <KB> rows <n>": the frame's moment, or 0 when it did not report one.
inline qint64 readFrame(QProcess& child, double& peakMb) {
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() < 6 || words[0] != "frame")
        return 0;
    peakMb = words[3].toLong() / 1024.0;
    return words[1].toLongLong();
}

struct Sample {
    double ms = 0;
    double mb = 0;
};

// Runs this program again as "--child <kind> <backend URL>"; `answeredAt` is
// set by the backend's route when it hands over the answer. False when the
// child did not report its frame.
inline bool measure(const QString& kind, FakeBackend& backend, qint64& answeredAt, Sample& sample) {
    QProcess child;
    answeredAt = 0;
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    startChild(child, {QStringLiteral("--child"), kind, backend.baseUrl().toString()});
    loop.exec(); // the backend answers meanwhile
    const qint64 frame = readFrame(child, sample.mb);
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    if (frame == 0 || answeredAt == 0) {
        std::fprintf(stderr, "%s did not report its frame\n", qPrintable(kind));
        return false;
    }
    sample.ms = (frame - answeredAt) / 1e6;
    return true;
}

// Measures "app" against "bare" with `measureOne` over `runs` pairs after one
// warm-up each; prints the medians under `name`. False when a child failed.
inline bool compareWith(const QString& name, const char* appName,
                        const std::function<bool(const QString& kind, Sample&)>& measureOne, int runs,
                        const char* bareName = "bare QListView") {
    using bench::median;
    std::vector<double> appMs, appMb, bareMs, bareMb;
    Sample s;
    // One warm-up each, so both start from a warm file cache.
    if (!measureOne(QStringLiteral("app"), s) || !measureOne(QStringLiteral("bare"), s))
        return false;
    const std::vector<int> cpus = bench::processors();
    const auto anyProcessor = qScopeGuard([] { childProcessor() = -1; });
    for (int i = 0; i < runs; ++i) {
        childProcessor() = cpus[std::size_t(i) % cpus.size()];
        if (!measureOne(QStringLiteral("app"), s))
            return false;
        appMs.push_back(s.ms);
        appMb.push_back(s.mb);
        if (!measureOne(QStringLiteral("bare"), s))
            return false;
        bareMs.push_back(s.ms);
        bareMb.push_back(s.mb);
    }
    std::printf("  %s\n", qPrintable(name));
    std::printf("    %-28s %8.1f ms %8.1f MB\n", appName, median(appMs), median(appMb));
    std::printf("    %-28s %8.1f ms %8.1f MB\n", bareName, median(bareMs), median(bareMb));
    std::printf("    ratio                        %8.2f    %8.2f\n", median(appMs) / median(bareMs),
                median(appMb) / median(bareMb));
    return true;
}

// The same, each child measured from the backend's answer.
inline bool compare(const QString& name, const char* appName, FakeBackend& backend, qint64& answeredAt,
                    int runs, const char* bareName = "bare QListView") {
    return compareWith(
        name, appName, [&](const QString& kind, Sample& s) { return measure(kind, backend, answeredAt, s); },
        runs, bareName);
}

// In the measuring process: the fake backend serving the list's answer, as
// serveAnswer does; `body` may change between cases.
struct ServedList {
    explicit ServedList(const char* path, QByteArray json = {}) : body(std::move(json)) {
        serveAnswer(backend, path, body, answeredAt);
    }
    ServedList(const ServedList&) = delete;
    ServedList& operator=(const ServedList&) = delete;

    // "app" against "bare", each child measured from the answer.
    bool compare(const QString& name, const char* appName, int runs) {
        return first_frame::compare(name, appName, backend, answeredAt, runs);
    }

    FakeBackend backend;
    QByteArray body;
    qint64 answeredAt = 0;
};

// The first lines of a list benchmark's figures.
inline void printHeading(const char* lists, int runs) {
    std::printf("%s against a bare QListView, median of %d runs (offscreen)\n", lists, runs);
    std::printf("answer to first frame with rows, and peak memory up to it\n");
}

// The exit code once the comparisons are done: the target printed under
// their figures, or 2 when a child failed.
inline int finish(bool measured, const char* target) {
    if (!measured)
        return 2;
    std::printf("  target: %s\n", target);
    return 0;
}

// The program: as "--child app|bare <backend URL>" one list, else the
// benchmark over `runs` (the first argument, 5 by default).
inline int main(int argc, char** argv, int (*app)(const QUrl&), int (*bare)(const QUrl&),
                int (*bench)(int runs)) {
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QApplication application(argc, argv);
        const QUrl base(QString::fromUtf8(argv[3]));
        return qstrcmp(argv[2], "app") == 0 ? app(base) : bare(base);
    }
    QCoreApplication application(argc, argv);
    return bench(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
}

} // namespace first_frame
