#include "features/evenement/gate_checkin.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/permissions/role_personnel.h"
#include "features/evenement/billetterie/ticket_office.h"
#include "features/evenement/event_lists.h"
#include "features/evenement/personnel_membre.h"
#include "features/evenement/prestataire.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "platform/whole_match.h"
#include "ui/theme/app_colors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace gate_checkin {

namespace {

_ScanResult failure(const QString& name, const QString& details) {
    return {false, name, std::nullopt, details, false};
}

QString text(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

bool unset(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    return v.isNull() || v.isUndefined();
}

struct Names {
    QString invalid; // fewer than three pieces
    QString noList;  // nothing stored for the reservation
    QString noMatch; // no such member in the list
};

// The key of the stored list the code's reservation names: the one it
// names exactly, else the only one it names loosely. None when there is none.
std::optional<QString> listKey(const QString& keyPrefix, const QString& reservationId) {
    QStringList keys;
    for (const QString& key : platform::preferences().keys())
        if (key.startsWith(keyPrefix))
            keys << key;
    return event_lists::pickScanned(
        keys, [&](const QString& key) { return key.mid(keyPrefix.size()) == reservationId; },
        [&](const QString& key) { return event_lists::typedAs(reservationId, key.mid(keyPrefix.size())); });
}

// Finds the scanned object in the stored list and lets `visit` change it; the
// whole list is written back (also when nothing changed). A list that cannot
// be read gives a failure and is left as it is. The list and the object are
// the ones the code names exactly, else the only ones it names loosely (a
// scanner's case or accents).
template <class Visit>
CheckIn checkIn(const QString& code, const QString& keyPrefix, const Names& names, Visit visit) {
    const std::optional<event_lists::ParsedCode> parsed = event_lists::parseCode(code);
    if (!parsed)
        return {failure(names.invalid, u"Format incorrect"_s), false};
    const std::optional<QString> key = listKey(keyPrefix, parsed->reservationId);
    if (!key)
        return {failure(names.noList, u"Réservation non trouvée"_s), false};
    CheckIn out;
    // The key always keeps its prefix; the store binds it as a parameter.
    platform::preferences().update(*key, [&](const std::optional<QString>& stored) -> std::optional<QString> {
        if (!stored) {
            out = {failure(names.noList, u"Réservation non trouvée"_s), false};
            return stored;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
        if (!doc.isArray()) {
            out = {failure(u"Erreur"_s, u"Liste illisible"_s), false};
            return stored;
        }
        QJsonArray list = doc.array();
        QList<qsizetype> indexes;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list[i].isObject()) {
                out = {failure(u"Erreur"_s, u"Liste illisible"_s), false};
                return stored;
            }
            indexes << i;
        }
        const auto namedBy = [&](qsizetype i, auto same) {
            const QJsonObject o = list[i].toObject();
            return same(text(o, u"id"_s), parsed->id) || same(text(o, u"codeQr"_s), code);
        };
        const std::optional<qsizetype> found = event_lists::pickScanned(
            indexes,
            [&](qsizetype i) {
                return namedBy(i, [](const QString& s, const QString& c) { return !s.isEmpty() && s == c; });
            },
            [&](qsizetype i) {
                return namedBy(i, [](const QString& s, const QString& c) {
                    return !s.isEmpty() && event_lists::typedAs(c, s);
                });
            });
        if (!found) {
            out = {failure(names.noMatch, u"QR non reconnu"_s), false};
            return stored;
        }
        QJsonObject o = list[*found].toObject();
        if (!visit(o, out))
            return stored;
        list[*found] = o;
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    });
    return out;
}

QString isoLocal(const QDateTime& now) {
    return now.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

QString hhmm(const QDateTime& now) {
    return now.toLocalTime().toString(u"HH:mm"_s);
}

// A stored time that is set but no date-time: the list is not what the gate can read.
bool unreadableTime(const QJsonObject& o, const QString& key) {
    return !unset(o, key) && !(o.value(key).isString() && event_lists::readTime(o.value(key).toString()));
}

// False, with the failure in `out`, when a time at one of `keys` cannot be read.
bool timesReadable(const QJsonObject& o, const QStringList& keys, CheckIn& out) {
    for (const QString& key : keys) {
        if (unreadableTime(o, key)) {
            out = {failure(u"Erreur"_s, u"Heure de pointage illisible"_s), false};
            return false;
        }
    }
    return true;
}

// Sets `key` to now when it is still unset, `details` saying when after `said`.
bool stamp(QJsonObject& o, const QString& key, const QDateTime& now, const QString& said, QString& details) {
    if (!unset(o, key))
        return false;
    o.insert(key, isoLocal(now));
    details = said + hhmm(now);
    return true;
}

} // namespace

CheckIn personnel(const QString& code, const QDateTime& now) {
    return checkIn(code, u"personnel_"_s,
                   {u"QR Personnel invalide"_s, u"Personnel inconnu"_s, u"Membre inconnu"_s},
                   [&](QJsonObject& o, CheckIn& out) {
                       if (!timesReadable(o, {u"arriveeReelle"_s, u"departReelle"_s}, out))
                           return false;
                       QString details;
                       out.arrival = stamp(o, u"arriveeReelle"_s, now, u"Arrivée à "_s, details);
                       if (!out.arrival && !stamp(o, u"departReelle"_s, now, u"Départ à "_s, details))
                           details = u"Déjà pointé (arrivée + départ)"_s;
                       // One isolate, each part balanced: a first name's own
                       // marks cannot reach the last name nor past it.
                       const QString name = QString(balancedDirections(text(o, u"prenom"_s)) + u' ' +
                                                    balancedDirections(text(o, u"nom"_s)))
                                                .trimmed();
                       out.result = {true, name.isEmpty() ? u"Personnel"_s : isolated(name),
                                     text(o, u"poste"_s), details, true};
                       return true;
                   });
}

CheckIn prestataire(const QString& code, const QDateTime& now) {
    return checkIn(
        code, u"prestataires_"_s,
        {u"QR Prestataire invalide"_s, u"Prestataire inconnu"_s, u"Prestataire inconnu"_s},
        [&](QJsonObject& o, CheckIn& out) {
            if (!timesReadable(o, {u"arriveeReelle"_s}, out))
                return false;
            QString details;
            out.arrival = stamp(o, u"arriveeReelle"_s, now, u"Arrivée enregistrée à "_s, details);
            if (!out.arrival)
                details = u"Déjà pointé à "_s + event_lists::hourOf(o.value(u"arriveeReelle"_s).toString());
            const QJsonValue nom = o.value(u"nom"_s);
            const QJsonValue type = o.value(u"type"_s);
            const QString typeName = type.isString() ? type.toString() : u"autre"_s;
            const TypePrestataire t = PH::typeFrom(typeName);
            // A known type by its label, any other as stored.
            const QString badge = PH::typeName(t) == typeName ? PH::typeLabel(t) : typeName;
            out.result = {
                true, u"PRESTATAIRE — "_s + (nom.isString() ? isolated(nom.toString()) : u"Prestataire"_s),
                badge, details, false};
            return true;
        });
}

std::optional<CheckIn> ticket(const QString& code, const QDateTime& now) {
    const std::optional<billetterie_tab::Entree> entree = billetterie_tab::entrer(code);
    if (!entree)
        return std::nullopt;
    const QString name = u"TICKET — "_s + isolated(entree->ticket.typeNom);
    if (!entree->first)
        return CheckIn{failure(name, u"Déjà entré"_s), false};
    return CheckIn{{true, name, std::nullopt, u"Entrée à "_s + hhmm(now), false}, false};
}

_ScanResult fromAnswer(const QJsonValue& answer) {
    if (!answer.isObject())
        throw FormatError(u"Réponse inattendue du serveur"_s);
    const QJsonObject o = answer.toObject();
    const auto optText = [&](const QString& key) -> std::optional<QString> {
        const QJsonValue v = o.value(key);
        return v.isString() ? std::optional(v.toString()) : std::nullopt;
    };
    return {o.value(u"succes"_s) == QJsonValue(true), optText(u"nom"_s).value_or(u"—"_s),
            optText(u"typeBadge"_s), optText(u"details"_s), false};
}

_ScanResult fromTicketAnswer(const QString& code, const QJsonValue& answer) {
    _ScanResult result = fromAnswer(answer);
    // A refusal with a reason of the backend's own (an unknown or closed
    // event, already used) says that reason. A bare refusal, or one that only
    // says the code itself is unknown ("Badge inconnu"), means the backend
    // never saw the ticket.
    const QJsonObject o = answer.toObject();
    static const QRegularExpression unknown = wholeTextPattern(
        u"(badge|ticket|billet|code|qr|code qr|qr code)s? (inconnue?s?|non reconnue?s?)\\.?"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString reason = o.value(u"details"_s).toString().simplified();
    if (result.success || o.value(u"nom"_s).isString())
        return result;
    if ((reason.isEmpty() || unknown.match(reason).hasMatch()) && !billetterie_tab::venduIci(code))
        return failure(u"Ticket inconnu"_s,
                       u"Ticket inconnu sur cet appareil : il a pu être vendu sur un autre appareil"_s);
    result.name = u"Ticket"_s; // what was refused, beside the backend's reason
    return result;
}

namespace {
// What a scan whose outcome is unknown says: it may have let the guest in.
const QString kEntryUncertain =
    u"Entrée peut-être enregistrée (réponse perdue) : scannez de nouveau avant de laisser entrer"_s;
// The backend's "Déjà entré" to the rescan after such a scan: the guest is in,
// by that scan or by another gate (its answer says no time), so the person in
// front of the agent is neither admitted nor plainly refused.
// A scan of a guest this device saw admitted before, its answer lost: it
// admitted no one, and the next scan's "Déjà entré" is that earlier entry.
const QString kEnteredBefore = u"Réponse perdue : invité déjà entré par un scan précédent de cet appareil"_s;
const QString kEnteredMaybeByTheLostScan = u"Déjà entré — peut-être au scan précédent de cet appareil "
                                           u"(réponse perdue) : vérifiez avant de laisser entrer"_s;
} // namespace

_ScanResult networkFailure(std::exception_ptr error) {
    return {false, u"Erreur réseau"_s, std::nullopt,
            userMessage(error, {.refusal = FailureTexts::Refusal::TextForm, .uncertain = kEntryUncertain}),
            false};
}

namespace {
// The gate's marks on the device (the account's values, one a code): a scan
// sent whose answer is not known ("portail_scan_perdu/<code>", from before it
// leaves: the program may stop before the answer, and the next start
// rescans), and a code answered "entered" ("portail_entre/<code>"). A store
// that fails leaves the scan without them: the gate goes on, and a rescan
// says no more than it knows.
QString lostKey(const QString& code) {
    return u"portail_scan_perdu/"_s + code;
}
QString admittedKey(const QString& code) {
    return u"portail_entre/"_s + code;
}
bool marked(const QString& key) {
    try {
        return platform::preferences().contains(key);
    } catch (const StorageException&) {
        return false;
    }
}
// On disk before the scan leaves when `durably`; an admission missed by a
// stop only makes a later rescan's answer the cautious one.
bool mark(const QString& key, bool durably) {
    try {
        if (durably)
            platform::preferences().updateDurably(
                key, [](const std::optional<QString>&) { return std::optional(QString()); });
        else
            platform::preferences().setString(key, QString());
        return true;
    } catch (const StorageException&) {
        return false;
    }
}
void unmark(const QString& key) {
    try {
        platform::preferences().remove(key);
    } catch (const StorageException&) {
    }
}
} // namespace

QCoro::Task<_ScanResult> checkOnline(QString code, QString agent) {
    // An earlier scan of the code may have let the guest in, unless the
    // device saw the guest admitted before it.
    const bool seenAdmitted = marked(admittedKey(code));
    const bool afterLost = marked(lostKey(code));
    const bool markedLost = !afterLost && !seenAdmitted && mark(lostKey(code), true);
    const QJsonObject body{{u"codeQr"_s, code}, {u"agentNom"_s, agent}};
    const bool ticket = code.startsWith(u"TKT_"_s, Qt::CaseInsensitive);
    _ScanResult answered;
    try {
        // Each scan is an action of its own, never taken for a retry of an
        // earlier one: a copy of a code scanned again gets the backend's own answer.
        const QJsonValue answer = co_await apiClient().post(
            u"/event/qr/scanner"_s, body, ApiClient::kDefaultTimeout, ApiClient::newIdempotencyKey());
        answered = ticket ? fromTicketAnswer(code, answer) : fromAnswer(answer);
    } catch (...) {
        if (markedLost && !mayHaveLanded(std::current_exception()))
            unmark(lostKey(code));
        if (seenAdmitted && uncertainWrite(std::current_exception()))
            co_return failure(u"Erreur réseau"_s, kEnteredBefore);
        co_return networkFailure(std::current_exception());
    }
    if (markedLost || afterLost)
        unmark(lostKey(code));
    if (afterLost && !seenAdmitted && !answered.success && answered.details == u"Déjà entré"_s)
        answered.details = kEnteredMaybeByTheLostScan;
    if (answered.success)
        mark(admittedKey(code), false);
    co_return answered;
}

QString badgeLabel(const QString& badge) {
    for (RolePersonnel r : RolePermissions::all())
        if (RolePermissions::nameOf(r) == badge)
            return RolePermissions::labelOf(r);
    return badge;
}

QColor badgeColour(const QString& badge, const AppColorsData& c) {
    if (badge == u"VIP"_s)
        return c.gold;
    if (badge == u"PRESSE"_s)
        return c.info;
    if (badge == u"ORGANISATEUR"_s)
        return c.success;
    for (RolePersonnel r : RolePermissions::all())
        if (RolePermissions::nameOf(r) == badge)
            return RolePermissions::colorOf(r);
    return c.textMuted;
}

} // namespace gate_checkin
