/*
 * Maps staff members to stored JSON and keeps one list of them per reservation on the device. The
 * functions in personnel_tab go through kPersonnel, which finds the list by reservation id. Adding
 * or removing passes on a single member, while savePersonnel passes on a whole list and so
 * overwrites scans recorded since that list was loaded. The provider at the end reads through
 * loadPersonnel.
 */
#include "features/evenement/personnel_membre.h"

#include "core/format/bidi_text.h"
#include "core/json/json_fields.h"
#include "features/evenement/event_lists.h"

using namespace Qt::StringLiterals;
using json::field;

namespace {

// Must read back each name that roleName writes, or a saved post would not survive the next load.
std::optional<RolePersonnel> roleFromName(const QString& name) {
    return RolePermissions::fromString(name);
}
QString roleName(RolePersonnel role) {
    return RolePermissions::nameOf(role);
}

const json::Table<PersonnelMembre> kMembre{
    "PersonnelMembre",
    {
        TAVIK_FIELDS(PersonnelMembre, id, nom),
        field(u"prenom"_s, &PersonnelMembre::prenom).orDefault(QString()),
        TAVIK_FIELDS(PersonnelMembre, telephone),
        json::enumField(u"poste"_s, &PersonnelMembre::poste,
                        {&roleFromName, &roleName, RolePersonnel::agentTerrain}),
        TAVIK_FIELDS(PersonnelMembre, reservationId, heureArriveePrev, heureDepartPrev, codeQr),
        field(u"arriveeReelle"_s, &PersonnelMembre::arriveeReelle, event_lists::KeptIsoTime{}),
        field(u"departReelle"_s, &PersonnelMembre::departReelle, event_lists::KeptIsoTime{}),
    }};

const event_lists::StoredList<PersonnelMembre> kPersonnel{QStringLiteral("personnel_"), "PersonnelMembre"};

} // namespace

PersonnelMembre::Presence PersonnelMembre::presence() const {
    // Departure is tested first because a member who has left normally has both times: arrived
    // 18:00 and left 23:00 gives parti, where testing the arrival first would give present.
    if (departReelle)
        return Presence::parti;
    return arriveeReelle ? Presence::present : Presence::attendu;
}

QString PersonnelMembre::nomComplet() const {
    const QString first = prenom.trimmed();
    const QString last = nom.trimmed();
    // With one part blank the other is returned alone, without a stray space: " Awa " and "" give
    // "Awa". Two blank parts give an empty string.
    if (first.isEmpty() || last.isEmpty())
        return first.isEmpty() ? last : first;
    // Two outside names side by side: each in its own isolate, so that a mark
    // one leaves open does not run over the other.
    return isolated(first) + u' ' + isolated(last);
}

TAVIK_JSON_IO(PersonnelMembre, kMembre)

namespace personnel_tab {

QString _spKey(const QString& reservationId) {
    return kPersonnel.key(reservationId);
}

QCoro::Task<QList<PersonnelMembre>> loadPersonnel(QString reservationId) {
    co_return kPersonnel.load(reservationId);
}

QCoro::Task<> savePersonnel(QString reservationId, QList<PersonnelMembre> list) {
    kPersonnel.save(reservationId, list);
    co_return;
}

void ajouterMembre(const QString& reservationId, const PersonnelMembre& membre) {
    kPersonnel.append(reservationId, membre);
}

void retirerMembre(const QString& reservationId, const QString& membreId) {
    kPersonnel.remove(reservationId, membreId);
}

PersonnelMembre nouveauMembre(const QString& reservationId) {
    PersonnelMembre m;
    m.id = event_lists::nouvelIdLocal();
    m.reservationId = reservationId;
    // Built from the id, so the id must be set first: id 17 in reservation r1 gives PERS_r1_17.
    // The member is not in the stored list until ajouterMembre is called.
    m.codeQr = event_lists::accessCode(kCodePrefix, reservationId, m.id);
    return m;
}

} // namespace personnel_tab

const FutureProviderFamily<QList<PersonnelMembre>, QString> personnelProvider{
    [](Ref, QString reservationId) { return personnel_tab::loadPersonnel(std::move(reservationId)); },
    {.autoDispose = true}};
