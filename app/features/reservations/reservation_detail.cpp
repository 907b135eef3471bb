#include "features/reservations/reservation_detail.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/json/json_fields.h"
#include "core/json/json_text.h"
#include "core/session/impersonation_notifier.h"
#include "features/reservations/reservation_fiche.h"
#include "features/reservations/reservation_record.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <algorithm>

const FutureProviderFamily<QJsonObject, QString> reservationDetailProvider{
    [](Ref, QString id) -> QCoro::Task<QJsonObject> {
        const QString path = QStringLiteral("/event/reservations/") + pathSegment(id);
        const QJsonValue answer = co_await apiClient().getCached(path);
        if (!answer.isObject())
            throw FormatError(QStringLiteral("Réponse inattendue du serveur"));
        co_return answer.toObject();
    },
    {.autoDispose = true}};

QCoro::Task<> ReservationDetailApi::changerStatut(QString id, QString statut) {
    const QString path = QStringLiteral("/event/reservations/%1/statut").arg(pathSegment(id));
    QJsonObject body;
    body.insert(QStringLiteral("statut"), statut);
    co_await m_client.patch(path, body);
}

QCoro::Task<> ReservationDetailApi::ajouterPaiement(QJsonObject transaction, ActionKey key) {
    const QString id = transaction.value(QStringLiteral("reservationId")).toString();
    ApiClient* client = &m_client;
    co_await key.send(
        [client, transaction](QString k) -> QCoro::Task<QJsonValue> {
            co_return co_await client->post(QStringLiteral("/event/finance/transactions"), transaction,
                                            ApiClient::kDefaultTimeout, k);
        },
        reservation_detail::paiementAction(transaction),
        [this, id, transaction]() -> QCoro::Task<bool> {
            co_return co_await paiementPresent(id, transaction);
        });
}

QCoro::Task<bool> ReservationDetailApi::paiementPresent(QString id, QJsonObject transaction) {
    const QJsonValue resa = co_await m_client.get(QStringLiteral("/event/reservations/") + pathSegment(id));
    co_return listePaiement(resa.toObject(), transaction);
}

namespace {

// Whether `listed`, a moment as a backend gives it back, is `sent` at the
// precision the list keeps: to the millisecond, or, when no moment of the list
// has a fraction, to the second (cut off or rounded, as a column without one
// stores it). The precision is the list's, not one moment's: in a list that
// keeps milliseconds a moment at .000 is a moment at .000, not ours cut off.
bool sameMoment(const QDateTime& listed, const QDateTime& sent, bool toTheSecond) {
    if (listed == sent)
        return true;
    if (!toTheSecond)
        return false;
    const qint64 ms = sent.toMSecsSinceEpoch();
    const qint64 second = ms - ms % 1000;
    const qint64 at = listed.toMSecsSinceEpoch();
    return at == second || at == second + (ms % 1000 >= 500 ? 1000 : 0);
}

} // namespace

bool ReservationDetailApi::listePaiement(const QJsonObject& reservation, const QJsonObject& transaction) {
    // Both read as the history reads a payment, so that what it lists is what
    // is found here. The moment names the payment: a createdAt that is the
    // backend's own clock is not the moment sent and finds nothing, lest
    // another device's payment of the same amount be taken for this one.
    const Paiement sent = Paiement::fromJson(transaction);
    if (!sent.datePaiement)
        return false;
    const QList<Paiement> listed = ReservationFiche::paiements(reservation);
    const bool toTheSecond = std::none_of(listed.cbegin(), listed.cend(), [](const Paiement& paid) {
        const std::optional<QDateTime> moment = paid.moment();
        return moment && moment->time().msec() != 0;
    });
    for (const Paiement& paid : listed) {
        const std::optional<QDateTime> moment = paid.moment();
        if (moment && sameMoment(*moment, *sent.datePaiement, toTheSecond) && paid.montant == sent.montant &&
            paid.modePaiement == sent.modePaiement && paid.libelle == sent.libelle)
            return true;
    }
    return false;
}

