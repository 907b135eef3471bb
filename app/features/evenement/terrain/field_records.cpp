/*
 * Keeps field incidents and equipment exits as two JSON lists in the device's preferences, and
 * holds the table of incident types with their names, labels, colours and icons. Reading goes from
 * the stored text through decodeList and the field tables to typed records. Adding or deleting
 * goes through changeList, which rewrites the list as stored at that moment, and then invalidates
 * the matching provider so that watching screens load again. Photos are kept apart as files, and a
 * record holds only the path.
 */
#include "features/evenement/terrain/field_records.h"

#include "core/clock.h"
#include "core/device_data/stored_list_writer.h"
#include "core/json/json_fields.h"
#include "core/providers/provider_container.h"
#include "features/evenement/event_icons.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <cmath>

using namespace Qt::StringLiterals;
using json::field;

namespace {

// A JSON number with an integral value within 64 bits.
struct WholeNumber {
    using Type = qint64;
    static constexpr const char* expected = "n'est pas un entier";
    std::optional<qint64> read(const QJsonValue& v) const {
        if (!v.isDouble())
            return std::nullopt;
        const double d = v.toDouble();
        // 9.0e15 lies just under 2^53, up to which a double holds each integer exactly, so the
        // cast below loses nothing. 3.0 reads as 3; 3.5 and 1e16 are refused.
        if (d != std::floor(d) || std::abs(d) > 9.0e15)
            return std::nullopt;
        return qint64(d);
    }
    QJsonValue write(qint64 i) const { return i; }
};

const json::Table<IncidentItem> kIncident{
    "IncidentItem",
    {
        TAVIK_FIELDS(IncidentItem, id),
        json::enumField(u"type"_s, &IncidentItem::type,
                        {type_incident::fromName, type_incident::name, TypeIncident::autre})
            .lenient(),
        TAVIK_FIELDS(IncidentItem, description, photoPath, equipement, coutEstime),
        field(u"createdAt"_s, &IncidentItem::createdAt, json::LocalDateTime{}),
    }};

const json::Table<SortieMateriel> kSortie{
    "SortieMateriel",
    {
        TAVIK_FIELDS(SortieMateriel, id, equipement),
        field(u"quantite"_s, &SortieMateriel::quantite, WholeNumber{}),
        TAVIK_FIELDS(SortieMateriel, notes),
        field(u"createdAt"_s, &SortieMateriel::createdAt, json::LocalDateTime{}),
    }};

const QString kIncidentsKey = u"incidents_all"_s;
const QString kSortiesKey = u"sorties_materiel"_s;

// Absent text means nothing is stored yet and gives an empty list. Loading and changing share this
// function, so both treat missing text alike and fail alike on damaged text.
template <class T> QList<T> decodeList(const std::optional<QString>& text, const char* record) {
    return text ? json::parseList<T>(*text, record) : QList<T>();
}

template <class T> QList<T> loadList(const QString& key, const char* record) {
    return decodeList<T>(platform::preferences().getString(key), record);
}

template <class T> void saveList(const QString& key, const QList<T>& list) {
    platform::preferences().setString(key, json::compact(json::writeList(list)));
}

// Callers name the type, since it cannot be deduced from a lambda. Their callbacks capture by
// reference, so the change has to be applied before this returns.
template <class T>
void changeList(const QString& key, const char* record, const std::function<QList<T>(QList<T>)>& change) {
    stored_list_writer::rewrite<T>(
        key, [record](const std::optional<QString>& text) { return decodeList<T>(text, record); }, change);
}

struct TypeRow {
    TypeIncident type;
    const char* name;
    QString label;
    QRgb colour;
    char32_t icon;
};

// The row order is what all() returns, and autre has to stay last because rowOf falls back to the
// last row. The names are written into stored records, so changing one affects lists already
// saved; the labels are for display only.
const QList<TypeRow>& typeRows() {
    static const QList<TypeRow> rows{
        {TypeIncident::casse, "casse", u"Casse"_s, 0xFFEF4444, event_icons::brokenImage},
        {TypeIncident::vol, "vol", u"Vol"_s, 0xFF8B5CF6, event_icons::noEncryption},
        {TypeIncident::retard, "retard", u"Retard"_s, 0xFFF59E0B, event_icons::schedule},
        {TypeIncident::degradation, "degradation", u"Dégradation"_s, 0xFFEC4899, event_icons::warning},
        {TypeIncident::litige, "litige", u"Litige"_s, 0xFF3B82F6, event_icons::gavel},
        {TypeIncident::autre, "autre", u"Autre"_s, 0xFF888899, event_icons::reportProblem},
    };
    return rows;
}

const TypeRow& rowOf(TypeIncident type) {
    for (const TypeRow& row : typeRows())
        if (row.type == type)
            return row;
    return typeRows().last();
}

} // namespace

