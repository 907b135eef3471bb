/*
 * Translates spaces, with their rates, photos and equipment, between the backend's JSON and
 * records. Each record type has one constant table that serves both directions, and its fromJson
 * and toJson only hand over to that table. Nested lists go through ObjectItems, which calls the
 * item type's fromJson and so comes back to that type's own table. Two helpers at the end derive a
 * space's channel and its lowest price from records already read.
 */
#include "features/espaces/espace_record.h"

#include "core/json/json_fields.h"

#include <QJsonArray>

using json::field;
using namespace Qt::StringLiterals;

namespace {

// A list whose items that are not objects are left out (a lenient reader of
// a backend's nested list).
template <class T> struct ObjectItems {
    using Type = QList<T>;
    static constexpr const char* expected = "n'est pas une liste";
    // Tells a wrong kind of value from an empty list: a text or null gives no value, while []
    // gives an empty list. In an array such as [{...}, 3, null] only the object becomes a record,
    // and the order is kept.
    std::optional<QList<T>> read(const QJsonValue& v) const {
        if (!v.isArray())
            return std::nullopt;
        QList<T> out;
        for (const QJsonValue& item : v.toArray())
            if (item.isObject())
                out.append(T::fromJson(item.toObject()));
        return out;
    }
    QJsonValue write(const QList<T>& list) const { return json::writeList(list); }
};

// prixBase deliberately has no default here: a 0 put in for a missing price would win in
// lowestPrice and show the space as free. The inclut flags, by contrast, read as false when they
// are not sent.
const json::Table<TarifRecord> kTarif{
    "TarifRecord",
    {
        TAVIK_FIELDS(TarifRecord, libelle),
        field(u"type"_s, &TarifRecord::type).orDefault(QString()),
        field(u"prixBase"_s, &TarifRecord::prixBase, json::Amount{}),
        field(u"dureesIncluses"_s, &TarifRecord::dureesIncluses, json::Count{}),
        field(u"prixHeureSup"_s, &TarifRecord::prixHeureSup, json::Amount{}),
        field(u"inclutSon"_s, &TarifRecord::inclutSon).orDefault(false),
        field(u"inclutLumiere"_s, &TarifRecord::inclutLumiere).orDefault(false),
        field(u"inclutNettoyage"_s, &TarifRecord::inclutNettoyage).orDefault(false),
        field(u"inclutSecurite"_s, &TarifRecord::inclutSecurite).orDefault(false),
        field(u"inclutParking"_s, &TarifRecord::inclutParking).orDefault(false),
    },
    json::Mode::Lenient};

const json::Table<PhotoRecord> kPhoto{
    "PhotoRecord",
    {
        field(u"url"_s, &PhotoRecord::url).orDefault(QString()),
        field(u"estPrincipale"_s, &PhotoRecord::estPrincipale).orDefault(false),
        TAVIK_FIELDS(PhotoRecord, caption),
    },
    json::Mode::Lenient};

// The two quantities are given no default, unlike capaciteMax in kEspace, which falls back to 0.
const json::Table<EquipementRecord> kEquipement{
    "EquipementRecord",
    {
        TAVIK_FIELDS(EquipementRecord, nom),
        field(u"categorie"_s, &EquipementRecord::categorie).orDefault(QString()),
        field(u"quantiteDisponible"_s, &EquipementRecord::quantiteDisponible, json::Count{}),
        field(u"quantiteTotale"_s, &EquipementRecord::quantiteTotale, json::Count{}),
    },
    json::Mode::Lenient};

// The name as sent: read beside `nom` (which stands in "?" for pickers), never written twice.
json::Field<EspaceRecord> nameAsSent() {
    // Reads the same key as `nom` but without a default. For a space sent without a name, `nom` is
    // "?" while nomRecu stays unset, and the space drop-down then shows "—".
    json::Field<EspaceRecord> f = field(u"nom"_s, &EspaceRecord::nomRecu);
    // Replaces the writer that field set up; with it left in place, two fields would write the key
    // "nom".
    f.write = [](const EspaceRecord&) { return std::optional<QJsonValue>(); };
    return f;
}

// Not all missing numbers become 0: acomptePourcentage falls back to 50 and delaiAnnulationHeures
// to 48, and afterwards nothing in the record tells such a default from a value that was sent.
// Missing tarifs, photos and equipements become empty lists, so they can be looped over without a
// test.
const json::Table<EspaceRecord> kEspace{
    "EspaceRecord",
    {
        field(u"id"_s, &EspaceRecord::id, json::PlainText{}).orDefault(QString()),
        field(u"nom"_s, &EspaceRecord::nom).orDefault(u"?"_s),
        field(u"canal"_s, &EspaceRecord::canal).orDefault(QString()),
        nameAsSent(),
        field(u"type"_s, &EspaceRecord::type).orDefault(QString()),
        field(u"commune"_s, &EspaceRecord::commune).orDefault(QString()),
        field(u"visibleSurTavik"_s, &EspaceRecord::visibleSurTavik).orDefault(false),
        field(u"capaciteMax"_s, &EspaceRecord::capaciteMax, json::Count{}).orDefault(0),
        field({u"_count"_s, u"reservations"_s}, &EspaceRecord::reservations, json::Count{}).orDefault(0),
        field(u"tarifs"_s, &EspaceRecord::tarifs, ObjectItems<TarifRecord>{}).orDefault({}),
        field(u"adresse"_s, &EspaceRecord::adresse).orDefault(QString()),
        TAVIK_FIELDS(EspaceRecord, quartier, description),
        field(u"superficie"_s, &EspaceRecord::superficie, json::Amount{}),
        field(u"cautionMontant"_s, &EspaceRecord::cautionMontant, json::Amount{}).orDefault(0.0),
        field(u"acomptePourcentage"_s, &EspaceRecord::acomptePourcentage, json::Count{}).orDefault(50),
        field(u"delaiAnnulationHeures"_s, &EspaceRecord::delaiAnnulationHeures, json::Count{}).orDefault(48),
        field(u"photos"_s, &EspaceRecord::photos, ObjectItems<PhotoRecord>{}).orDefault({}),
        field(u"equipements"_s, &EspaceRecord::equipements, ObjectItems<EquipementRecord>{}).orDefault({}),
    },
    json::Mode::Lenient};

} // namespace

