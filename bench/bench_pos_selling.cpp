// The till's selling screen against a bare Qt grid, for a till of 2,000 products
// read from the device copy (the backend does not answer):
//   open    from the screen's creation to its first frame showing the products;
//   search  from one keystroke in the search field to the repainted grid.
// The yardstick is a QListView in icon mode over a QStringListModel of the same
// names, read from the same stored text, filtered through a QSortFilterProxyModel
// by a QLineEdit. Each side runs in a process of its own (this program again,
// with --child), once per run, the two one after the other on the same
// processor, each run on the next one: the processors of a shared machine run
// at different speeds, by a third at times. The times shown are the medians;
// the ratio is the median of the runs' own ratios. A frame's moment is
// when the event that painted it returns (paint and flush done), before any
// work the side queued for after its frame.
// Each side is measured twice: in a cold process, and warm, as a till is opened
// from the till home: the fonts it draws with already read and drawn once (the
// application registers its bundled fonts after its first frame and its earlier
// pages draw text and icons), its backend client used (since the sign-in), and,
// for the selling screen, the off-screen sample that the till home draws once
// it is shown (pos_selling::warmUp, a part a turn of the event loop, waited for).
// Usage: bench_pos_selling [runs, default 7]
#include "bench_child.h"
#include "core/api/api_client.h"
#include "core/api/api_config.h"
#include "features/pos/selling/pos_screen.h"
#include "features/pos/selling/produit_grid.h"
#include "features/pos/selling/selling_warm_up.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "support/test_env.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kProduits = 2000;
const QString kCaisse = QStringLiteral("bench");

QString storedProduits() {
    static const char* categories[] = {"ticket", "boisson", "nourriture", "service", "autre"};
    QJsonArray items;
    for (int i = 0; i < kProduits; ++i) {
        QJsonObject p{{"id", QStringLiteral("p%1").arg(i)},
                      {"nom", QStringLiteral("Produit %1 %2").arg(i).arg(categories[i % 5])},
                      {"categorie", categories[i % 5]},
                      {"prix", 500 + (i % 40) * 250}};
        if (i % 3)
            p.insert("stock", i % 60);
        items.append(p);
    }
    return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

// Runs what a watched paint left to run once the event that painted it returns:
// by then the paint pass and its flush to the screen are done, and nothing the
// program queued after its frame has run yet.
class FrameApplication : public QApplication {
public:
    using QApplication::QApplication;
    static void whenFrameDone(std::function<void()> done) { s_done = std::move(done); }

    bool notify(QObject* receiver, QEvent* event) override {
        // Events of other threads (the network's) neither paint nor count.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        bool result = false;
        {
            // Counted down also when an exception leaves a handler.
            struct Depth {
                Depth() { ++s_depth; }
                ~Depth() { --s_depth; }
            } depth;
            result = QApplication::notify(receiver, event);
        }
        if (s_depth == 0 && s_done)
            std::exchange(s_done, {})();
        return result;
    }

private:
    static inline int s_depth = 0;
    static inline std::function<void()> s_done;
};

// Calls `done` once, when the frame of the first paint of `viewport` for which `ready` holds is done.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* viewport, std::function<bool()> ready, std::function<void()> done)
        : m_ready(std::move(ready)), m_done(std::move(done)) {
        viewport->installEventFilter(this);
    }
    void arm(std::function<bool()> ready, std::function<void()> done) {
        m_ready = std::move(ready);
        m_done = std::move(done);
        m_fired = false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_fired && m_ready()) {
            m_fired = true;
            FrameApplication::whenFrameDone(m_done);
        }
        return false;
    }

private:
    std::function<bool()> m_ready;
    std::function<void()> m_done;
    bool m_fired = false;
};

// Opens the side, then types one key; prints "<open ms> <search ms>".
struct Side {
    QElapsedTimer timer;
    double openMs = 0;
    QWidget* viewport = nullptr;
    QLineEdit* search = nullptr;
    std::function<int()> rows;
    std::unique_ptr<PaintWatch> watch;

    void opened() {
        openMs = timer.nsecsElapsed() / 1e6;
        const int before = rows();
        watch->arm([this, before] { return rows() != before; },
                   [this] {
                       std::printf("%.3f %.3f\n", openMs, timer.nsecsElapsed() / 1e6);
                       std::fflush(stdout);
                       QCoreApplication::exit(0);
                   });
        // One keystroke: "7" keeps about a fifth of the names.
        QTimer::singleShot(50, search, [this] {
            timer.restart();
            QTest::keyClick(search, Qt::Key_7);
        });
    }
};

// Reads the fonts and draws one line in each, off screen.
void warmFonts(const QList<QFont>& fonts) {
    QPixmap pixmap(200, 40);
    QPainter painter(&pixmap);
    for (const QFont& font : fonts) {
        painter.setFont(font);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Produit 7 \u2014 500 F \U0001F3AB"));
    }
}

