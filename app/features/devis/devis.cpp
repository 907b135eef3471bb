#include "features/devis/devis.h"

#include "core/clock.h"
#include "core/device_data/local_time_ids.h"
#include "core/given.h"
#include "core/json/json_fields.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<std::pair<DevisStatut, const char*>, 5> kStatutNames{{
    {DevisStatut::brouillon, "brouillon"},
    {DevisStatut::envoye, "envoye"},
    {DevisStatut::signe, "signe"},
    {DevisStatut::refuse, "refuse"},
    {DevisStatut::converti, "converti"},
}};

using json::field;
using local_time_ids::IsoLocalTime;

const json::Table<LigneDevis> kLigne{
    "LigneDevis",
    {
        field(u"designation"_s, &LigneDevis::designation).orDefault(QString()),
        field(u"quantite"_s, &LigneDevis::quantite).orDefault(1.0),
        field(u"prixUnitaire"_s, &LigneDevis::prixUnitaire).orDefault(0.0),
    }};

const json::Table<Devis> kDevis{
    "Devis",
    {
        field(u"id"_s, &Devis::id),
        field(u"reference"_s, &Devis::reference),
        field(u"clientNom"_s, &Devis::clientNom).orDefault(QString()),
        field(u"clientTel"_s, &Devis::clientTel).orDefault(QString()),
        field(u"clientEmail"_s, &Devis::clientEmail).orDefault(QString()),
        field(u"espaceId"_s, &Devis::espaceId),
        field(u"espaceNom"_s, &Devis::espaceNom),
        field(u"typeEvenement"_s, &Devis::typeEvenement).orDefault(u"mariage"_s),
        field(u"nomEvenement"_s, &Devis::nomEvenement).orDefault(QString()),
        field(u"dateDebut"_s, &Devis::dateDebut, IsoLocalTime{}),
        field(u"dateFin"_s, &Devis::dateFin, IsoLocalTime{}),
        field(u"nbInvites"_s, &Devis::nbInvites).orDefault(50),
        field(u"lignes"_s, &Devis::lignes).orDefault(QList<LigneDevis>()),
        field(u"acomptePct"_s, &Devis::acomptePct).orDefault(30.0),
        field(u"validiteJours"_s, &Devis::validiteJours).orDefault(15),
        field(u"conditions"_s, &Devis::conditions).orDefault(QString()),
        field(u"statut"_s, &Devis::statut,
              json::Enum<DevisStatut>{&devis_statut::fromName, &devis_statut::name, DevisStatut::brouillon})
            .orDefault(DevisStatut::brouillon),
        field(u"signatureBase64"_s, &Devis::signatureBase64),
        field(u"signeLe"_s, &Devis::signeLe, IsoLocalTime{}),
        field(u"signeParNom"_s, &Devis::signeParNom),
        field(u"createdAt"_s, &Devis::createdAt, IsoLocalTime{}),
    }};

QList<Devis> decode(const std::optional<QString>& text) {
    return text ? json::parseList<Devis>(*text, "Devis") : QList<Devis>();
}

// Newest first; quotes of the same instant keep their order.
QList<Devis> newestFirst(QList<Devis> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Devis& a, const Devis& b) { return a.createdAt > b.createdAt; });
    return list;
}

} // namespace

namespace devis_statut {

QString name(DevisStatut statut) {
    for (const auto& [value, text] : kStatutNames)
        if (value == statut)
            return QString::fromLatin1(text);
    return u"brouillon"_s;
}

std::optional<DevisStatut> fromName(const QString& name) {
    for (const auto& [value, text] : kStatutNames)
        if (name == QLatin1String(text))
            return value;
    return std::nullopt;
}

} // namespace devis_statut

QList<std::pair<DevisStatut, QString>> devisStatutLabels() {
    return {{DevisStatut::brouillon, u"Brouillon"_s},
            {DevisStatut::envoye, u"Envoyé"_s},
            {DevisStatut::signe, u"Signé"_s},
            {DevisStatut::refuse, u"Refusé"_s},
            {DevisStatut::converti, u"Converti"_s}};
}

