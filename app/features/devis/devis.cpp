/*
 * Gives quotes their JSON form, their derived amounts and their expiry. The tables kLigne and
 * kDevis describe the stored fields, and TAVIK_JSON_IO ties each to its struct. A quote starts in
 * nouveau, changes through copyWith, and travels to and from storage as part of a whole list in
 * loadDevis and saveDevis. Totals are not stored: the deposit, the balance and the reservation map
 * all start again from the lines through montantTotal.
 */
#include "features/devis/devis.h"

#include "core/clock.h"
#include "core/device_data/local_time_ids.h"
#include "core/given.h"
#include "core/json/json_fields.h"
#include "core/named_values.h"

#include <QRandomGenerator>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The spellings used in storage, separate from the display labels. A label can be reworded freely,
// but after a change here fromName no longer finds the text that older records hold.
const NamedValues<DevisStatut> kStatutNames{
    {DevisStatut::brouillon, u"brouillon"_s}, {DevisStatut::envoye, u"envoye"_s},
    {DevisStatut::signe, u"signe"_s},         {DevisStatut::refuse, u"refuse"_s},
    {DevisStatut::converti, u"converti"_s},
};

using json::field;
using local_time_ids::IsoLocalTime;

// These defaults repeat the struct's member initialisers, so both places must change together: a
// line without "quantite" counts as 1 either way.
const json::Table<LigneDevis> kLigne{
    "LigneDevis",
    {
        field(u"designation"_s, &LigneDevis::designation).orDefault(QString()),
        field(u"quantite"_s, &LigneDevis::quantite).orDefault(1.0),
        field(u"prixUnitaire"_s, &LigneDevis::prixUnitaire).orDefault(0.0),
    }};

// id, reference and createdAt have no default because a quote cannot do without them. The other
// defaults match the struct's initialisers (50 guests, 30 %, 15 days). Missing conditions read as
// empty, not as kDevisConditionsDefaut, which nouveau alone puts in.
const json::Table<Devis> kDevis{
    devis_model::kRecordName,
    {
        TAVIK_FIELDS(Devis, id, reference),
        field(u"clientNom"_s, &Devis::clientNom).orDefault(QString()),
        field(u"clientTel"_s, &Devis::clientTel).orDefault(QString()),
        field(u"clientEmail"_s, &Devis::clientEmail).orDefault(QString()),
        TAVIK_FIELDS(Devis, espaceId, espaceNom),
        field(u"typeEvenement"_s, &Devis::typeEvenement).orDefault(u"mariage"_s),
        field(u"nomEvenement"_s, &Devis::nomEvenement).orDefault(QString()),
        field(u"dateDebut"_s, &Devis::dateDebut, IsoLocalTime{}),
        field(u"dateFin"_s, &Devis::dateFin, IsoLocalTime{}),
        field(u"nbInvites"_s, &Devis::nbInvites).orDefault(50),
        field(u"lignes"_s, &Devis::lignes).orDefault(QList<LigneDevis>()),
        field(u"acomptePct"_s, &Devis::acomptePct).orDefault(30.0),
        field(u"validiteJours"_s, &Devis::validiteJours).orDefault(15),
        field(u"conditions"_s, &Devis::conditions).orDefault(QString()),
        json::enumField(u"statut"_s, &Devis::statut,
                        {&devis_statut::fromName, &devis_statut::name, DevisStatut::brouillon}),
        TAVIK_FIELDS(Devis, signatureBase64),
        field(u"signeLe"_s, &Devis::signeLe, IsoLocalTime{}),
        TAVIK_FIELDS(Devis, signeParNom),
        field(u"createdAt"_s, &Devis::createdAt, IsoLocalTime{}),
    }};

} // namespace

namespace devis_statut {

QString name(DevisStatut statut) {
    return named_values::textOf(kStatutNames, statut);
}

std::optional<DevisStatut> fromName(const QString& name) {
    return named_values::valueOf(kStatutNames, name);
}

} // namespace devis_statut

QString devisStatutLabel(DevisStatut statut) {
    return named_values::textOf(devisStatutLabels(), statut);
}

QList<std::pair<DevisStatut, QString>> devisStatutLabels() {
    static const NamedValues<DevisStatut> labels{
        {DevisStatut::brouillon, u"Brouillon"_s}, {DevisStatut::envoye, u"Envoyé"_s},
        {DevisStatut::signe, u"Signé"_s},         {DevisStatut::refuse, u"Refusé"_s},
        {DevisStatut::converti, u"Converti"_s},
    };
    return labels;
}

// The keys are what a quote stores in typeEvenement, and "mariage" is also its default there;
// renaming a key would leave existing quotes without a label.
QList<std::pair<QString, QString>> typeEvenementLabels() {
    return {{u"mariage"_s, u"Mariage"_s},     {u"anniversaire"_s, u"Anniversaire"_s},
            {u"corporate"_s, u"Corporate"_s}, {u"conference"_s, u"Conférence"_s},
            {u"bapteme"_s, u"Baptême"_s},     {u"deuil"_s, u"Deuil"_s},
            {u"autre"_s, u"Autre"_s}};
}

TAVIK_JSON_IO(LigneDevis, kLigne)

