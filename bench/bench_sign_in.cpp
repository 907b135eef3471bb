// "Se connecter" to the main screen: the application started as the program
// starts it (its root, the splash screen, then the sign-in screen), signed
// out, on a SQLite store; the user's identifier and password typed and the
// button pressed. Timed from the moment the fake backend hands over the
// sign-in answer to the end of the first frame that paints the main screen,
// against a bare Qt window shown on the same answer (one QNetworkAccessManager
// post, then a new window of the same size). Each run is a child process.
//
//   build/default/bench_sign_in [runs]
#include "app_root.h"
#include "core/api/api_config.h"
#include "first_frame.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kLogin = QStringLiteral("caisse.bench");
const QString kPassword = QStringLiteral("bench1234");

// In a child: reports the end of the first frame that paints a widget inside
// `within` (the class name of a page, or a window), then ends the program.
class FrameOf : public QObject {
public:
    explicit FrameOf(std::function<bool(QWidget*)> within) : m_within(std::move(within)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_done || !watched->isWidgetType())
            return false;
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget())
            if (m_within(w)) {
                m_done = true;
                // Runs once the paint and the flush to the screen are done.
                QTimer::singleShot(0, [] {
                    std::printf("frame %lld peak %ld rows 1\n", static_cast<long long>(first_frame::nowNs()),
                                first_frame::peakMemoryKb());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
                break;
            }
        return false;
    }

private:
    std::function<bool(QWidget*)> m_within;
    bool m_done = false;
};

int appChild(const QUrl& base) {
    testenv::installMemoryPlatform();
    QTemporaryDir dir;
    platform::setPreferences(
        std::make_unique<SqlitePreferenceStore>(dir.filePath(QStringLiteral("prefs.sqlite"))));
    QUrl origin = base;
    origin.setPath(QString());
    ApiConfig::setBaseUrl(base);
    ApiConfig::setMarketplaceHost(origin);
    ApiConfig::setImageHostApi(origin);

    QWidget* root = app_root::start();
    root->resize(1280, 720);
    FrameOf watch([](QWidget* w) { return qstrcmp(w->metaObject()->className(), "MainScreen") == 0; });
    qApp->installEventFilter(&watch);
    root->show();
    // Once the splash screen has handed over to the sign-in screen: type and press.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* identifier = root->findChild<QLineEdit*>(QStringLiteral("identifiant"));
        auto* password = root->findChild<QLineEdit*>(QStringLiteral("motDePasse"));
        auto* button = root->findChild<QPushButton*>(QStringLiteral("seConnecter"));
        if (!identifier || !password || !button || !button->isVisible())
            return;
        poll.stop();
        identifier->setText(kLogin);
        password->setText(kPassword);
        button->click();
    });
    poll.start(20);
    const int code = QApplication::exec();
    delete root;
    platform::setPreferences(std::make_unique<MemoryPreferenceStore>());
    return code;
}

// The yardstick: a window, then the same post and a new window on its answer.
int bareChild(const QUrl& base) {
    QNetworkAccessManager nam;
    QWidget login;
    login.resize(1280, 720);
    login.show();
    std::unique_ptr<QWidget> main;
    FrameOf watch([&main](QWidget* w) { return main && w == main.get(); });
    qApp->installEventFilter(&watch);
    QTimer::singleShot(300, [&] {
        QUrl url = base;
        url.setPath(url.path() + QStringLiteral("/auth/app-login"));
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QJsonObject body{{QStringLiteral("login"), kLogin}, {QStringLiteral("password"), kPassword}};
        QNetworkReply* reply = nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QObject::connect(reply, &QNetworkReply::finished, [&main, reply] {
            const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
            reply->deleteLater();
            main = std::make_unique<QWidget>();
            main->setWindowTitle(
                answer.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString());
            main->resize(1280, 720);
            main->show();
        });
    });
    return QApplication::exec();
}

int runBench(int runs) {
    FakeBackend backend;
    backend.addAccount({kLogin,
                        kPassword,
                        false,
                        {{QStringLiteral("id"), QStringLiteral("u-bench")},
                         {QStringLiteral("email"), QStringLiteral("caisse@tavik.ci")},
                         {QStringLiteral("firstName"), QStringLiteral("Moussa")},
                         {QStringLiteral("lastName"), QStringLiteral("Traoré")}}});
    qint64 answeredAt = 0;
    QObject::connect(&backend, &FakeBackend::requestReceived, [&answeredAt](const FakeRequest& request) {
        if (request.path.endsWith(QStringLiteral("/auth/app-login")))
            answeredAt = first_frame::nowNs();
    });
    if (!first_frame::compare(
            QStringLiteral("the sign-in answer to the first frame of the next screen (%1 runs)").arg(runs),
            "main screen", backend, answeredAt, runs, "bare window"))
        return 2;
    std::printf("  target: the main screen's first frame within 50 ms of the answer\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return first_frame::main(argc, argv, appChild, bareChild, runBench);
}
