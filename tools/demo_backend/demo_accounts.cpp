/*
 * Seeds who can sign in to the demo and who appears in its team. Accounts go to the backend, while
 * the platform administrator mark and the branding answer live in FakeAccounts; the ids written
 * here tie them together. The team rows are separate records under /event/equipe, with keys of
 * their own.
 */
#include "demo_accounts.h"

#include "support/fake_account.h"
#include "support/fake_backend.h"

void seedAccounts(FakeBackend& backend, FakeAccounts& accounts) {
    backend.addAccount({"demo@tavik.ci", "demo1234", true,
                        QJsonObject{{"id", "u-demo"},
                                    {"email", "demo@tavik.ci"},
                                    {"firstName", "Aya"},
                                    {"lastName", "Kouassi"},
                                    {"phone", "07 07 12 34 56"}}});
    backend.addAccount(
        {"admin@tavik.ci", "demo1234", true,
         QJsonObject{
             {"id", "u-admin"}, {"email", "admin@tavik.ci"}, {"firstName", "Serge"}, {"lastName", "Yao"}}});
    // The first field is not the address in the profile, unlike in the two accounts above, and the
    // third is false where theirs is true.
    backend.addAccount({"caisse.demo", "demo1234", false,
                        QJsonObject{{"id", "u-caisse"},
                                    {"email", "caisse@tavik.ci"},
                                    {"firstName", "Moussa"},
                                    {"lastName", "Traoré"},
                                    {"role", "caissier"}}});
    // Must equal the id in the administrator's account above; that string is the only tie between
    // the two.
    accounts.platformAdmins.insert(QStringLiteral("u-admin"));
    // Repeats the first and last name of u-demo as one string, so change the two together.
    accounts.meAnswer.insert("nom", "Aya Kouassi"); // the landlord printed on contracts

    // Shares the id u-caisse with the cashier's account; the two rows after it are added without
    // an id.
    backend.add("/event/equipe", QJsonObject{{"id", "u-caisse"},
                                             {"nom", "Moussa Traoré"},
                                             {"code", "TAV-MT7K"},
                                             {"statut", "ACTIVE"},
                                             {"role", "caissier"},
                                             {"telephone", "07 01 02 03 04"},
                                             {"actif", true}});
    backend.add("/event/equipe", QJsonObject{{"nom", "Fatou Diallo"},
                                             {"code", "TAV-FD3Q"},
                                             {"statut", "ACTIVE"},
                                             {"role", "gerant"},
                                             {"actif", true}});
    // actif is false while statut stays ACTIVE, so one cannot be deduced from the other.
    backend.add("/event/equipe", QJsonObject{{"nom", "Koffi Mensah"},
                                             {"code", "TAV-KM9P"},
                                             {"statut", "ACTIVE"},
                                             {"role", "serveur"},
                                             {"actif", false}});
}