QString devisStatutLabel(DevisStatut statut) {
    for (const auto& [value, label] : devisStatutLabels())
        if (value == statut)
            return label;
    return QString();
}

QList<std::pair<QString, QString>> typeEvenementLabels() {
    return {{u"mariage"_s, u"Mariage"_s},     {u"anniversaire"_s, u"Anniversaire"_s},
            {u"corporate"_s, u"Corporate"_s}, {u"conference"_s, u"Conférence"_s},
            {u"bapteme"_s, u"Baptême"_s},     {u"deuil"_s, u"Deuil"_s},
            {u"autre"_s, u"Autre"_s}};
}

LigneDevis LigneDevis::fromJson(const QJsonObject& json) {
    return kLigne.read(json);
}

QJsonObject LigneDevis::toJson() const {
    return kLigne.write(*this);
}

Devis Devis::nouveau() {
    // One reading of the clock gives the id, the creation time and the reference's date.
    const qint64 micros = local_time_ids::nextMicroseconds();
    Devis d;
    d.id = QString::number(micros);
    d.createdAt = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    const int n = int(QRandomGenerator::global()->bounded(900));
    d.reference = u"DEV-"_s + d.createdAt.toString(u"yyyyMMdd"_s) + u'-' + QString::number(n + 100);
    d.conditions = kDevisConditionsDefaut;
    return d;
}

Devis Devis::copyWith(const Changes& c) const {
    Devis d = *this;
    takeIfGiven(d.clientNom, c.clientNom);
    takeIfGiven(d.clientTel, c.clientTel);
    takeIfGiven(d.clientEmail, c.clientEmail);
    takeIfGiven(d.espaceId, c.espaceId);
    takeIfGiven(d.espaceNom, c.espaceNom);
    if (c.clearEspace) {
        d.espaceId.reset();
        d.espaceNom.reset();
    }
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

Devis Devis::fromJson(const QJsonObject& json) {
    return kDevis.read(json);
}

QJsonObject Devis::toJson() const {
    return kDevis.write(*this);
}

double Devis::montantTotal() const {
    double total = 0;
    for (const LigneDevis& l : lignes)
        total += l.quantite * l.prixUnitaire;
    return total;
}

double Devis::acompteMontant() const {
    return montantTotal() * acomptePct / 100;
}

double Devis::solde() const {
    return montantTotal() - montantTotal() * acomptePct / 100;
}

QDateTime Devis::dateValidite() const {
    return createdAt.addSecs(qint64(validiteJours) * 24 * 3600);
}

bool Devis::isExpire(const QDateTime& now) const {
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
        {u"acompteVerse"_s, montantTotal() * acomptePct / 100},
        {u"cautionVersee"_s, 0},
    };
    const IsoLocalTime iso;
    if (dateDebut)
        map.insert(u"dateDebut"_s, iso.write(*dateDebut));
    if (dateFin)
        map.insert(u"dateFin"_s, iso.write(*dateFin));
    return map;
}

namespace devis_model {

QList<Devis> loadDevis() {
    return decode(platform::preferences().getString(kStorageKey));
}

void saveDevis(const QList<Devis>& devis) {
    platform::preferences().setString(kStorageKey, json::compact(json::writeList(devis)));
}

} // namespace devis_model

// Every change starts from the list in the order it is shown, newest first.
QList<Devis> DevisNotifier::decodeStored(const std::optional<QString>& text) const {
    return newestFirst(decode(text));
}

QCoro::Task<> DevisNotifier::enregistrer(Devis devis) {
    // Named: GCC 12 destroys a temporary that spans a co_await twice.
    Change change = [devis](QList<Devis> list) { return newestFirst(upserted(std::move(list), devis)); };
    co_await apply(std::move(change));
}

const AsyncNotifierProvider<DevisNotifier> devisProvider;
