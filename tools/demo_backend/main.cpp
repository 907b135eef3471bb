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

QJsonObject tarif(const QString& libelle, const QString& type, int prixBase, int heures) {
    return {{"libelle", libelle}, {"type", type}, {"prixBase", prixBase}, {"dureesIncluses", heures}};
}

QJsonObject reservation(const QString& id, const QString& reference, const QString& evenement,
                        const QString& client, const QString& telephone, const QJsonObject& espace,
                        const QString& debut, const QString& statut, int montant, int paye) {
    return {{"id", id},
            {"reference", reference},
            {"nomEvenement", evenement},
            {"client", QJsonObject{{"nom", client}, {"telephone", telephone}}},
            {"espaceId", espace.value("id")},
            {"espace", QJsonObject{{"id", espace.value("id")}, {"nom", espace.value("nom")}}},
            {"dateDebut", debut},
            {"statut", statut},
            {"montantTotal", montant},
            {"montantPaye", paye}};
}

void seed(FakeBackend& backend) {
    backend.addAccount({"demo@tavik.ci", "demo1234", true,
                        QJsonObject{{"id", "u-demo"}, {"email", "demo@tavik.ci"}, {"nom", "Aya Kouassi"}}});
    backend.addAccount({"caisse.demo", "demo1234", false,
                        QJsonObject{{"id", "u-caisse"}, {"nom", "Moussa Traoré"}, {"role", "caissier"}}});

    const QJsonObject akwaba{
        {"id", "esp-1"},
        {"nom", "Salle Akwaba"},
        {"canal", "app"},
        {"type", "salle_mariage"},
        {"commune", "Cocody"},
        {"quartier", "Riviera 2"},
        {"adresse", "Rue des Jardins, près du carrefour"},
        {"capaciteMax", 300},
        {"cautionMontant", 100000},
        {"acomptePourcentage", 50},
        {"tarifs", QJsonArray{tarif("Soirée", "soiree", 450000, 8), tarif("Journée", "journee", 650000, 12)}},
        {"_count", QJsonObject{{"reservations", 2}}}};
    const QJsonObject rooftop{{"id", "esp-2"},
                              {"nom", "Rooftop Lagune"},
                              {"canal", "tavik"},
                              {"visibleSurTavik", true},
                              {"type", "rooftop"},
                              {"commune", "Plateau"},
                              {"adresse", "Immeuble Alpha 2000, 12e étage"},
                              {"capaciteMax", 120},
                              {"cautionMontant", 50000},
                              {"acomptePourcentage", 30},
                              {"tarifs", QJsonArray{tarif("Soirée", "soiree", 300000, 6)}},
                              {"_count", QJsonObject{{"reservations", 1}}}};
    backend.setCollection("/event/espaces", QJsonArray{akwaba, rooftop});

    backend.setCollection(
        "/event/reservations",
        QJsonArray{
            reservation("res-1", "RES-2025-001", "Mariage Koné & Bamba", "Aminata Koné",
                        "+225 07 07 12 34 56", akwaba, "2025-06-14T18:00:00Z", "CONFIRMEE", 650000, 325000),
            reservation("res-2", "RES-2025-002", "Anniversaire Yao", "Koffi Yao", "+225 05 44 55 66 77",
                        rooftop, "2025-06-21T20:00:00Z", "OPTION", 300000, 0),
            reservation("res-3", "RES-2025-003", "Séminaire Orange CI", "Fatou Diallo", "+225 01 02 03 04 05",
                        akwaba, "2025-07-03T08:30:00Z", "EN_ATTENTE", 450000, 90000)});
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
