/*
 * Shows the wallet read through walletProvider and lets the user withdraw the available balance or
 * add a test credit. The constructor builds empty widgets and ends by watching the provider;
 * show() then fills them from each value and keeps the JSON in m_wallet, which _retirer uses later
 * for its question and its request. Both write paths are coroutines that ask in a dialog, call the
 * wallet API, then invalidate the provider, so new figures come back through show() instead of
 * being patched in locally. show() and _retirer share m_busy, which stops a refresh from enabling
 * the withdrawal button during a request.
 */
#include "features/payout/screens/wallet_screen.h"

#include "core/api/api_exception.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/providers/read_again.h"
#include "features/payout/payout_api.h"
#include "features/payout/screens/payout_dialogs.h"
#include "features/payout/screens/payout_icons.h"
#include "features/payout/screens/payout_page.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/screen_frame.h"
#include "ui/list/list_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QDateTime>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One movement: arrow, label, date and pending badge, signed amount.
class WalletEntryTile : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override {
        // Must match paint(): 24 is its 12-pixel inset above and below, and 4 is the gap between
        // the title and the date line. A change to one without the other cuts or misplaces the
        // text.
        return {300, 24 + QFontMetrics(RowCanvas::font(font, 14, QFont::DemiBold)).height() + 4 +
                         QFontMetrics(RowCanvas::font(font, TextStyle::BodySmall)).height()};
    }
    void paint(RowCanvas& canvas, const QJsonObject& entry) const override {
        const AppColorsData& c = canvas.colors();
        const double net = walletAmount(entry, u"net"_s);
        // A net of exactly zero counts as incoming: green tone, incoming arrow and a plus sign.
        const bool in = net >= 0;
        const QColor tone = in ? c.success : c.error;
        const QRect card = canvas.rect();
        canvas.panel(card, 12, c.card, c.border);
        const QRect inner = card.adjusted(14, 12, -14, -12);
        canvas.icon("sens", QRect(inner.left(), inner.top(), 28, inner.height()),
                    in ? payout_icons::kIn : payout_icons::kOut, 20, tone);
        const QFont amountFont = RowCanvas::font(canvas.view().font(), 14, QFont::Bold);
        const QString amount = in ? u"+"_s + fcfa(net) : fcfa(net);
        // The amount gets at most half the inner width so that the label keeps room. In a 300-wide
        // row the inner width is 300 - 28 = 272, so the amount stops at 136.
        const int amountWidth = std::min(RowCanvas::textWidth(amountFont, amount), inner.width() / 2);
        // QRect::right() is left + width - 1, hence the + 1. With inner running from 14 to 285 and
        // an 80-wide amount, the box starts at 206 and ends at 285.
        const QRect amountBox(inner.right() + 1 - amountWidth, inner.top(), amountWidth, inner.height());
        canvas.text("montant", amountBox, amount, amountFont, tone, Qt::AlignRight | Qt::AlignVCenter);

        const QFont title = RowCanvas::font(canvas.view().font(), 14, QFont::DemiBold);
        const QFont small = RowCanvas::font(canvas.view().font(), TextStyle::BodySmall);
        // 28 for the arrow's box plus a gap of 10.
        const int left = inner.left() + 38;
        // Keeps 12 pixels clear before the amount; the floor of 0 avoids a negative width in a
        // very narrow row.
        const int width = std::max(0, amountBox.left() - 12 - left);
        const int titleHeight = QFontMetrics(title).height();
        canvas.text("libelle", QRect(left, inner.top(), width, titleHeight),
                    entry.value("libelle"_L1).toString(), title, c.textPrimary);
        const QRect line(left, inner.top() + titleHeight + 4, width, QFontMetrics(small).height());
        const QRect date = canvas.text(
            "date", line, payout_dialogs::writtenDate(entry.value("createdAt"_L1).toString(), true), small,
            c.textMuted);
        // The badge follows the date on the same line, 8 pixels after the width canvas.text
        // returned for it. Without a drawn date it starts at the line's left edge.
        if (entry.value("statut"_L1).toString() == "EN_ATTENTE"_L1)
            canvas.text("attente", line.adjusted(date.isEmpty() ? 0 : date.width() + 8, 0, 0, 0),
                        u"En attente"_s, small, c.gold);
    }
};

