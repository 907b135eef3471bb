/*
 * Names the account whose lists the device holds, counts its unsent work and asks whether another
 * sign-in may go on. The counts come from setAsideBySession(); when any() holds for them, they are
 * meant for confirmSettingAside(), which words them and returns the user's choice. The work is not
 * set aside here: a true answer only lets the caller continue.
 */
#include "features/auth/account_switch.h"

#include "core/format/bidi_text.h"
#include "core/offline/pending_write.h"
#include "core/providers/provider_container.h"
#include "core/session/session_policy.h"
#include "features/pos/pos_session.h"
#include "features/pos/pos_sync_service.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace account_switch {

namespace {

// Longer names are cut: a name without spaces cannot wrap.
constexpr qsizetype kNameChars = 60;

QString shortened(const QString& text) {
    // Besides trimming, simplified() turns line breaks and runs of spaces into one space, so the
    // name stays a single line of text.
    const QString simple = text.simplified();
    if (simple.size() <= kNameChars)
        return simple;
    // Leaves room for the ellipsis: a name of 75 is cut to 59 and ends up at 60. If the 59th unit
    // is the first half of a surrogate pair, 58 are kept.
    qsizetype cut = kNameChars - 1;
    if (simple.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return simple.left(cut) + QChar(0x2026);
}

// How the identifier the account signed in with reads; a team join's is its code.
QString shownIdentifier(const QString& identifier) {
    static const QString team = QStringLiteral("equipe:");
    if (identifier.startsWith(team))
        return QStringLiteral("invité avec le code ") + identifier.mid(team.size());
    return identifier;
}

} // namespace

QString heldAccountName() {
    const QString name = shortened(session::listsOwnerName().value_or(QString()));
    const QString login = shortened(shownIdentifier(session::listsOwnerIdentifier().value_or(QString())));
    // An account whose name equals its identifier is shown once. The comparison uses the shortened
    // forms, the ones the user would see.
    if (!name.isEmpty() && !login.isEmpty() && name != login)
        return isolated(name) + QStringLiteral(" (") + isolated(login) + QLatin1Char(')');
    // With neither known, an empty text is passed on; confirmSettingAside() chooses its wording by
    // testing the result with isEmpty().
    return isolated(name.isEmpty() ? login : name);
}

UnsentWork setAsideBySession(const QString& identifier, const std::optional<QString>& accountId) {
    // The default result has every count at 0, so any() is false and there is nothing to ask.
    if (!session::clearsAnotherAccount(identifier, accountId))
        return {};
    const PosSyncService::EnAttente waiting = providers().read(posSyncServiceProvider)->enAttenteParSorte();
    return {.writes = pending_queue::heldCount(),
            .sales = waiting.ventes,
            .cancellations = waiting.annulations,
            .stocks = waiting.stocks,
            .orders = PosSessions::instance().commandesEnCours()};
}

QCoro::Task<bool> confirmSettingAside(UnsentWork work) {
    QStringList held;
    if (work.writes > 0)
        held << QString::number(work.writes) + QStringLiteral(" action(s) hors-ligne");
    if (work.sales > 0)
        held << QString::number(work.sales) + QStringLiteral(" vente(s) de caisse");
    if (work.cancellations > 0)
        held << QString::number(work.cancellations) + QStringLiteral(" annulation(s) de vente");
    if (work.stocks > 0)
        held << QString::number(work.stocks) + QStringLiteral(" mise(s) à jour de stock");
    if (work.orders > 0)
        held << QString::number(work.orders) + QStringLiteral(" commande(s) en cours");
    // The last entry is taken off so that it can be joined with "et" instead of a comma. With 3
    // writes, 1 sale and 2 orders the list reads "3 action(s) hors-ligne, 1 vente(s) de caisse et
    // 2 commande(s) en cours"; a single entry stands alone.
    const QString last = held.isEmpty() ? QString() : held.takeLast();
    const QString listed =
        held.isEmpty() ? last : held.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last;
    const QString owner = heldAccountName();
    // Used only when the owner is known; otherwise it would be a pair of empty quotation marks, so
    // both places below test owner first.
    const QString quoted = QStringLiteral("« ") + owner + QStringLiteral(" »");
    auto* dialog = new SheetScaffold(QStringLiteral("Données non envoyées"));
    dialog->setObjectName(QStringLiteral("donneesNonEnvoyees"));
    QLabel* text = textLabel(
        (owner.isEmpty() ? QStringLiteral("Cet appareil garde des données du compte connecté avant vous")
                         : QStringLiteral("Cet appareil garde des données du compte ") + quoted +
                               QStringLiteral(", connecté avant vous")) +
            QStringLiteral(", pas encore envoyées ou encaissées : ") + listed +
            QStringLiteral(
                ".\n\nVous connecter avec ce compte les met de côté : elles restent sur cet appareil "
                "pour ce compte seul, sans être envoyées, jusqu'à ce qu'il se reconnecte. Pour les "
                "envoyer maintenant, annulez et connectez-vous d'abord avec ") +
            (owner.isEmpty() ? QStringLiteral("le compte précédent") : quoted) +
            QStringLiteral(" : elles seront envoyées."),
        TextStyle::BodyMedium, dialog);
    text->setObjectName(QStringLiteral("avertissement"));
    dialog->column()->addWidget(text);
    QPushButton* cancel = dialog->addAction(QStringLiteral("Annuler la connexion"));
    cancel->setObjectName(QStringLiteral("annuler"));
    QPushButton* clear = dialog->addAction(QStringLiteral("Continuer"), QString());
    clear->setObjectName(QStringLiteral("confirmer"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QObject::connect(clear, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    const QVariant answer = co_await dialog->openAsDialog();
    // An invalid QVariant converts to false, so a dialog that closes without a value counts as a
    // refusal.
    co_return answer.toBool();
}

} // namespace account_switch