Devis Devis::nouveau() {
    // One reading of the clock gives the id, the creation time and the reference's date.
    Devis d = local_time_ids::newRecord<Devis>();
    // bounded(900) gives 0 to 899, so adding 100 below keeps the suffix at three digits, from 100
    // to 999.
    const int n = int(QRandomGenerator::global()->bounded(900));
    d.reference = u"DEV-"_s + d.createdAt.toString(u"yyyyMMdd"_s) + u'-' + QString::number(n + 100);
    d.conditions = kDevisConditionsDefaut;
    return d;
}

// id, reference and createdAt are absent from Changes, so a copy is still the same quote and keeps
// its place in a list sorted by creation time.
Devis Devis::copyWith(const Changes& c) const {
    Devis d = *this;
    // The space has its own helper because clearEspace can set it to none. takeIfGiven cannot do
    // that, since an empty change means "keep": the dates and the signature can be replaced here
    // but not removed.
    takeSpaceIfGiven(d, c);
    takeIfGiven(d.clientNom, c.clientNom);
    takeIfGiven(d.clientTel, c.clientTel);
    takeIfGiven(d.clientEmail, c.clientEmail);
    takeIfGiven(d.typeEvenement, c.typeEvenement);
    takeIfGiven(d.nomEvenement, c.nomEvenement);
    takeIfGiven(d.dateDebut, c.dateDebut);
    takeIfGiven(d.dateFin, c.dateFin);
    takeIfGiven(d.nbInvites, c.nbInvites);
    takeIfGiven(d.lignes, c.lignes);
    takeIfGiven(d.acomptePct, c.acomptePct);
    takeIfGiven(d.validiteJours, c.validiteJours);
    takeIfGiven(d.conditions, c.conditions);
    takeIfGiven(d.statut, c.statut);
    takeIfGiven(d.signatureBase64, c.signatureBase64);
    takeIfGiven(d.signeLe, c.signeLe);
    takeIfGiven(d.signeParNom, c.signeParNom);
    return d;
}

TAVIK_JSON_IO(Devis, kDevis)

double LigneDevis::montant() const {
    return std::round(quantite * prixUnitaire);
}

// Adds amounts that are already rounded, so the total matches the lines as printed. Three lines of
// 0.5 × 1 001 give 501 each and 1 503 in all, where rounding only the sum would give 1 502.
double Devis::montantTotal() const {
    double total = 0;
    for (const LigneDevis& l : lignes)
        total += l.montant();
    return total;
}

// With a total of 1 503 and 30 %, 450.9 becomes 451; solde then subtracts that rounded figure and
// gives 1 052, not 1 052.1.
double Devis::acompteMontant() const {
    return std::round(montantTotal() * acomptePct / 100);
}

double Devis::solde() const {
    return montantTotal() - acompteMontant();
}

QDateTime Devis::dateValidite() const {
    // Counts whole 24-hour spans from the moment of creation, not calendar days. Widening to
    // qint64 before multiplying matters: in int, the product would overflow from 24 856 days on.
    return createdAt.addSecs(qint64(validiteJours) * 24 * 3600);
}

bool Devis::isExpire(const QDateTime& now) const {
    // Only a sent quote can expire; a draft, signed, refused or converted one does not, whatever
    // its age. The comparison is strict, so the quote still holds at the exact instant of
    // dateValidite.
    return statut == DevisStatut::envoye && now > dateValidite();
}

bool Devis::isExpire() const {
    return isExpire(app_clock::now());
}

QJsonObject Devis::toReservationMap() const {
    QJsonObject map{
        {u"reference"_s, reference},
        {u"client"_s,
         QJsonObject{{u"nom"_s, clientNom}, {u"telephone"_s, clientTel}, {u"email"_s, clientEmail}}},
        {u"espace"_s, QJsonObject{{u"nom"_s, espaceNom.value_or(u"—"_s)}}},
        {u"typeEvenement"_s, typeEvenement},
        {u"nomEvenement"_s, nomEvenement},
        {u"nbInvites"_s, nbInvites},
        {u"montantTotal"_s, montantTotal()},
        // A quote records no payment: its deposit is only asked for.
        {u"acompteVerse"_s, 0.0},
        {u"acompteDemande"_s, acompteMontant()},
        {u"cautionVersee"_s, 0},
    };
    // Dates are written in the same form as in the quote's own JSON. An unset date leaves its key
    // out altogether, so readers of the map must expect it to be absent.
    const IsoLocalTime iso;
    if (dateDebut)
        map.insert(u"dateDebut"_s, iso.write(*dateDebut));
    if (dateFin)
        map.insert(u"dateFin"_s, iso.write(*dateFin));
    return map;
}

// A const at namespace scope is private to its source file by default; the extern declaration in
// the included header is what makes this one visible elsewhere.
const AsyncNotifierProvider<DevisNotifier> devisProvider;

namespace devis_model {

QList<Devis> loadDevis() {
    return stored_list_writer::load<Devis>(kStorageKey, kRecordName);
}

void saveDevis(const QList<Devis>& devis) {
    stored_list_writer::save(kStorageKey, devis);
}

} // namespace devis_model