namespace type_incident {

QList<TypeIncident> all() {
    QList<TypeIncident> types;
    for (const TypeRow& row : typeRows())
        types << row.type;
    return types;
}
QString name(TypeIncident type) {
    return QString::fromLatin1(rowOf(type).name);
}
// Exact, case-sensitive match on the stored name: "vol" gives the type, while the label "Vol"
// gives nothing.
std::optional<TypeIncident> fromName(const QString& name) {
    for (const TypeRow& row : typeRows())
        if (name == QLatin1String(row.name))
            return row.type;
    return std::nullopt;
}
QString label(TypeIncident type) {
    return rowOf(type).label;
}
QColor colour(TypeIncident type) {
    return QColor::fromRgba(rowOf(type).colour);
}
char32_t icon(TypeIncident type) {
    return rowOf(type).icon;
}

} // namespace type_incident

TAVIK_JSON_IO(IncidentItem, kIncident)

TAVIK_JSON_IO(SortieMateriel, kSortie)

namespace terrain_screen {

QCoro::Task<QList<IncidentItem>> _loadIncidents() {
    co_return loadList<IncidentItem>(kIncidentsKey, "IncidentItem");
}
QCoro::Task<> _saveIncidents(QList<IncidentItem> list) {
    saveList(kIncidentsKey, list);
    co_return;
}
QCoro::Task<QList<SortieMateriel>> _loadSorties() {
    co_return loadList<SortieMateriel>(kSortiesKey, "SortieMateriel");
}
QCoro::Task<> _saveSorties(QList<SortieMateriel> list) {
    saveList(kSortiesKey, list);
    co_return;
}

// If the rewrite throws, invalidate is not reached and the exception goes to the caller, so no
// reload is asked for.
void ajouterIncident(const IncidentItem& incident) {
    changeList<IncidentItem>(kIncidentsKey, "IncidentItem", [&](QList<IncidentItem> list) {
        list.append(incident);
        return list;
    });
    providers().invalidate(incidentsProvider);
}

void ajouterSortie(const SortieMateriel& sortie) {
    changeList<SortieMateriel>(kSortiesKey, "SortieMateriel", [&](QList<SortieMateriel> list) {
        list.append(sortie);
        return list;
    });
    providers().invalidate(sortiesProvider);
}

void supprimerIncident(const QString& id) {
    changeList<IncidentItem>(kIncidentsKey, "IncidentItem", [&](QList<IncidentItem> list) {
        list.removeIf([&](const IncidentItem& i) { return i.id == id; });
        return list;
    });
    providers().invalidate(incidentsProvider);
}

QString today() {
    return app_clock::now().toLocalTime().toString(u"yyyy-MM-dd"_s);
}

// The instant is turned to local time before the comparison: 23:30 UTC belongs to the next day at
// UTC+1. An invalid date formats as an empty text and so matches no day.
bool isToday(const QDateTime& when, const QString& day) {
    return when.toLocalTime().toString(u"yyyy-MM-dd"_s) == day;
}

QString keepPhoto(const QByteArray& bytes) {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/terrain"_s;
    if (!QDir().mkpath(folder))
        throw std::runtime_error("dossier des photos inaccessible");
    // Milliseconds plus eight hex digits of a random UUID: two photos kept in the same millisecond
    // are told apart by the random part.
    const QString path = folder + u"/incident_"_s + QString::number(app_clock::now().toMSecsSinceEpoch()) +
                         u'_' + QUuid::createUuid().toString(QUuid::Id128).left(8) + u".jpg"_s;
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed or short
    // write leaves no half picture under this path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("photo non enregistrée");
    return path;
}

} // namespace terrain_screen

const FutureProvider<QList<IncidentItem>> incidentsProvider{
    [](Ref) { return terrain_screen::_loadIncidents(); }, {.autoDispose = true}};
const FutureProvider<QList<SortieMateriel>> sortiesProvider{
    [](Ref) { return terrain_screen::_loadSorties(); }, {.autoDispose = true}};
