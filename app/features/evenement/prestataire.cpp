/*
 * Keeps the suppliers of a reservation on the device and provides the names, labels, icons and
 * colours they are stored and shown with. The JSON table and the PH lookups both draw on kTypes
 * and kStatuts, so a stored name and its label come from the same row. Functions in
 * prestataires_tab work through kPrestataires; marquerSolde and noter edit the list inside its
 * change call, on the stored list and not on a copy held by the screen. Only totaux works purely
 * on the list it is given.
 */
#include "features/evenement/prestataire.h"

#include "core/json/json_fields.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/event_lists.h"

#include <array>

using namespace Qt::StringLiterals;
using json::field;

namespace {

// The name is what JSON stores, so renaming one would orphan the records already saved with it. It
// is compared as Latin-1, whereas the label is decoded as UTF-8 and may carry accents. The colour
// is 0xAARRGGBB, here with full alpha.
struct TypeRow {
    TypePrestataire type;
    const char* name;
    const char* label;
    char32_t icon;
    QRgb color;
};
// The row order is also the order PH::types() returns. A new type needs a row here and a higher
// count in the array type.
constexpr std::array<TypeRow, 7> kTypes{{
    {TypePrestataire::dj, "dj", "DJ", event_icons::musicNote, 0xFF8B5CF6},
    {TypePrestataire::decorateur, "decorateur", "Décorateur", event_icons::formatPaint, 0xFFEC4899},
    {TypePrestataire::photographe, "photographe", "Photographe", event_icons::camera, 0xFF3B82F6},
    {TypePrestataire::traiteur, "traiteur", "Traiteur", event_icons::restaurant, 0xFFF59E0B},
    {TypePrestataire::securite, "securite", "Sécurité", event_icons::security, 0xFFEF4444},
    {TypePrestataire::animateur, "animateur", "Animateur", event_icons::celebration, 0xFF10B981},
    {TypePrestataire::autre, "autre", "Autre", event_icons::briefcase, 0xFF888899},
}};

// The colour is a pointer to a palette member, not a value, because the palette is only known when
// statutColor is called.
struct StatutRow {
    StatutPaiement statut;
    const char* name;
    const char* label;
    char32_t icon;
    QColor AppColorsData::*color;
};
// A new status must also be added to PH::statuts(), which does not read this table.
constexpr std::array<StatutRow, 3> kStatuts{{
    {StatutPaiement::nonPaye, "nonPaye", "Non payé", event_icons::moneyOff, &AppColorsData::error},
    {StatutPaiement::acompte, "acompte", "Acompte versé", event_icons::payments, &AppColorsData::warning},
    {StatutPaiement::solde, "solde", "Soldé", event_icons::checkCircle, &AppColorsData::success},
}};

// The match is exact and case-sensitive: "dj" is found, "DJ" is not. An unknown name gives
// nullopt, which leaves the choice of a fallback to the caller.
std::optional<TypePrestataire> typeFromName(const QString& name) {
    for (const TypeRow& r : kTypes)
        if (name == QLatin1String(r.name))
            return r.type;
    return std::nullopt;
}
std::optional<StatutPaiement> statutFromName(const QString& name) {
    for (const StatutRow& r : kStatuts)
        if (name == QLatin1String(r.name))
            return r.statut;
    return std::nullopt;
}

// A record without montantDevis reads as 0.0 and so adds nothing to the sums in totaux. The
// fallbacks autre and nonPaye are the ones PH::typeFrom and PH::statutFrom use; keep them alike.
const json::Table<Prestataire> kPrestataire{
    "Prestataire",
    {
        TAVIK_FIELDS(Prestataire, id, nom),
        json::enumField(u"type"_s, &Prestataire::type,
                        {&typeFromName, &PH::typeName, TypePrestataire::autre}),
        TAVIK_FIELDS(Prestataire, telephone, email),
        field(u"montantDevis"_s, &Prestataire::montantDevis).orDefault(0.0),
        json::enumField(u"statutPaiement"_s, &Prestataire::statutPaiement,
                        {&statutFromName, &PH::statutName, StatutPaiement::nonPaye}),
        TAVIK_FIELDS(Prestataire, heureArriveePrev, notes, reservationId, codeQr),
        field(u"arriveeReelle"_s, &Prestataire::arriveeReelle, event_lists::KeptIsoTime{}),
        TAVIK_FIELDS(Prestataire, note, commentaireNote),
    }};

const event_lists::StoredList<Prestataire> kPrestataires{QStringLiteral("prestataires_"), "Prestataire"};

} // namespace

// An empty argument means "keep the present value", so this can set a note or comment but cannot
// clear one. Passing only solde to a supplier noted 4 leaves the 4 in place.
Prestataire Prestataire::copyWith(std::optional<StatutPaiement> statut, std::optional<int> newNote,
                                  std::optional<QString> comment) const {
    Prestataire p = *this;
    if (statut)
        p.statutPaiement = *statut;
    if (newNote)
        p.note = newNote;
    if (comment)
        p.commentaireNote = comment;
    return p;
}

TAVIK_JSON_IO(Prestataire, kPrestataire)

const QHash<TypePrestataire, QString>& PH::typeLabels() {
    // Built once, on the first call, then shared; the returned reference stays valid for later
    // callers.
    static const QHash<TypePrestataire, QString> table = [] {
        QHash<TypePrestataire, QString> t;
        for (const TypeRow& r : kTypes)
            t.insert(r.type, QString::fromUtf8(r.label));
        return t;
    }();
    return table;
}

const QHash<TypePrestataire, char32_t>& PH::typeIcons() {
    static const QHash<TypePrestataire, char32_t> table = [] {
        QHash<TypePrestataire, char32_t> t;
        for (const TypeRow& r : kTypes)
            t.insert(r.type, r.icon);
        return t;
    }();
    return table;
}

