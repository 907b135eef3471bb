#pragma once

#include "core/providers/provider.h"
#include "ui/theme/app_colors.h"

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The kinds of supplier, in the order of the add sheet's chips.
enum class TypePrestataire { dj, decorateur, photographe, traiteur, securite, animateur, autre };
// Payment states, in the order of the add sheet's choices.
enum class StatutPaiement { nonPaye, acompte, solde };

// One outside supplier of one event, kept on the device with its
// reservation's list. Only its payment status and its rating change after
// creation; the gate writes its arrival into the stored list.
struct Prestataire {
    QString id; // digits only
    QString nom;
    TypePrestataire type = TypePrestataire::autre;
    std::optional<QString> telephone;
    std::optional<QString> email;
    double montantDevis = 0; // FCFA
    StatutPaiement statutPaiement = StatutPaiement::nonPaye;
    std::optional<QString> heureArriveePrev; // "HH:mm"
    std::optional<QString> notes;
    QString reservationId;
    QString codeQr;                       // "PREST_<reservationId>_<id>"
    std::optional<QString> arriveeReelle; // ISO-8601, as stored
    std::optional<int> note;              // 1 to 5
    std::optional<QString> commentaireNote;

    // An argument left empty keeps the current value.
    Prestataire copyWith(std::optional<StatutPaiement> statutPaiement = std::nullopt,
                         std::optional<int> note = std::nullopt,
                         std::optional<QString> commentaireNote = std::nullopt) const;

    // Throws FormatError for an object without one of its required texts or
    // with a value of another kind.
    static Prestataire fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const Prestataire&) const = default;
};

// Labels, icons and colours of the supplier types and payment states.
class PH {
public:
    static const QHash<TypePrestataire, QString>& typeLabels();
    static const QHash<TypePrestataire, char32_t>& typeIcons();
    static const QHash<TypePrestataire, QColor>& typeColors();
    static QString statutLabel(StatutPaiement statut);
    static char32_t statutIcon(StatutPaiement statut);
    static QColor statutColor(StatutPaiement statut, const AppColorsData& colors);

    static QString typeLabel(TypePrestataire type) { return typeLabels().value(type); }
    static char32_t typeIcon(TypePrestataire type);
    static QColor typeColor(TypePrestataire type);

    static QString typeName(TypePrestataire type);
    static QString statutName(StatutPaiement statut);
    // Exact names; anything else reads as autre / nonPaye.
    static TypePrestataire typeFrom(const QString& text);
    static StatutPaiement statutFrom(const QString& text);
    static const QList<TypePrestataire>& types();
    static const QList<StatutPaiement>& statuts();
};

namespace prestataires_tab {

inline const QString kCodePrefix = QStringLiteral("PREST");

QString _spKeyPrest(const QString& reservationId);

// The stored list in stored order; empty when absent. Throws FormatError for a
// damaged stored text, which is left as it is.
QCoro::Task<QList<Prestataire>> loadPrestataires(QString reservationId);
// Replaces the stored list whole.
QCoro::Task<> savePrestataires(QString reservationId, QList<Prestataire> list);

// The tab's changes: each re-reads the stored list and applies itself by id in
// one transaction, so the arrivals the gate recorded since the tab loaded stay.
// A damaged stored list throws FormatError and is left as it is.
void ajouter(const QString& reservationId, const Prestataire& prestataire);
void supprimer(const QString& reservationId, const QString& id);
void marquerSolde(const QString& reservationId, const QString& id);
// Per supplier id: its rating and optional comment.
struct Notation {
    int note = 0;
    std::optional<QString> commentaire;
};
void noter(const QString& reservationId, const QHash<QString, Notation>& notes);

// A new supplier of the reservation with a fresh id and its access code.
Prestataire nouveau(const QString& reservationId);

struct Totaux {
    double devis = 0;
    double paye = 0;
    double reste() const { return devis - paye; }
    int nonNotes = 0;
};
Totaux totaux(const QList<Prestataire>& list);

} // namespace prestataires_tab

extern const FutureProviderFamily<QList<Prestataire>, QString> prestatairesProvider;
