#pragma once

#include "core/providers/provider.h"
#include "ui/theme/app_colors.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The kind of a field incident, in the order of its chips.
enum class TypeIncident { casse, vol, retard, degradation, litige, autre };

namespace type_incident {
QList<TypeIncident> all();
QString name(TypeIncident type);
std::optional<TypeIncident> fromName(const QString& name);
QString label(TypeIncident type);
QColor colour(TypeIncident type);
char32_t icon(TypeIncident type);
} // namespace type_incident

// Something that went wrong on the field during the day; kept on the device.
struct IncidentItem {
    QString id; // milliseconds followed by the type's name
    TypeIncident type = TypeIncident::autre;
    QString description;
    std::optional<QString> photoPath;
    std::optional<QString> equipement;
    std::optional<double> coutEstime; // FCFA
    QDateTime createdAt;              // local time

    static IncidentItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const IncidentItem&) const = default;
};

// An item of equipment taken out; recorded once, never changed.
struct SortieMateriel {
    QString id; // milliseconds
    QString equipement;
    qint64 quantite = 1;
    std::optional<QString> notes;
    QDateTime createdAt;

    static SortieMateriel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const SortieMateriel&) const = default;
};

namespace terrain_screen {

// The device lists "incidents_all" and "sorties_materiel": empty when absent,
// FormatError when any element is damaged (the stored text stays as it is).
QCoro::Task<QList<IncidentItem>> _loadIncidents();
QCoro::Task<> _saveIncidents(QList<IncidentItem> list);
QCoro::Task<QList<SortieMateriel>> _loadSorties();
QCoro::Task<> _saveSorties(QList<SortieMateriel> list);

// The changes, each on the list as stored now, then the provider invalidated.
void ajouterIncident(const IncidentItem& incident);
void ajouterSortie(const SortieMateriel& sortie);
void supprimerIncident(const QString& id);

// Whether `when` falls on `today` ("yyyy-MM-dd" in local time).
bool isToday(const QDateTime& when, const QString& today);
QString today();

// A copy of a picked photo's bytes in the application's data folder, so that
// moving or deleting the original keeps the incident's picture. Its path.
QString keepPhoto(const QByteArray& bytes);

} // namespace terrain_screen

extern const FutureProvider<QList<IncidentItem>> incidentsProvider;
extern const FutureProvider<QList<SortieMateriel>> sortiesProvider;
