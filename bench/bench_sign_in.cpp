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

int appChild(const QUrl& base) {
    return first_frame::onDevice(base, [&base] {
        QUrl origin = base;
        origin.setPath(QString());
        ApiConfig::setMarketplaceHost(origin);
        ApiConfig::setImageHostApi(origin);

        QWidget* root = app_root::start();
        root->resize(1280, 720);
        first_frame::Watch watch(
            [](QWidget* w) { return qstrcmp(w->metaObject()->className(), "MainScreen") == 0; });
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
        return code;
    });
}

// The yardstick: a window, then the same post and a new window on its answer.
int bareChild(const QUrl& base) {
    QNetworkAccessManager nam;
    QWidget login;
    login.resize(1280, 720);
    login.show();
    std::unique_ptr<QWidget> main;
    first_frame::Watch watch([&main](QWidget* w) { return main && w == main.get(); });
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
    return first_frame::finish(
        first_frame::compare(
            QStringLiteral("the sign-in answer to the first frame of the next screen (%1 runs)").arg(runs),
            "main screen", backend, answeredAt, runs, "bare window"),
        "the main screen's first frame within 50 ms of the answer");
}

} // namespace

int main(int argc, char** argv) {
    return first_frame::main(argc, argv, appChild, bareChild, runBench);
}
