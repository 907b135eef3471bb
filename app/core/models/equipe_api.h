#pragma once

#include "core/models/equipe_membre.h"
#include "core/models/invitation.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

class ApiClient;

// The team as the backend knows it.
class EquipeApi {
public:
    explicit EquipeApi(ApiClient& client) : m_client(client) {}

    // GET "/event/equipe"; an answer that is not an array of objects is a FormatError.
    QCoro::Task<QList<EquipeMembre>> lister();
    QCoro::Task<QJsonValue> supprimer(QString id);
    QCoro::Task<QJsonValue> modifierRole(QString id, EmployeeRole role);

    struct NouvelleInvitation {
        QString nom;
        EmployeeRole role = EmployeeRole::caissier;
        std::optional<QString> telephone;
        std::optional<QString> espaceId;
        std::optional<QString> espaceNom;
    };
    // Asks the backend for a code, then appends the invitation to the device's
    // list (re-read and written in one transaction). Nothing is stored when the
    // request fails or its answer has no text "code".
    QCoro::Task<Invitation> creerInvitation(NouvelleInvitation demande);

private:
    ApiClient& m_client;
};