const QHash<TypePrestataire, QColor>& PH::typeColors() {
    static const QHash<TypePrestataire, QColor> table = [] {
        QHash<TypePrestataire, QColor> t;
        for (const TypeRow& r : kTypes)
            t.insert(r.type, QColor::fromRgba(r.color));
        return t;
    }();
    return table;
}

char32_t PH::typeIcon(TypePrestataire type) {
    // The default covers a type without a row and repeats the icon of the autre row by hand, as
    // typeColor does with its colour. Change both places together.
    return typeIcons().value(type, event_icons::briefcase);
}

QColor PH::typeColor(TypePrestataire type) {
    return typeColors().value(type, QColor::fromRgba(0xFF888899));
}

QString PH::statutLabel(StatutPaiement statut) {
    for (const StatutRow& r : kStatuts)
        if (r.statut == statut)
            return QString::fromUtf8(r.label);
    return QString();
}

char32_t PH::statutIcon(StatutPaiement statut) {
    for (const StatutRow& r : kStatuts)
        if (r.statut == statut)
            return r.icon;
    return event_icons::circle;
}

// Looked up at each call and not cached like typeColors, since the result depends on the palette
// passed in: acompte gives that palette's warning colour.
QColor PH::statutColor(StatutPaiement statut, const AppColorsData& colors) {
    for (const StatutRow& r : kStatuts)
        if (r.statut == statut)
            return colors.*(r.color);
    return colors.textMuted;
}

QString PH::typeName(TypePrestataire type) {
    for (const TypeRow& r : kTypes)
        if (r.type == type)
            return QString::fromLatin1(r.name);
    // The fallback is itself a name typeFromName accepts, so whatever is written can be read back.
    return u"autre"_s;
}

QString PH::statutName(StatutPaiement statut) {
    for (const StatutRow& r : kStatuts)
        if (r.statut == statut)
            return QString::fromLatin1(r.name);
    return u"nonPaye"_s;
}

TypePrestataire PH::typeFrom(const QString& text) {
    return typeFromName(text).value_or(TypePrestataire::autre);
}

StatutPaiement PH::statutFrom(const QString& text) {
    return statutFromName(text).value_or(StatutPaiement::nonPaye);
}

const QList<TypePrestataire>& PH::types() {
    static const QList<TypePrestataire> all = [] {
        QList<TypePrestataire> l;
        for (const TypeRow& r : kTypes)
            l << r.type;
        return l;
    }();
    return all;
}

const QList<StatutPaiement>& PH::statuts() {
    // Listed by hand in the same order as kStatuts.
    static const QList<StatutPaiement> all{StatutPaiement::nonPaye, StatutPaiement::acompte,
                                           StatutPaiement::solde};
    return all;
}

namespace prestataires_tab {

QString _spKeyPrest(const QString& reservationId) {
    return kPrestataires.key(reservationId);
}

QCoro::Task<QList<Prestataire>> loadPrestataires(QString reservationId) {
    co_return kPrestataires.load(reservationId);
}

QCoro::Task<> savePrestataires(QString reservationId, QList<Prestataire> list) {
    kPrestataires.save(reservationId, list);
    co_return;
}

void ajouter(const QString& reservationId, const Prestataire& prestataire) {
    kPrestataires.append(reservationId, prestataire);
}

void supprimer(const QString& reservationId, const QString& id) {
    kPrestataires.remove(reservationId, id);
}

void marquerSolde(const QString& reservationId, const QString& id) {
    // The callback returns the list to be stored. An id that matches no supplier returns it
    // unchanged, so a supplier removed in the meantime is not brought back.
    kPrestataires.change(reservationId, [id](QList<Prestataire> list) {
        for (Prestataire& p : list)
            if (p.id == id)
                p = p.copyWith(StatutPaiement::solde);
        return list;
    });
}

void noter(const QString& reservationId, const QHash<QString, Notation>& notes) {
    kPrestataires.change(reservationId, [notes](QList<Prestataire> list) {
        // Suppliers without an entry in notes stay as they are. The nullopt keeps the payment
        // status, so noting a supplier cannot undo a settled payment.
        for (Prestataire& p : list)
            if (const auto it = notes.constFind(p.id); it != notes.constEnd())
                p = p.copyWith(std::nullopt, it->note, it->commentaire);
        return list;
    });
}

Prestataire nouveau(const QString& reservationId) {
    Prestataire p;
    p.id = event_lists::nouvelIdLocal();
    p.reservationId = reservationId;
    // The code contains the id, so it has to come after the id is set. Storing the new supplier is
    // left to ajouter.
    p.codeQr = event_lists::accessCode(kCodePrefix, reservationId, p.id);
    return p;
}

Totaux totaux(const QList<Prestataire>& list) {
    Totaux t;
    for (const Prestataire& p : list) {
        t.devis += p.montantDevis;
        // Only settled quotes count as paid: 500 soldé, 300 with a deposit and 200 unpaid give
        // devis 1000 and paye 500. The deposit adds nothing because the record holds no amount for
        // it.
        if (p.statutPaiement == StatutPaiement::solde)
            t.paye += p.montantDevis;
        // Tests whether a note is present, not its value, so a note of 0 would count as given.
        if (!p.note)
            ++t.nonNotes;
    }
    return t;
}

} // namespace prestataires_tab

// Each reservation id has its own entry. With autoDispose, watching it again after the last
// watcher has gone reads the store afresh.
const FutureProviderFamily<QList<Prestataire>, QString> prestatairesProvider{
    [](Ref, QString reservationId) { return prestataires_tab::loadPrestataires(std::move(reservationId)); },
    {.autoDispose = true}};
