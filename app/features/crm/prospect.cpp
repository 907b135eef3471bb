/*
 * Turns prospects into stored JSON and back, and holds the rules on their stages, labels and
 * follow-up dates. Each enum value has two texts: a stored name, which must stay stable, and a
 * French label for display. The JSON table reaches the stored names through the small lookup
 * functions, and the prospect_model functions use the same lookups with a fallback. A changed
 * prospect comes from copyWith, whose new updatedAt is also the sort key of the notifier's list.
 */
#include "features/crm/prospect.h"

#include "core/clock.h"
#include "core/device_data/local_time_ids.h"
#include "core/given.h"
#include "core/json/json_fields.h"
#include "core/named_values.h"

using namespace Qt::StringLiterals;

namespace {

// The stages' stored names, as etapeInfos() gives them.
const NamedValues<EtapePipeline>& etapeNames() {
    // Built on the first call and then kept. Taking the names from etapeInfos() leaves one place
    // to edit when a stage is added, and the local static avoids any dependence on the order in
    // which globals are initialised.
    static const NamedValues<EtapePipeline> names = [] {
        NamedValues<EtapePipeline> table;
        for (const EtapeInfo& info : etapeInfos())
            table.append({info.etape, info.name});
        return table;
    }();
    return names;
}

// These spellings are written to the device. Renaming one would make entries already stored under
// the old spelling unknown, and sourceFrom would then read them as autre.
const NamedValues<SourceProspect> kSourceNames{{SourceProspect::boucheAOreille, u"boucheAOreille"_s},
                                               {SourceProspect::instagram, u"instagram"_s},
                                               {SourceProspect::whatsapp, u"whatsapp"_s},
                                               {SourceProspect::lienReservation, u"lienReservation"_s},
                                               {SourceProspect::recommandation, u"recommandation"_s},
                                               {SourceProspect::salon, u"salon"_s},
                                               {SourceProspect::autre, u"autre"_s}};

// Stored spellings again, apart from the wording in motifPerteLabels(), which can change without
// touching stored data.
const NamedValues<MotifPerte> kMotifNames{{MotifPerte::tropCher, u"tropCher"_s},
                                          {MotifPerte::datePrise, u"datePrise"_s},
                                          {MotifPerte::concurrent, u"concurrent"_s},
                                          {MotifPerte::sansSuite, u"sansSuite"_s},
                                          {MotifPerte::autre, u"autre"_s}};

using named_values::textOf;
using named_values::valueOf;

// An unknown name gives an empty optional here, which lets each caller pick its own fallback.
std::optional<EtapePipeline> etapeByName(const QString& name) {
    return valueOf(etapeNames(), name);
}
std::optional<SourceProspect> sourceByName(const QString& name) {
    return valueOf(kSourceNames, name);
}
std::optional<MotifPerte> motifByName(const QString& name) {
    return valueOf(kMotifNames, name);
}

using json::field;
using local_time_ids::IsoLocalTime;

// One row per JSON key, used for both reading and writing. Rows with orDefault accept an object
// without that key, so entries lacking it still load; id has no such default. The enum rows pair a
// name-to-value function with its inverse and must name two functions of the same enum. A new
// member of Prospect is neither saved nor loaded until it has a row here.
const json::Table<Prospect> kProspect{
    prospect_model::kRecordName,
    {
        TAVIK_FIELDS(Prospect, id),
        field(u"nom"_s, &Prospect::nom).orDefault(QString()),
        field(u"telephone"_s, &Prospect::telephone).orDefault(QString()),
        field(u"email"_s, &Prospect::email).orDefault(QString()),
        field(u"typeEvenement"_s, &Prospect::typeEvenement).orDefault(u"mariage"_s),
        field(u"nomEvenement"_s, &Prospect::nomEvenement).orDefault(QString()),
        field(u"dateSouhaitee"_s, &Prospect::dateSouhaitee, IsoLocalTime{}),
        TAVIK_FIELDS(Prospect, espaceId, espaceNom),
        field(u"budgetEstime"_s, &Prospect::budgetEstime).orDefault(0.0),
        json::enumField(u"source"_s, &Prospect::source,
                        {&sourceByName, &prospect_model::sourceName, SourceProspect::autre}),
        json::enumField(u"etape"_s, &Prospect::etape,
                        {&etapeByName, &prospect_model::etapeName, EtapePipeline::nouveau}),
        field(u"motifPerte"_s, &Prospect::motifPerte,
              json::Enum<MotifPerte>{&motifByName, &prospect_model::motifPerteName, MotifPerte::autre}),
        TAVIK_FIELDS(Prospect, devisId, reservationRef),
        field(u"relanceLe"_s, &Prospect::relanceLe, IsoLocalTime{}),
        field(u"notes"_s, &Prospect::notes).orDefault(QString()),
        field(u"createdAt"_s, &Prospect::createdAt, IsoLocalTime{}),
        field(u"updatedAt"_s, &Prospect::updatedAt, IsoLocalTime{}),
    }};

} // namespace

// The order must match the declaration order of EtapePipeline, because etapeInfo() uses the enum
// value as an index. The board also lays out its columns in this order.
QList<EtapeInfo> etapeInfos() {
    return {
        {EtapePipeline::nouveau, u"nouveau"_s, u"Nouveau"_s, &AppColorsData::textMuted},
        {EtapePipeline::contacte, u"contacte"_s, u"Contacté"_s, &AppColorsData::info},
        {EtapePipeline::devisEnvoye, u"devisEnvoye"_s, u"Devis envoyé"_s, &AppColorsData::warning},
        {EtapePipeline::negociation, u"negociation"_s, u"Négociation"_s, &AppColorsData::gold},
        {EtapePipeline::gagne, u"gagne"_s, u"Gagné"_s, &AppColorsData::success},
        {EtapePipeline::perdu, u"perdu"_s, u"Perdu"_s, &AppColorsData::error},
    };
}

