// The fake backend with demo data, for running the application on a machine
// without the real backend:
//
//   build/default/demo_backend [--port 8765]
//   TAVIK_API_BASE_URL=http://127.0.0.1:8765/api/v1 TAVIK_MARKETPLACE_HOST=http://127.0.0.1:8765 scripts/run
//
// Demo accounts:
//   demo@tavik.ci / demo1234    a Tavikplace account (marketplace token, then exchange)
//   caisse.demo   / demo1234    an application account (application sign-in)
// Data lives in memory and is lost when the program stops.
#include "demo_organization.h"
#include "demo_reservations.h"
#include "support/fake_backend.h"
#include "support/fake_organization.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QTextStream>

namespace {

void seed(FakeBackend& backend) {
    backend.addAccount({"demo@tavik.ci", "demo1234", true,
                        QJsonObject{{"id", "u-demo"}, {"email", "demo@tavik.ci"}, {"nom", "Aya Kouassi"}}});
    backend.addAccount({"caisse.demo", "demo1234", false,
                        QJsonObject{{"id", "u-caisse"}, {"nom", "Moussa Traoré"}, {"role", "caissier"}}});

    // Spaces and reservations come from seedReservations().
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Faux serveur Tavik Event avec des données de démonstration");
    parser.addHelpOption();
    const QCommandLineOption portOption("port", "Port d'écoute sur 127.0.0.1 (8765 par défaut).", "port",
                                        "8765");
    parser.addOption(portOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    QTextStream err(stderr);
    if (!ok || port > 65535) {
        err << "Port invalide : " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    FakeBackend backend(static_cast<quint16>(port));
    if (!backend.isListening()) {
        err << "Impossible d'écouter sur 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    backend.setRequireAuth(true);
    seed(backend);
    seedReservations(backend);
    FakeOrganization organization(backend);
    const QStringList codes = seedOrganization(organization);

    QTextStream out(stdout);
    out << "Serveur de démonstration : " << backend.baseUrl().toString() << Qt::endl
        << "  TAVIK_API_BASE_URL=" << backend.baseUrl().toString() << Qt::endl
        << "  TAVIK_MARKETPLACE_HOST=" << backend.origin().toString() << Qt::endl
        << "  TAVIK_IMAGE_HOST_API=" << backend.origin().toString() << Qt::endl
        << "Comptes : demo@tavik.ci / demo1234 (Tavikplace), caisse.demo / demo1234 (application)" << Qt::endl
        << "Codes d'invitation (serveur, caissier, sécurité) : " << codes.join(QStringLiteral(", "))
        << Qt::endl;
    return app.exec();
}