QString PaiementsIncertains::name(const QString& action) const {
    // A payment made while viewing another account is that account's action.
    const QString viewed = ImpersonationNotifier::instance().viewed().value_or(QString());
    const QByteArray digest =
        QCryptographicHash::hash((viewed + QLatin1Char('\n') + action).toUtf8(), QCryptographicHash::Sha1);
    return m_id + QLatin1Char('/') + QString::fromLatin1(digest.toHex());
}

ActionKey PaiementsIncertains::key(const QString& action) const {
    ActionKey key = ActionKey::kept(QStringLiteral("paiement/") + name(action), 0,
                                    {QStringLiteral("/event/reservations/") + pathSegment(m_id)});
    // Earlier versions kept one key for the reservation: a payment sent
    // without an answer before the update is sent again under it.
    key.adopt(QStringLiteral("paiement/") + m_id, action);
    return key;
}

namespace {
// Where a payment sent is kept while its outcome is unknown: beside its key.
const QString kIncertain = QStringLiteral("paiement_incertain/");

std::optional<QJsonObject> storedPaiement(const QString& name) {
    const std::optional<QString> stored = platform::preferences().getString(name);
    const QJsonObject transaction = QJsonDocument::fromJson(stored.value_or(QString()).toUtf8()).object();
    if (transaction.isEmpty())
        return std::nullopt;
    return transaction;
}
} // namespace

std::optional<QJsonObject> PaiementsIncertains::sent(const QString& action) const {
    return storedPaiement(kIncertain + name(action));
}

QList<QJsonObject> PaiementsIncertains::all() const {
    QList<QJsonObject> found;
    const QString prefix = kIncertain + m_id + QLatin1Char('/');
    for (const QString& stored : platform::preferences().keys()) {
        if (!stored.startsWith(prefix))
            continue;
        // Those made while viewing another account go by other names.
        const std::optional<QJsonObject> transaction = storedPaiement(stored);
        if (transaction && kIncertain + name(reservation_detail::paiementAction(*transaction)) == stored)
            found << *transaction;
    }
    return found;
}

void PaiementsIncertains::keep(const QJsonObject& transaction) {
    const QString text = QString::fromUtf8(QJsonDocument(transaction).toJson(QJsonDocument::Compact));
    platform::preferences().updateDurably(kIncertain + name(reservation_detail::paiementAction(transaction)),
                                          [&text](const std::optional<QString>&) { return text; });
}

void PaiementsIncertains::settle(const QJsonObject& transaction) {
    const QString action = reservation_detail::paiementAction(transaction);
    platform::preferences().remove(kIncertain + name(action));
    key(action).settle();
}

namespace {

// The signed-in user in an answer of "/auth/me": its "user" object, or the
// answer itself when it has none.
QJsonObject userOf(const QJsonValue& answer) {
    const QJsonObject object = answer.toObject();
    const QJsonValue user = object.value(QStringLiteral("user"));
    return user.isObject() ? user.toObject() : object;
}

// A text of the record as a person reads it; `fallback` when absent or null.
QString textOf(const QJsonObject& record, const QString& key, const QString& fallback) {
    const QJsonValue value = record.value(key);
    return value.isUndefined() || value.isNull() ? fallback : json_text::plain(value);
}

} // namespace

QCoro::Task<QString> ReservationDetailApi::utilisateurId() {
    const QJsonValue me = co_await m_client.get(QStringLiteral("/auth/me"));
    const QJsonValue id = userOf(me).value(QStringLiteral("id"));
    if (!id.isString())
        throw FormatError(QStringLiteral("Utilisateur inconnu"));
    co_return id.toString();
}

QCoro::Task<QString> ReservationDetailApi::nomProprietaire() {
    try {
        // The answer's own "nom" only: the signed-in user's names may be those
        // of a member of the team, not of the landlord.
        const QJsonValue me = co_await m_client.get(QStringLiteral("/auth/me"));
        const QJsonValue nom = me.toObject().value(QStringLiteral("nom"));
        if (nom.isString())
            co_return nom.toString();
    } catch (...) {
        // Offline, refused or malformed: the contract still opens.
    }
    co_return reservation_detail::kProprietaire;
}