int runApp(SqlitePreferenceStore*, bool warm) {
    // No backend: the products come from the device copy.
    ApiConfig::setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9/api/v1")));
    AppTheme::apply(AppTheme::dark());
    if (warm) {
        AppFonts::load();
        warmFonts({AppFonts::textFont(13), AppFonts::textFont(34), materialIconFont(18)});
    }
    Navigator nav;
    nav.resize(1200, 800);
    nav.show();
    (void)QTest::qWaitForWindowExposed(&nav);
    if (warm) {
        // The application has used its backend client since the sign-in.
        bool answered = false;
        auto firstRequest = [&answered]() -> QCoro::Task<> {
            try {
                co_await apiClient().get(QStringLiteral("/caisses"));
            } catch (const std::exception&) {
            }
            answered = true;
        };
        firstRequest();
        if (!QTest::qWaitFor([&answered] { return answered; }, 10000))
            return 3;
        pos_selling::warmUp(&nav);
        // The sample is drawn a part a turn of the event loop; waited for without
        // sleeping, as the opening followed it at once when it was drawn in one turn.
        const QDeadlineTimer deadline(10000);
        while (!pos_selling::warmedUp()) {
            if (deadline.hasExpired())
                return 3;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    Side side;
    side.timer.start();
    auto* screen = new PosScreen({kCaisse, QStringLiteral("Bar"), QStringLiteral("2025-01-01T08:00:00.000")});
    side.viewport = screen->grid()->viewport();
    side.search = screen->findChild<QLineEdit*>(QStringLiteral("recherche"));
    side.rows = [screen] { return screen->grid()->count(); };
    side.watch = std::make_unique<PaintWatch>(
        side.viewport, [&side] { return side.rows() > 0; }, [&side] { side.opened(); });
    nav.push(screen);
    return QApplication::exec();
}

int runBare(SqlitePreferenceStore* store, bool warm) {
    if (warm)
        warmFonts({QApplication::font()});
    QWidget window;
    window.resize(1200, 800);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    Side side;
    side.timer.start();
    auto* column = new QVBoxLayout(&window);
    auto* search = new QLineEdit(&window);
    column->addWidget(search);
    auto* view = new QListView(&window);
    view->setViewMode(QListView::IconMode);
    view->setResizeMode(QListView::Adjust);
    view->setUniformItemSizes(true);
    view->setGridSize(QSize(150, 200));
    column->addWidget(view, 1);
    auto* model = new QStringListModel(view);
    auto* proxy = new QSortFilterProxyModel(view);
    proxy->setSourceModel(model);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    view->setModel(proxy);
    QObject::connect(search, &QLineEdit::textChanged, proxy, &QSortFilterProxyModel::setFilterFixedString);
    side.viewport = view->viewport();
    side.search = search;
    side.rows = [proxy] { return proxy->rowCount(); };
    side.watch = std::make_unique<PaintWatch>(
        side.viewport, [&side] { return side.rows() > 0; }, [&side] { side.opened(); });
    QTimer::singleShot(0, &window, [store, model] {
        QStringList names;
        const QJsonArray items =
            QJsonDocument::fromJson(store->getString(QStringLiteral("pos_produits_bench"))->toUtf8()).array();
        names.reserve(items.size());
        for (const QJsonValue& v : items)
            names << v.toObject().value(QStringLiteral("nom")).toString();
        model->setStringList(names);
    });
    return QApplication::exec();
}

int child(const QString& kind, const QString& dir) {
    testenv::installMemoryPlatform();
    auto owned = std::make_unique<SqlitePreferenceStore>(dir + QStringLiteral("/prefs.sqlite"));
    SqlitePreferenceStore* store = owned.get();
    platform::setPreferences(std::move(owned));
    const bool warm = kind.endsWith(QStringLiteral("-warm"));
    const int code = kind.startsWith(QStringLiteral("app")) ? runApp(store, warm) : runBare(store, warm);
    platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    return code;
}

std::pair<double, double> runChild(const QString& kind, const QString& dir, int cpu) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bench::runOn(process, cpu);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind, dir});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        std::fprintf(stderr, "the %s run failed\n", qPrintable(kind));
        std::exit(2);
    }
    const QStringList parts =
        QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    return {parts.value(0).toDouble(), parts.value(1).toDouble()};
}

} // namespace

int main(int argc, char* argv[]) {
    FrameApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QStringLiteral("--child"))
        return child(args[2], args[3]);
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 7;

    // The device copy, written once through the store the application uses.
    QTemporaryDir dir;
    {
        SqlitePreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
        store.setString(QStringLiteral("pos_produits_bench"), storedProduits());
        store.setBool(QStringLiteral("pos_migrated_bench"), true);
    }
    const std::vector<int> cpus = bench::processors();
    std::printf("%d products, median of %d runs\n", kProduits, runs);
    for (const QString& suffix : {QString(), QStringLiteral("-warm")}) {
        std::vector<double> appOpen, appKey, bareOpen, bareKey, openRatio, keyRatio;
        for (int i = 0; i < runs; ++i) {
            const int cpu = cpus[std::size_t(i) % cpus.size()];
            const auto [ao, ak] = runChild(QStringLiteral("app") + suffix, dir.path(), cpu);
            const auto [bo, bk] = runChild(QStringLiteral("bare") + suffix, dir.path(), cpu);
            appOpen.push_back(ao);
            appKey.push_back(ak);
            bareOpen.push_back(bo);
            bareKey.push_back(bk);
            openRatio.push_back(ao / bo);
            keyRatio.push_back(ak / bk);
        }
        std::printf("%s\n", suffix.isEmpty() ? "cold process" : "warm, as opened from the till home");
        std::printf(
            "open to first frame   selling screen %8.2f ms   bare grid %8.2f ms   %.2fx (target 1.5x)\n",
            bench::median(appOpen), bench::median(bareOpen), bench::median(openRatio));
        std::printf(
            "keystroke to repaint  selling screen %8.2f ms   bare grid %8.2f ms   %.2fx (target 1.5x)\n",
            bench::median(appKey), bench::median(bareKey), bench::median(keyRatio));
    }
    return 0;
}
