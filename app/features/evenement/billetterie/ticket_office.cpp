#include "features/evenement/billetterie/ticket_office.h"

#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/json/json_fields.h"
#include "features/evenement/event_lists.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;
using json::field;

namespace {

const json::Table<TypeTicket> kType{"TypeTicket",
                                    {
                                        TAVIK_FIELDS(TypeTicket, id, nom, prix, quota),
                                        field(u"vendu"_s, &TypeTicket::vendu).orDefault(0),
                                    }};

const json::Table<TicketVendu> kTicket{"TicketVendu",
                                       {
                                           TAVIK_FIELDS(TicketVendu, id, typeId, typeNom, prix, codeQr),
                                           field(u"createdAt"_s, &TicketVendu::createdAt, json::IsoText{}),
                                           field(u"scanned"_s, &TicketVendu::scanned).orDefault(false),
                                       }};

const event_lists::StoredList<TypeTicket> kTypes{u"billetterie_types_"_s, "TypeTicket"};
const event_lists::StoredList<TicketVendu> kVentes{u"billetterie_ventes_"_s, "TicketVendu"};

} // namespace

TAVIK_JSON_IO(TypeTicket, kType)

TAVIK_JSON_IO(TicketVendu, kTicket)

namespace billetterie_tab {

QCoro::Task<QList<TypeTicket>> loadTypesTicket(QString reservationId) {
    co_return kTypes.load(reservationId);
}
QCoro::Task<> saveTypesTicket(QString reservationId, QList<TypeTicket> list) {
    kTypes.save(reservationId, list);
    co_return;
}
QCoro::Task<QList<TicketVendu>> loadTicketsVendus(QString reservationId) {
    co_return kVentes.load(reservationId);
}
QCoro::Task<> saveTicketsVendus(QString reservationId, QList<TicketVendu> list) {
    kVentes.save(reservationId, list);
    co_return;
}

QString asciiCapitals(const QString& nom) {
    // Decomposed, an accented letter is its plain letter and a mark, which is
    // dropped with every other character that is not a plain letter or digit.
    const QString decomposed = nom.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            out += c.toUpper();
        else if (u == 0x0153 || u == 0x0152) // œ, Œ
            out += u"OE"_s;
        else if (u == 0x00E6 || u == 0x00C6) // æ, Æ
            out += u"AE"_s;
        else if (u == 0x00DF || u == 0x1E9E) // ß, ẞ
            out += u"SS"_s;
    }
    return out;
}

QString codeTicket(const QString& reservationId, const QString& nom, qint64 ms) {
    // The name is cut so that any code fits a small QR code; the type is
    // told by the stored ticket, not by the code.
    QString code = u"TKT_"_s + reservationId.left(8) + u'_' + asciiCapitals(nom).left(kCodeNameLength) +
                   u'_' + QString::number(ms);
    for (int i = 0; i < 4; ++i)
        code += QString::number(QRandomGenerator::system()->bounded(9));
    return code;
}

TypeTicket creerType(const QString& reservationId, const QString& nom, double prix, int quota) {
    const TypeTicket type{QString::number(app_clock::now().toMSecsSinceEpoch()), nom, prix, quota, 0};
    kTypes.append(reservationId, type);
    return type;
}

std::optional<TicketVendu> vendre(const QString& reservationId, const QString& typeId) {
    // The counter first, on the types as stored now: a second click that comes
    // before the screen has redrawn finds the place already taken.
    std::optional<TypeTicket> sold;
    kTypes.change(reservationId, [&](QList<TypeTicket> types) {
        for (TypeTicket& t : types)
            if (t.id == typeId && !t.complet()) {
                ++t.vendu;
                sold = t;
                break;
            }
        return types;
    });
    if (!sold)
        return std::nullopt;
    const QDateTime now = app_clock::now();
    const QString code = codeTicket(reservationId, sold->nom, now.toMSecsSinceEpoch());
    const TicketVendu ticket{QString::number(app_clock::now().toMSecsSinceEpoch()),
                             sold->id,
                             sold->nom,
                             sold->prix,
                             code,
                             now.toString(Qt::ISODateWithMs),
                             false};
    kVentes.append(reservationId, ticket);
    return ticket;
}

