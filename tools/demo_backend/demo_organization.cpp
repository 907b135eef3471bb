// The demo organisation: its sectors and the invitation codes a newcomer can
// join with.
#include "demo_organization.h"

#include "support/fake_organization.h"

QStringList seedOrganization(FakeOrganization& organization) {
    organization.sectors = {QStringLiteral("evenementiel"), QStringLiteral("restaurant")};
    organization.emails.insert(QStringLiteral("demo@tavik.ci"));
    return {organization.invite(QStringLiteral("Adjoua Serveuse"), QStringLiteral("serveur")),
            organization.invite(QStringLiteral("Ibrahim Caissier"), QStringLiteral("caissier")),
            organization.invite(QStringLiteral("Paul Sécurité"), QStringLiteral("securite"))};
}