namespace reservation_detail {

const QStringList& statuts() {
    static const QStringList codes{QStringLiteral("OPTION"), QStringLiteral("CONFIRME"),
                                   QStringLiteral("TERMINE"), QStringLiteral("ANNULE")};
    return codes;
}

const QList<ModePaiement>& modesPaiement() {
    static const QList<ModePaiement> modes{
        {QStringLiteral("especes"), QStringLiteral("Espèces")},
        {QStringLiteral("virement"), QStringLiteral("Virement")},
        {QStringLiteral("mobile_money"), QStringLiteral("Mobile Money")},
        {QStringLiteral("carte"), QStringLiteral("Carte")},
        {QStringLiteral("cheque"), QStringLiteral("Chèque")},
    };
    return modes;
}

QString modeLabel(const QString& code) {
    if (code.isEmpty())
        return reservation_record::kNone;
    for (const ModePaiement& mode : modesPaiement())
        if (mode.code == code)
            return mode.label;
    return code;
}

QString paiementAction(const QString& libelle, const QString& montant, const QString& modePaiement) {
    return QStringList{libelle.trimmed(), montant, modePaiement}.join(QLatin1Char('\n'));
}

QString paiementAction(const QJsonObject& transaction) {
    return paiementAction(transaction.value(QStringLiteral("libelle")).toString(),
                          QString::number(transaction.value(QStringLiteral("montant")).toDouble(), 'f', 0),
                          transaction.value(QStringLiteral("modePaiement")).toString());
}

QJsonObject paiement(const QString& libelle, const QString& montant, const QString& modePaiement,
                     const QString& reservationId, const QString& userId, const QDateTime& now) {
    bool ok = false;
    const double value = montant.toDouble(&ok);
    if (!ok)
        throw FormatError(QStringLiteral("Montant invalide : « %1 »").arg(isolated(montant)));
    return QJsonObject{
        {QStringLiteral("libelle"), libelle.trimmed()},
        {QStringLiteral("type"), QStringLiteral("ENTREE")},
        {QStringLiteral("categorie"), QStringLiteral("reservation")},
        {QStringLiteral("montant"), value},
        {QStringLiteral("modePaiement"), modePaiement},
        {QStringLiteral("reservationId"), reservationId},
        {QStringLiteral("datePaiement"), now.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("recordedByUserId"), userId},
    };
}

QString staffLogin(const QJsonObject& resa) {
    const QString reference = textOf(resa, QStringLiteral("reference"), QStringLiteral("REF")).toLower();
    QString login = QStringLiteral("staff_");
    for (const QChar c : reference)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            login += c;
    return login;
}

QString staffPin() {
    QString pin;
    for (int i = 0; i < 6; ++i)
        pin += QChar(QLatin1Char('0').unicode() + QRandomGenerator::system()->bounded(10));
    return pin;
}

QString staffInvitation(const QJsonObject& resa, const QString& login, const QString& pin) {
    QStringList lines{
        QStringLiteral("*Invitation Personnel – Tavik Event*"),
        QString(),
        QStringLiteral("Bonjour,"),
        QString(),
        QStringLiteral("Vous êtes invité(e) à rejoindre l'équipe pour :"),
        QStringLiteral("*Événement :* ") +
            isolated(textOf(resa, QStringLiteral("nomEvenement"), QStringLiteral("l'événement"))),
        QStringLiteral("*Lieu :* ") + isolated(textOf(resa.value(QStringLiteral("espace")).toObject(),
                                                      QStringLiteral("nom"), reservation_record::kNone)),
    };
    if (const std::optional<QDateTime> debut =
            json::LocalDateTime{}.read(resa.value(QStringLiteral("dateDebut"))))
        lines << QStringLiteral("*Date :* ") + QLocale(QLocale::French, QLocale::France)
                                                   .toString(*debut, QStringLiteral("dd MMM yyyy 'à' HH:mm"));
    lines << QString() << QStringLiteral("*Identifiants provisoires*") << QStringLiteral("Login : ") + login
          << QStringLiteral("Code PIN : ") + pin << QString()
          << QStringLiteral("Présentez ces identifiants à l'entrée le jour J.") << QString()
          << QStringLiteral("_Tavik Event_");
    return lines.join(QLatin1Char('\n'));
}

} // namespace reservation_detail
