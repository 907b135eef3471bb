#pragma once

#include "core/device_data/stored_list_writer.h"
#include "ui/theme/app_colors.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// In pipeline order; the first four are the running (active) stages.
enum class EtapePipeline { nouveau, contacte, devisEnvoye, negociation, gagne, perdu };
enum class SourceProspect {
    boucheAOreille,
    instagram,
    whatsapp,
    lienReservation,
    recommandation,
    salon,
    autre
};
enum class MotifPerte { tropCher, datePrise, concurrent, sansSuite, autre };

// A stage's label and colour (a palette field, so it follows the theme).
struct EtapeInfo {
    EtapePipeline etape;
    QString name;
    QString label;
    QColor AppColorsData::*color;
};
// The six stages in pipeline order.
QList<EtapeInfo> etapeInfos();
EtapeInfo etapeInfo(EtapePipeline etape);
// The four active stages in pipeline order.
QList<EtapePipeline> etapesActives();

// Names and labels in display order.
QList<std::pair<SourceProspect, QString>> sourceLabels();
QList<std::pair<MotifPerte, QString>> motifPerteLabels();
QString sourceLabel(SourceProspect source);
QString motifPerteLabel(MotifPerte motif);

// A customer enquiry followed through the sales pipeline, kept on the device.
// Never changed in place: copyWith gives the changed copy, stamped as changed.
struct Prospect {
    QString id; // creation time in microseconds since the epoch
    QString nom;
    QString telephone;
    QString email;
    QString typeEvenement = QStringLiteral("mariage");
    QString nomEvenement;
    std::optional<QDateTime> dateSouhaitee;
    std::optional<QString> espaceId;
    std::optional<QString> espaceNom;
    double budgetEstime = 0; // FCFA
    SourceProspect source = SourceProspect::autre;
    EtapePipeline etape = EtapePipeline::nouveau;
    std::optional<MotifPerte> motifPerte;
    std::optional<QString> devisId;
    std::optional<QString> reservationRef; // carried unchanged
    std::optional<QDateTime> relanceLe;
    QString notes;
    QDateTime createdAt; // local time
    QDateTime updatedAt; // local time

    // What copyWith replaces; a member left empty keeps the current value.
    struct Changes {
        std::optional<QString> nom = {};
        std::optional<QString> telephone = {};
        std::optional<QString> email = {};
        std::optional<QString> typeEvenement = {};
        std::optional<QString> nomEvenement = {};
        std::optional<QDateTime> dateSouhaitee = {};
        bool clearDateSouhaitee = false;
        std::optional<QString> espaceId = {};
        std::optional<QString> espaceNom = {};
        bool clearEspace = false; // both space fields become none, whatever else is given
        std::optional<double> budgetEstime = {};
        std::optional<SourceProspect> source = {};
        std::optional<EtapePipeline> etape = {};
        std::optional<MotifPerte> motifPerte = {};
        std::optional<QString> devisId = {};
        std::optional<QDateTime> relanceLe = {};
        bool clearRelance = false;
        std::optional<QString> notes = {};
    };

    // A new prospect; its id and both time stamps from one reading of the clock.
    static Prospect nouveau();
    // updatedAt becomes now on the application's clock, so every copy is a change.
    Prospect copyWith(const Changes& changes) const;

    // Throws FormatError for an object without id, createdAt or updatedAt, with
    // a value of another kind than its key holds, or a date that does not read.
    static Prospect fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool estActif() const;
    // Active, with a follow-up date that is not after `now`.
    bool aRelancer(const QDateTime& now) const;
    bool aRelancer() const; // now on the application's clock

    bool operator==(const Prospect&) const = default;
};

namespace prospect_model {

inline const QString kStorageKey = QStringLiteral("crm_prospects");
inline constexpr const char* kRecordName = "Prospect";

// Unknown names read as the fallback: nouveau, autre, autre; no name as none.
EtapePipeline etapeFrom(const QString& name);
SourceProspect sourceFrom(const QString& name);
std::optional<MotifPerte> motifPerteFrom(const std::optional<QString>& name);
QString etapeName(EtapePipeline etape);
QString sourceName(SourceProspect source);
QString motifPerteName(MotifPerte motif);

// The stored prospects in stored order; empty when the key is absent. Throws
// FormatError for a damaged stored text (which is left as it is).
QList<Prospect> loadProspects();
void saveProspects(const QList<Prospect>& prospects);

} // namespace prospect_model

// The prospects of the device, most recently changed first (see RecentFirstListNotifier).
class ProspectsNotifier : public RecentFirstListNotifier<Prospect, &Prospect::updatedAt> {
protected:
    QString key() const override { return prospect_model::kStorageKey; }
    const char* recordName() const override { return prospect_model::kRecordName; }
};

extern const AsyncNotifierProvider<ProspectsNotifier> prospectsProvider;