// A missing account needs no check: toObject() and toString() give empty values, so methodLabel
// receives an empty string.
QString walletMethod(const QJsonObject& wallet) {
    return payout_dialogs::methodLabel(
        wallet.value("compteReception"_L1).toObject().value("method"_L1).toString());
}
// The number as typed, kept apart from the words around it: what it holds
// turns none of them. Empty when there is none.
QString walletNumber(const QJsonObject& wallet) {
    return isolated(wallet.value("compteReception"_L1).toObject().value("number"_L1).toString());
}
// The movements newest first, whatever order they come in; one without a
// readable date after the dated ones, in the order received.
QList<QJsonObject> walletEntries(const QJsonObject& wallet) {
    // Each date is parsed once here, not again at every comparison of the sort.
    QList<std::pair<QDateTime, QJsonObject>> dated;
    for (const QJsonValue& entry : wallet.value("entries"_L1).toArray())
        dated.append(
            {QDateTime::fromString(entry["createdAt"_L1].toString(), Qt::ISODateWithMs), entry.toObject()});
    // Dated entries come before undated ones, and two undated ones compare as equal, so the stable
    // sort leaves them as received. For example undated A, 1 May, undated B, 3 May becomes 3 May,
    // 1 May, A, B.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        return a.first.isValid() && (!b.first.isValid() || a.first > b.first);
    });
    QList<QJsonObject> entries;
    entries.reserve(dated.size());
    // The loop variable is a non-const reference so that std::move really moves each object out.
    for (auto& entry : dated)
        entries << std::move(entry.second);
    return entries;
}

// Nothing to withdraw is no withdrawal, whatever the backend allows.
bool canWithdraw(const QJsonObject& wallet) {
    // Only a JSON true allows it: a missing key, null, 1 or the string "true" all refuse.
    return wallet.value("peutRetirer"_L1) == QJsonValue(true) &&
           walletAmount(wallet, u"soldeDisponible"_s) > 0;
}

void walletError(std::exception_ptr error) {
    showSnackBar(payout_dialogs::failureText(error), SnackKind::Error);
}

} // namespace

WalletScreen::WalletScreen(QWidget* parent)
    : QWidget(parent), m_page(new PageScaffold(this, u"Mon portefeuille"_s, {.states = true})) {
    setObjectName(u"WalletScreen"_s);
    QToolButton* test =
        iconToolButton(payout_icons::kScience, u"Tester (crédit fictif)"_s, u"tester"_s, this);
    m_page->appBar()->addAction(test);
    connect(test, &QToolButton::clicked, this, &WalletScreen::_simuler);

    QVBoxLayout* column = m_page->column();
    auto* card = new QFrame;
    card->setProperty("choiceTile", u"accent"_s);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(18, 16, 18, 16);
    cardColumn->addWidget(textLabel(u"Solde disponible"_s, TextStyle::BodyMuted));
    m_solde = textLabel({}, TextStyle::DisplayMedium);
    m_solde->setObjectName(u"solde"_s);
    cardColumn->addWidget(m_solde);
    m_gel = textLabel({}, TextStyle::BodySmall);
    m_gel->setObjectName(u"gel"_s);
    cardColumn->addWidget(m_gel);
    column->addWidget(card);

    m_retrait = new BusyButton(u"Retrait indisponible"_s, u"retirer"_s, QIcon());
    m_retrait->setLook(BusyButton::Look::Leading);
    connect(m_retrait, &QPushButton::clicked, this, &WalletScreen::_retirer);
    column->addWidget(m_retrait);

    m_compte = new QPushButton;
    m_compte->setObjectName(u"compteReception"_s);
    m_compte->setProperty("variant", u"outlined"_s);
    m_compte->setCursor(Qt::PointingHandCursor);
    connect(m_compte, &QPushButton::clicked, this, [] { routes::open(route::compteReception); });
    column->addWidget(m_compte);

    column->addWidget(textLabel(u"Historique"_s, TextStyle::SectionTitle));
    m_noEntries = textLabel(u"Aucun mouvement pour l'instant."_s, TextStyle::BodyMuted);
    m_noEntries->setObjectName(u"aucunMouvement"_s);
    m_noEntries->setAlignment(Qt::AlignCenter);
    column->addWidget(m_noEntries);
    m_entries = payout_page::cardList(
        std::make_unique<WalletEntryTile>(), u"mouvements"_s, 8,
        [](const QJsonObject& e) { return e.value("libelle"_L1).toString(); }, this);
    column->addWidget(m_entries);
    column->addStretch();

    // Only marks the wallet as stale; the new value arrives through the watch set up below. The
    // retry signal and the app bar's refresh share it.
    const auto reload = [] { providers().invalidate(walletProvider); };
    connect(m_page->states(), &AsyncStateView::retry, this, reload);
    ScreenFrame::addRefresh(m_page->appBar(), this, reload, ScreenFrame::RefreshKey::F5);
    // Comes last because show() writes to the widgets created above.
    m_watching << payout_page::watch<QJsonObject>(walletProvider, this,
                                                  [this](const AsyncValue<QJsonObject>& v) { show(v); });
}

