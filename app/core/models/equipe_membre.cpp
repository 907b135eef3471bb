#include "core/models/equipe_membre.h"

#include "core/models/record_json.h"

using namespace record_json;

EquipeMembre EquipeMembre::fromJson(const QJsonObject& json) {
    EquipeMembre m;
    m.id = idText(json.value(QLatin1String("id")));
    m.nom = stringOr(json, QStringLiteral("nom"), QString());
    m.code = stringOr(json, QStringLiteral("code"), QString());
    m.statut = stringOr(json, QStringLiteral("statut"), QStringLiteral("PENDING"));
    m.role = employee_role::fromNameOr(json.value(QLatin1String("role")).toString(), EmployeeRole::serveur);
    m.telephone = optionalString(json, QStringLiteral("telephone"));
    m.actif = boolOr(json, QStringLiteral("actif"), true);
    return m;
}