// Uses the stage's number as its position: negociation is 3, so it gets the fourth entry. A stage
// added to the enum but not to the list would index past the end.
EtapeInfo etapeInfo(EtapePipeline etape) {
    const QList<EtapeInfo> infos = etapeInfos();
    return infos.at(qsizetype(etape));
}

QList<EtapePipeline> etapesActives() {
    return {EtapePipeline::nouveau, EtapePipeline::contacte, EtapePipeline::devisEnvoye,
            EtapePipeline::negociation};
}

QList<std::pair<SourceProspect, QString>> sourceLabels() {
    return {{SourceProspect::boucheAOreille, u"Bouche-à-oreille"_s},
            {SourceProspect::instagram, u"Instagram"_s},
            {SourceProspect::whatsapp, u"WhatsApp"_s},
            {SourceProspect::lienReservation, u"Lien de réservation"_s},
            {SourceProspect::recommandation, u"Recommandation"_s},
            {SourceProspect::salon, u"Salon / événement"_s},
            {SourceProspect::autre, u"Autre"_s}};
}

QList<std::pair<MotifPerte, QString>> motifPerteLabels() {
    return {{MotifPerte::tropCher, u"Budget trop élevé"_s},
            {MotifPerte::datePrise, u"Date déjà prise"_s},
            {MotifPerte::concurrent, u"Parti chez un concurrent"_s},
            {MotifPerte::sansSuite, u"Sans suite"_s},
            {MotifPerte::autre, u"Autre"_s}};
}

// Searches the pairs by value, so the display order of sourceLabels() can change freely.
QString sourceLabel(SourceProspect source) {
    return textOf(sourceLabels(), source);
}

QString motifPerteLabel(MotifPerte motif) {
    return textOf(motifPerteLabels(), motif);
}

// Copying createdAt instead of reading the clock again keeps the two stamps equal on a new record.
Prospect Prospect::nouveau() {
    Prospect p = local_time_ids::newRecord<Prospect>();
    p.updatedAt = p.createdAt;
    return p;
}

// Starts from a full copy and overwrites only what the changes carry. An empty optional means
// "keep", so emptying a date needs its own flag: {.etape = gagne, .clearRelance = true} sets the
// stage, drops the follow-up date and leaves the rest. The id, createdAt and reservationRef have
// no counterpart in Changes and pass through as they are.
Prospect Prospect::copyWith(const Changes& c) const {
    Prospect p = *this;
    takeIfGiven(p.nom, c.nom);
    takeIfGiven(p.telephone, c.telephone);
    takeIfGiven(p.email, c.email);
    takeIfGiven(p.typeEvenement, c.typeEvenement);
    takeIfGiven(p.nomEvenement, c.nomEvenement);
    takeOrClear(p.dateSouhaitee, c.dateSouhaitee, c.clearDateSouhaitee);
    takeIfGiven(p.budgetEstime, c.budgetEstime);
    takeIfGiven(p.source, c.source);
    takeIfGiven(p.etape, c.etape);
    takeIfGiven(p.motifPerte, c.motifPerte);
    takeIfGiven(p.devisId, c.devisId);
    takeOrClear(p.relanceLe, c.relanceLe, c.clearRelance);
    takeIfGiven(p.notes, c.notes);
    // The space's id and name are handled together, with clearEspace, so that they don't drift
    // apart.
    takeSpaceIfGiven(p, c);
    p.updatedAt = app_clock::now();
    return p;
}

TAVIK_JSON_IO(Prospect, kProspect)

bool Prospect::estActif() const {
    return etapesActives().contains(etape);
}

// The bound is inclusive. With a follow-up at 12 May 00:00, the prospect is due at 12 May 00:00
// and still at 09:30, but not at 11 May 23:59. A won or lost prospect is never due, even with a
// past date.
bool Prospect::aRelancer(const QDateTime& now) const {
    return estActif() && relanceLe && *relanceLe <= now;
}

bool Prospect::aRelancer() const {
    return aRelancer(app_clock::now());
}

namespace prospect_model {

EtapePipeline etapeFrom(const QString& name) {
    return etapeByName(name).value_or(EtapePipeline::nouveau);
}

SourceProspect sourceFrom(const QString& name) {
    return sourceByName(name).value_or(SourceProspect::autre);
}

// Keeps "no reason" apart from "unknown reason": no name gives none, "tropCher" gives tropCher,
// and a name missing from the table gives autre.
std::optional<MotifPerte> motifPerteFrom(const std::optional<QString>& name) {
    if (!name)
        return std::nullopt;
    return motifByName(*name).value_or(MotifPerte::autre);
}

QString etapeName(EtapePipeline etape) {
    return textOf(etapeNames(), etape);
}

QString sourceName(SourceProspect source) {
    return textOf(kSourceNames, source);
}

QString motifPerteName(MotifPerte motif) {
    return textOf(kMotifNames, motif);
}

QList<Prospect> loadProspects() {
    return stored_list_writer::load<Prospect>(kStorageKey, kRecordName);
}

void saveProspects(const QList<Prospect>& prospects) {
    stored_list_writer::save(kStorageKey, prospects);
}

} // namespace prospect_model

// The extern declaration in the header gives this const object external linkage; without it, const
// at namespace scope would make it private to this file.
const AsyncNotifierProvider<ProspectsNotifier> prospectsProvider;