void WalletScreen::show(const AsyncValue<QJsonObject>& value) {
    // While there is nothing to show, m_wallet and the widgets keep their previous contents.
    if (payout_page::showPending(m_page->states(), value, u"Erreur de chargement.\n"_s))
        return;
    m_wallet = value.value();
    const double solde = walletAmount(m_wallet, u"soldeDisponible"_s);
    const double gel = walletAmount(m_wallet, u"soldeEnAttente"_s);
    m_solde->setText(fcfa(solde));
    m_gel->setText(fcfa(gel) + u" en attente (gel)"_s);
    m_gel->setVisible(gel > 0);
    const bool peutRetirer = m_wallet.value("peutRetirer"_L1) == QJsonValue(true);
    // The label follows the backend's flag alone, while the enabled state also needs a positive
    // balance. With the flag set and a balance of 0, the button names the zero amount but stays
    // disabled.
    m_retrait->setLabel(peutRetirer ? u"Retirer "_s + fcfa(solde) : u"Retrait indisponible"_s);
    // During a withdrawal the button is left alone; _retirer sets it again from m_wallet when it
    // ends.
    if (!m_busy)
        m_retrait->setEnabled(canWithdraw(m_wallet));
    // An empty number stands for "no account" and decides both the text and the tone below.
    const QString number = walletNumber(m_wallet);
    // A number as typed may be any length: it never widens the page.
    showOnOneLine(m_compte, number.isEmpty() ? u"Renseignez votre compte de réception"_s
                                             : u"Reçu sur "_s + walletMethod(m_wallet) + u" "_s + number);
    setStyleProperty(m_compte, "tone", number.isEmpty() ? u"error"_s : u"success"_s);

    const QList<QJsonObject> entries = walletEntries(m_wallet);
    m_entries->model().setRecords(entries);
    m_entries->setVisible(!entries.isEmpty());
    m_noEntries->setVisible(entries.isEmpty());
    m_page->states()->showContent();
}

void WalletScreen::_retirer() {
    if (m_busy)
        return;
    const double solde = walletAmount(m_wallet, u"soldeDisponible"_s);
    const QString method = walletMethod(m_wallet);
    // Built from the wallet as last shown. Without a method label the sentence says "votre compte"
    // instead.
    const QString text = u"Retirer "_s + fcfa(solde) + u" vers "_s +
                         (method.isEmpty() ? u"votre compte"_s : method) + u" "_s + walletNumber(m_wallet) +
                         u" ?\n\nLe virement est traité par Tavik puis marqué payé."_s;
    // The button stays disabled from the dialog to the answer: one request per withdrawal.
    m_busy = true;
    m_retrait->setEnabled(false);
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine's frame while captures would die with the temporary lambda at the
    // first suspension. The QPointer becomes null if the screen is destroyed meanwhile, so it is
    // tested again after each await.
    [](QPointer<WalletScreen> self, QString text) -> QCoro::Task<> {
        // Made before the await: GCC 12 destroys a temporary argument of an awaited call twice.
        auto asking = payout_dialogs::ask({u"Confirmer le retrait"_s, text});
        const std::optional<QString> yes = co_await std::move(asking);
        if (yes && self) {
            self->m_retrait->setBusy(true);
            try {
                co_await providers().read(walletApiProvider).demanderRetrait(self->m_wallet);
                // Done before testing self: the provider does not belong to this screen, so the
                // wallet is marked stale even if the screen has closed.
                providers().invalidate(walletProvider);
                if (self)
                    showSnackBar(u"Demande de retrait envoyée"_s, SnackKind::Success);
            } catch (...) {
                // A withdrawal that may have been made shows in the wallet read again.
                readAgainAfterWrite(std::current_exception(), walletProvider);
                if (self)
                    walletError(std::current_exception());
            }
        }
        // Reached after a refusal in the dialog, a success or a failure alike; the members below
        // may be touched only if the screen still exists.
        if (!self)
            co_return;
        self->m_busy = false;
        self->m_retrait->setBusy(false);
        // Worked out again from the current m_wallet, since show() may have replaced it while
        // m_busy held the button.
        self->m_retrait->setEnabled(canWithdraw(self->m_wallet));
    }(this, text);
}

void WalletScreen::_simuler() {
    // Parameters instead of captures, for the same lifetime reason as in _retirer. This path does
    // not touch m_busy, so it leaves the withdrawal button as it is.
    [](QPointer<WalletScreen> self) -> QCoro::Task<> {
        auto asking = payout_dialogs::ask(
            {u"Test — crédit fictif"_s,
             u"Simule un acompte encaissé (aucun argent réel). Pour valider le calcul de commission et le retrait."_s,
             u"Créditer"_s, u"Montant (FCFA)"_s, u"50000"_s, true});
        const std::optional<QString> answer = co_await std::move(asking);
        if (!answer || !self)
            co_return;
        bool ok = false;
        const double montant = answer->toDouble(&ok);
        // Written as a negated comparison so that NaN is turned away too; montant <= 0 would let
        // it through.
        if (!ok || !(montant > 0))
            co_return;
        try {
            co_await providers().read(walletApiProvider).simulerCredit(montant);
            providers().invalidate(walletProvider);
            if (self)
                showSnackBar(u"Crédit test de "_s + fcfa(montant) + u" ajouté"_s, SnackKind::Success);
        } catch (...) {
            // As for a withdrawal, this runs even if the screen has closed; only the message needs
            // it open.
            readAgainAfterWrite(std::current_exception(), walletProvider);
            if (self)
                walletError(std::current_exception());
        }
    }(this);
}