namespace {

// A code's type and number, after its first `prefix` characters ("TKT_", the
// reservation's 8 and "_"): the number follows the last "_".
struct CodeParts {
    QString type;
    QString number;
};
std::optional<CodeParts> partsAfter(const QString& code, qsizetype prefix) {
    const QString rest = code.mid(prefix);
    const qsizetype last = rest.lastIndexOf(u'_');
    if (last < 0 || last + 1 == rest.size())
        return std::nullopt;
    return CodeParts{rest.left(last), rest.mid(last + 1)};
}

// Whether `scanned` is the code of the ticket stored as `stored`, both past
// the same `prefix`. Codes made before the plain ASCII ones hold the type's
// name with its accents ("ENTRÉE"), which a scanner types as its keyboard
// layout lets it ("é", "E") or not at all: the type is compared folded
// (accents, case, signs), or with the letters no keyboard types left out,
// never anything else. "TKT_" and the reservation's part are compared without
// their case (a scanner with Caps Lock on types "tkt_"); the number, digits
// that tell one ticket from another, must be the same.
bool sameTicket(const QString& scanned, const QString& stored, qsizetype prefix) {
    if (scanned == stored)
        return true;
    const std::optional<CodeParts> typed = partsAfter(scanned, prefix);
    const std::optional<CodeParts> sold = partsAfter(stored, prefix);
    if (!typed || !sold || typed->number != sold->number ||
        !stored.startsWith(scanned.left(prefix), Qt::CaseInsensitive))
        return false;
    const QString folded = asciiCapitals(typed->type);
    return folded == asciiCapitals(sold->type) || folded == asciiCapitals(event_lists::asciiOnly(sold->type));
}

struct Found {
    QString reservationId;
    QString codeQr;
};

// The tickets of the device `code` (trimmed) may name.
QList<Found> ticketsNamed(const QString& code) {
    QList<Found> matches;
    if (!code.startsWith(u"TKT_"_s, Qt::CaseInsensitive))
        return matches;
    for (const QString& key : platform::preferences().keys()) {
        if (!key.startsWith(kVentes.prefix()))
            continue;
        const QString reservationId = key.mid(kVentes.prefix().size());
        const QString prefix = u"TKT_"_s + reservationId.left(8) + u'_';
        if (!code.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        for (const TicketVendu& t : kVentes.load(reservationId))
            if (sameTicket(code, t.codeQr, prefix.size()))
                matches.append({reservationId, t.codeQr});
    }
    return matches;
}

} // namespace

bool venduIci(const QString& code) {
    return !ticketsNamed(code.trimmed()).isEmpty();
}

std::optional<Entree> entrer(const QString& typed) {
    const QString code = typed.trimmed();
    // The code names its reservation by the id's first 8 characters only, the
    // case of their letters lost when a scanner types with Caps Lock on. A
    // ticket matched that way is admitted only when no other ticket of the
    // device matches: an id whose letters differ only in case is another
    // reservation's.
    const QList<Found> matches = ticketsNamed(code);
    const std::optional<Found> chosen = event_lists::pickScanned(
        matches, [&](const Found& f) { return f.codeQr == code; }, [](const Found&) { return true; });
    if (!chosen)
        return std::nullopt;
    std::optional<Entree> found;
    kVentes.change(chosen->reservationId, [&](QList<TicketVendu> list) {
        for (TicketVendu& t : list) {
            if (t.codeQr != chosen->codeQr)
                continue;
            found = Entree{t, !t.scanned};
            t.scanned = true;
            break;
        }
        return list;
    });
    return found;
}

QString whatsAppText(const TicketVendu& ticket, const QString& nomEvenement) {
    return QStringList{u"*🎫 Ticket "_s + isolated(ticket.typeNom) + u'*',
                       u"Événement : "_s + isolated(nomEvenement),
                       u"Code : "_s + ticket.codeQr,
                       QString(),
                       u"_Présentez ce QR code à l'entrée_"_s,
                       u"_Tavik Event_"_s}
        .join(u'\n');
}

Summary summary(const QList<TypeTicket>& types) {
    Summary s;
    for (const TypeTicket& t : types) {
        s.revenus += t.vendu * t.prix;
        s.vendus += t.vendu;
        s.quota += t.quota;
    }
    return s;
}

} // namespace billetterie_tab

const FutureProviderFamily<QList<TypeTicket>, QString> typesTicketProvider{
    [](Ref, QString reservationId) { return billetterie_tab::loadTypesTicket(std::move(reservationId)); },
    {.autoDispose = true}};
const FutureProviderFamily<QList<TicketVendu>, QString> ticketsVendusProvider{
    [](Ref, QString reservationId) { return billetterie_tab::loadTicketsVendus(std::move(reservationId)); },
    {.autoDispose = true}};
