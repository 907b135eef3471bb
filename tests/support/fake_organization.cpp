/*
 * Answers registration, feature switch, sector and team requests of the fake backend from memory.
 * The constructor registers handlers that capture this object and work on its public fields, so a
 * value a test sets there shows in the next answer. Team members live in the backend's collection
 * instead: an invitation adds one as PENDING, and joining with its code turns that member ACTIVE
 * and issues tokens. The invitation has to come first, and a code stops matching once its member
 * has joined.
 */
#include "support/fake_organization.h"

#include "support/fake_backend.h"

#include <QJsonArray>

namespace {

const QString kEquipe = QStringLiteral("/event/equipe");
// Matched exactly and with case, so "Maquis" is refused while "maquis" passes.
const QStringList kSectorKeys{QStringLiteral("maquis"), QStringLiteral("restaurant"),
                              QStringLiteral("evenementiel"), QStringLiteral("traiteur"),
                              QStringLiteral("general")};

// A missing key, a value that is not a string and a string of blanks all come back empty, so one
// isEmpty() check in a handler covers the three.
QString text(const QJsonObject& body, const char* key) {
    return body.value(QLatin1String(key)).toString().trimmed();
}

} // namespace

FakeOrganization::FakeOrganization(FakeBackend& backend) : m_backend(backend) {
    // A team already in the collection when this object is built is kept.
    if (backend.collection(kEquipe).isEmpty())
        backend.setCollection(kEquipe, {});

    backend.route("POST", QStringLiteral("/auth/register"), [this](const FakeRequest& request) {
        const QJsonObject body = request.jsonObject();
        const QString email = text(body, "email").toLower();
        const QString password = body.value(QLatin1String("password")).toString();
        // The password is measured untrimmed, so its spaces count towards the six characters. A
        // missing last name is accepted and stored empty.
        if (email.isEmpty() || password.size() < 6 || text(body, "firstName").isEmpty())
            return FakeResponse::error(400, QStringLiteral("Données d'inscription incomplètes"));
        if (emails.contains(email))
            return FakeResponse::error(409, QStringLiteral("Un compte existe déjà avec cet email"));
        emails.insert(email);
        m_backend.addAccount({email, password, false,
                              QJsonObject{{"email", email},
                                          {"firstName", text(body, "firstName")},
                                          {"lastName", text(body, "lastName")}}});
        const FakeBackend::Tokens tokens = m_backend.issueTokens();
        return FakeResponse::json(QJsonObject{{"accessToken", tokens.access},
                                              {"refreshToken", tokens.refresh},
                                              {"user", QJsonObject{{"email", email}}}},
                                  201);
    });

    backend.route("GET", QStringLiteral("/organization/features"),
                  [this](const FakeRequest&) { return FakeResponse::json(features); });
    backend.route("PUT", QStringLiteral("/organization/features"), [this](const FakeRequest& request) {
        const QJsonObject body = request.jsonObject();
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (!it.value().isBool())
                return FakeResponse::error(400, QStringLiteral("Valeur invalide pour %1").arg(it.key()));
            features.insert(it.key(), it.value());
        }
        return FakeResponse::json(features);
    });

    backend.route("GET", QStringLiteral("/organization/sectors"), [this](const FakeRequest&) {
        return FakeResponse::json(QJsonObject{{"sectors", QJsonArray::fromStringList(sectors)}});
    });
    backend.route("PUT", QStringLiteral("/organization/sectors"), [this](const FakeRequest& request) {
        const QJsonValue list = request.jsonObject().value(QLatin1String("sectors"));
        // Gathered apart from the field, so a refused request leaves the previous sectors in
        // place.
        QStringList keys;
        for (const QJsonValue& v : list.toArray()) {
            if (!kSectorKeys.contains(v.toString()))
                return FakeResponse::error(400, QStringLiteral("Secteur inconnu"));
            keys.append(v.toString());
        }
        // toArray() gives an empty array for anything that is not one, so the loop above is
        // skipped and a missing or malformed list is caught here.
        if (!list.isArray() || keys.isEmpty())
            return FakeResponse::error(400, QStringLiteral("Choisissez au moins un secteur"));
        sectors = keys;
        return FakeResponse::json(QJsonObject{{"sectors", QJsonArray::fromStringList(sectors)}});
    });

    backend.route("POST", QStringLiteral("/event/equipe/invitations"), [this](const FakeRequest& request) {
        const QJsonObject body = request.jsonObject();
        if (text(body, "nom").isEmpty() || text(body, "role").isEmpty())
            return FakeResponse::error(400, QStringLiteral("Nom et rôle requis"));
        const QString code = invite(body.value(QLatin1String("nom")).toString(), text(body, "role"));
        QJsonObject member;
        // invite() returns only the code, so the stored member is found again through it.
        for (const QJsonValue& v : m_backend.collection(kEquipe))
            if (v.toObject().value(QLatin1String("code")).toString() == code)
                member = v.toObject();
        for (const char* key : {"telephone", "espaceId"})
            if (body.contains(QLatin1String(key))) {
                member.insert(QLatin1String(key), body.value(QLatin1String(key)));
            }
        return FakeResponse::json(member, 201);
    });

    backend.allowAnonymous("POST", QStringLiteral("/event/equipe/rejoindre"));
    backend.route("POST", QStringLiteral("/event/equipe/rejoindre"), [this](const FakeRequest& request) {
        const QJsonObject body = request.jsonObject();
        // Generated codes are all upper case, so " tav-rzha " typed by hand still finds TAV-RZHA.
        const QString code = text(body, "code").toUpper();
        QJsonArray members = m_backend.collection(kEquipe);
        for (qsizetype i = 0; i < members.size(); ++i) {
            QJsonObject member = members[i].toObject();
            // Requiring PENDING as well as the code makes a second use fall through to the 404.
            if (member.value(QLatin1String("code")).toString() != code ||
                member.value(QLatin1String("statut")).toString() != QLatin1String("PENDING"))
                continue;
            member.insert(QStringLiteral("statut"), QStringLiteral("ACTIVE"));
            if (body.contains(QLatin1String("telephone")))
                member.insert(QStringLiteral("telephone"), body.value(QLatin1String("telephone")));
            // The member and the array are both copies, so the change reaches the backend only
            // when the member is put back in the array and the array in the collection.
            members[i] = member;
            m_backend.setCollection(kEquipe, members);
            // The member's session names the member's account, as a sign-in of it would.
            const FakeBackend::Tokens tokens =
                m_backend.issueTokens(member.value(QLatin1String("id")).toString());
            return FakeResponse::json(QJsonObject{{"accessToken", tokens.access},
                                                  {"refreshToken", tokens.refresh},
                                                  {"role", member.value(QLatin1String("role"))}});
        }
        return FakeResponse::error(404, QStringLiteral("Code d'invitation introuvable"));
    });
}

// Writes the counter times 7919 in base 32, lowest digit first, over an alphabet without I, O, 0
// and 1. The first call has 7919: remainders 15, 23, 7 and 0 pick R, Z, H and A, giving TAV-RZHA.
// The sequence is the same for each new object, so tests get repeatable codes.
QString FakeOrganization::nextCode() {
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    int n = ++m_codes * 7919;
    QString code = QStringLiteral("TAV-");
    for (int i = 0; i < 4; ++i, n /= alphabet.size())
        code.append(alphabet.at(n % alphabet.size()));
    return code;
}

// Serves both tests and the invitations route. The PENDING status stored here is what the join
// route looks for, so changing it would make new codes unusable.
QString FakeOrganization::invite(const QString& nom, const QString& role) {
    const QString code = nextCode();
    m_backend.add(
        kEquipe,
        QJsonObject{{"nom", nom}, {"code", code}, {"statut", "PENDING"}, {"role", role}, {"actif", true}});
    return code;
}
