#include "core/models/equipe_api.h"

#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/json/json_reader.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QCryptographicHash>

namespace {
// As long as the client keeps the key of a write whose answer was lost.
constexpr qint64 kInvitationKeyAge = 3600;
} // namespace

QCoro::Task<QList<EquipeMembre>> EquipeApi::lister() {
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/event/equipe"));
    if (!answer.isArray())
        throw FormatError("liste de l'équipe illisible");
    co_return json::readList<EquipeMembre>(answer.toArray(), "membre de l'équipe");
}

QCoro::Task<QJsonValue> EquipeApi::supprimer(QString id) {
    const QString path = QStringLiteral("/event/equipe/") + pathSegment(id);
    co_return co_await m_client.del(path);
}

QCoro::Task<QJsonValue> EquipeApi::modifierRole(QString id, EmployeeRole role) {
    QJsonObject body;
    body.insert(QStringLiteral("role"), employee_role::name(role));
    const QString path = QStringLiteral("/event/equipe/") + pathSegment(id);
    co_return co_await m_client.patch(path, body);
}

QCoro::Task<Invitation> EquipeApi::creerInvitation(NouvelleInvitation demande) {
    std::optional<QString> telephone = demande.telephone;
    if (telephone) {
        *telephone = telephone->trimmed();
        if (telephone->isEmpty())
            telephone.reset();
    }
    QJsonObject body;
    body.insert(QStringLiteral("nom"), demande.nom);
    body.insert(QStringLiteral("role"), employee_role::name(demande.role));
    json::putIfSet(body, QStringLiteral("telephone"), telephone);
    json::putIfSet(body, QStringLiteral("espaceId"), demande.espaceId);
    // One action per person invited (and space): its key is kept until its
    // outcome is known, so that a retry after a lost answer is carried out
    // once, even with another role chosen meanwhile (the backend then answers
    // the first invitation, which is the one shown). The team's list shows the
    // invitation: its read ends the key. Named before the await (GCC 12).
    const QString path = QStringLiteral("/event/equipe/invitations");
    const QByteArray person =
        (demande.nom + QLatin1Char('\n') + demande.espaceId.value_or(QString())).toUtf8();
    ActionKey key = ActionKey::kept(
        QStringLiteral("invitation/") +
            QString::fromLatin1(QCryptographicHash::hash(person, QCryptographicHash::Sha1).toHex()),
        kInvitationKeyAge, {QStringLiteral("/event/equipe")});
    ApiClient* client = &m_client;
    const QJsonValue answer =
        co_await key.send([client, path, body](QString sentKey) -> QCoro::Task<QJsonValue> {
            co_return co_await client->post(path, body, ApiClient::kDefaultTimeout, sentKey);
        });
    const QJsonObject made = answer.toObject();
    const QJsonValue code = made.value(QLatin1String("code"));
    if (!code.isString())
        throw FormatError("réponse sans code d'invitation");

    Invitation invitation;
    invitation.code = code.toString().trimmed().toUpper();
    invitation.nom = demande.nom;
    // A retry answered with the first invitation: its role, not the one chosen since.
    invitation.role = employee_role::fromNameOr(made.value(QLatin1String("role")).toString(), demande.role);
    invitation.telephone = telephone;
    invitation.espaceId = demande.espaceId;
    invitation.espaceNom = demande.espaceNom;
    invitation.createdAt = QDateTime::currentDateTime();
    invitation.expiresAt = invitation.createdAt.addSecs(30 * 24 * 3600);
    employee_model::appendInvitation(invitation);
    co_return invitation;
}
