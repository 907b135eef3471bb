#pragma once

#include "core/permissions/employee_role.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A member of the organisation's team, as the backend lists it.
struct EquipeMembre {
    QString id;
    QString nom;
    QString code;
    QString statut;
    EmployeeRole role = EmployeeRole::serveur;
    std::optional<QString> telephone;
    bool actif = true;

    bool estActif() const { return statut == QLatin1String("ACTIVE"); }
    static EquipeMembre fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