// Also called by ObjectItems for each object in a space's "tarifs", so its name and parameter must
// stay as the template expects; the same holds for PhotoRecord and EquipementRecord.
TarifRecord TarifRecord::fromJson(const QJsonObject& json) {
    return kTarif.read(json);
}

QJsonObject TarifRecord::toJson() const {
    return kTarif.write(*this);
}

PhotoRecord PhotoRecord::fromJson(const QJsonObject& json) {
    return kPhoto.read(json);
}

QJsonObject PhotoRecord::toJson() const {
    return kPhoto.write(*this);
}

EquipementRecord EquipementRecord::fromJson(const QJsonObject& json) {
    return kEquipement.read(json);
}

QJsonObject EquipementRecord::toJson() const {
    return kEquipement.write(*this);
}

EspaceRecord EspaceRecord::fromJson(const QJsonObject& json) {
    return kEspace.read(json);
}

QJsonObject EspaceRecord::toJson() const {
    return kEspace.write(*this);
}

namespace espace_record {

// Whatever text `canal` holds, the answer is one of the two constants, as isListing decides.
QString canalOf(const EspaceRecord& espace) {
    return espace.isListing() ? kTavik : kApp;
}

// No value when the list is empty or no rate has a price, so callers must test the result before
// using it. With prices unset, 50000 and 30000, the first is passed over, 50000 is kept, then
// 30000 replaces it.
std::optional<double> lowestPrice(const QList<TarifRecord>& tarifs) {
    std::optional<double> kept;
    for (const TarifRecord& tarif : tarifs) {
        // Tests whether a price is present, not its amount, so a rate priced at 0 still counts and
        // gives 0.
        if (!tarif.prixBase)
            continue;
        if (!kept || *tarif.prixBase < *kept)
            kept = *tarif.prixBase;
    }
    return kept;
}

} // namespace espace_record
