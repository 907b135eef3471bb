/*
 * Shows administrators the wallet totals and the withdrawal requests, and records each request as
 * paid or failed. Two providers feed the page: their watchers call showOverview() and
 * showPayouts(), and a retry, the refresh key or a finished write makes them read again. Cards are
 * painted, not built from widgets, so a click is resolved by the name of the part painted under
 * it. The ids being marked sit in a set shared by the page, the card painter and the running
 * coroutine, which fades the buttons and blocks a second request for the same withdrawal.
 */
#include "features/payout/screens/wallet_admin_screen.h"

#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/providers/read_again.h"
#include "features/payout/payout_api.h"
#include "features/payout/screens/payout_dialogs.h"
#include "features/payout/screens/payout_icons.h"
#include "features/payout/screens/payout_page.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/snack_bar.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString payoutOwner(const QJsonObject& p) {
    return p.value("ownerNom"_L1).toString();
}
QString payoutId(const QJsonObject& p) {
    // Going through QVariant accepts an id sent as a number or as a string: 42 and "42" both give
    // "42". This text is the key in the marking set, so the painter and mark() must both take it
    // from here.
    return p.value("id"_L1).toVariant().toString();
}
QString payoutNumber(const QJsonObject& p) {
    return p.value("number"_L1).toString();
}

// "Demandé le <date>" (and " · SIMULATION" for a test credit's request), empty without a readable date.
QString payoutRequested(const QJsonObject& p) {
    const QString date = payout_dialogs::writtenDate(p.value("createdAt"_L1).toString(), true);
    if (date.isEmpty())
        return {};
    return u"Demandé le "_s + date +
           (p.value("mode"_L1).toString() == "SIMULATION"_L1 ? u" · SIMULATION"_s : QString());
}

// Each half has its own fallback: with neither method nor number the strip reads "mobile money  ·
// —".
QString payoutAccount(const QJsonObject& p) {
    const QString method = p.value("method"_L1).toString();
    const QString number = payoutNumber(p);
    return (method.isEmpty() ? u"mobile money"_s : payout_dialogs::methodLabel(method)) + u"  ·  "_s +
           (number.isEmpty() ? u"—"_s : number);
}

// The error is passed by copy to both calls, since the text and the kind of the snack bar are each
// derived from it.
void adminSnackError(std::exception_ptr error) {
    showSnackBar(payout_dialogs::failureText(error), failureKind(error));
}

// One withdrawal request: owner and amount, date, the account strip to copy, "Échoué" and "Marquer payé".
class PayoutCard : public RowPainter<QJsonObject> {
public:
    explicit PayoutCard(std::shared_ptr<QSet<QString>> marking) : m_marking(std::move(marking)) {}
    // The height must add up to what paint() lays out: 28 for the two 14 pixel margins, the bold
    // line, 4, the small line, 10, the 38 strip, 10 and the 40 buttons. With text lines of 20 and
    // 16 pixels that is 166. A change to a gap or a block in paint() has to be made here too.
    QSize size(const QFont& font) const override {
        const int line = QFontMetrics(RowCanvas::font(font, 15, QFont::Bold)).height();
        const int small = QFontMetrics(RowCanvas::font(font, TextStyle::BodySmall)).height();
        return {300, 28 + line + 4 + small + 10 + 38 + 10 + 40};
    }
    void paint(RowCanvas& canvas, const QJsonObject& p) const override {
        const AppColorsData& c = canvas.colors();
        canvas.panel(canvas.rect(), 14, c.card, c.border);
        const QRect inner = canvas.rect().adjusted(14, 14, -14, -14);
        const QFont bold = RowCanvas::font(canvas.view().font(), 15, QFont::Bold);
        const QFont small = RowCanvas::font(canvas.view().font(), TextStyle::BodySmall);
        const int line = QFontMetrics(bold).height();
        const int smallLine = QFontMetrics(small).height();

        const QString amount = fcfa(walletAmount(p, u"montant"_s));
        // The amount takes the width it needs up to half the card; the owner's name gets the rest
        // less a 12 pixel gap, so the two never overlap.
        const int amountWidth = std::min(RowCanvas::textWidth(bold, amount), inner.width() / 2);
        canvas.text("montant", QRect(inner.right() + 1 - amountWidth, inner.top(), amountWidth, line), amount,
                    bold, c.gold, Qt::AlignRight | Qt::AlignVCenter);
        const QString owner = payoutOwner(p);
        canvas.text("proprietaire",
                    QRect(inner.left(), inner.top(), std::max(0, inner.width() - amountWidth - 12), line),
                    owner.isEmpty() ? u"Propriétaire"_s : owner, bold, c.textPrimary);
        canvas.text("date", QRect(inner.left(), inner.top() + line + 4, inner.width(), smallLine),
                    payoutRequested(p), small, c.textMuted);

        const QRect strip(inner.left(), inner.top() + line + 4 + smallLine + 10, inner.width(), 38);
        canvas.panel(strip, 10, c.surface, c.border);
        canvas.icon("telephone", QRect(strip.left() + 8, strip.top(), 24, strip.height()),
                    payout_icons::kPhone, 18, c.textMuted);
        // Without a number the icon is still drawn, but under an empty name that the click handler
        // does not look for.
        canvas.icon(payoutNumber(p).isEmpty() ? "" : "copier",
                    QRect(strip.right() - 32, strip.top(), 24, strip.height()), payout_icons::kCopy, 18,
                    c.textMuted);
        // The insets keep the text clear of both icons: the phone ends 32 pixels in from the left,
        // and the copy icon starts about 32 pixels before the right edge.
        canvas.text("compte", strip.adjusted(40, 0, -44, 0), payoutAccount(p), small, c.textPrimary);

        // The fading is only a look; the second press itself is turned away in mark().
        const bool busy = m_marking->contains(payoutId(p));
        const QRect buttons(inner.left(), strip.bottom() + 11, inner.width(), 40);
        // One third for the failure button, the rest for the payment button, 10 pixels between
        // them. A width of 310 gives 100 and 200; at 312 the division still gives 100 and the
        // payment button takes the 2 left over, so the right edges stay aligned.
        const int third = (buttons.width() - 10) / 3;
        const QRect failed(buttons.left(), buttons.top(), third, buttons.height());
        const QRect paid(failed.right() + 11, buttons.top(), buttons.right() - failed.right() - 10,
                         buttons.height());
        QColor errorTone = c.error;
        QColor fill = underWhiteText(c.success);
        if (busy) {
            errorTone.setAlphaF(0.5f);
            fill.setAlphaF(0.5f);
        }
        canvas.panel(failed, 10, QColor(), errorTone);
        canvas.text("echoue", failed, u"Échoué"_s, small, errorTone, Qt::AlignCenter);
        canvas.panel(paid, 10, fill);
        canvas.text("paye", paid, u"✓  Marquer payé"_s,
                    RowCanvas::font(canvas.view().font(), 13, QFont::Bold), Qt::white, Qt::AlignCenter);
    }

private:
    std::shared_ptr<QSet<QString>> m_marking;
};

// The object name doubles as the JSON key: showOverview() looks up each amount by the name of its
// label, so renaming a label changes the figure it reads.
QLabel* overviewAmount(const char* name, TextStyle style) {
    QLabel* amount = textLabel({}, style);
    amount->setObjectName(QLatin1String(name));
    return amount;
}

} // namespace

WalletAdminScreen::WalletAdminScreen(QWidget* parent)
    : QWidget(parent), m_page(new PageScaffold(this, u"Retraits & commissions"_s)) {
    setObjectName(u"WalletAdminScreen"_s);
    QVBoxLayout* column = m_page->column();

    // The overview: a block of the card colour while it loads, its error, or the totals.
    m_overview = new QStackedWidget;
    m_overview->setObjectName(u"apercu"_s);
    auto* skeleton = new QFrame;
    skeleton->setObjectName(u"apercuChargement"_s);
    skeleton->setProperty("card", true);
    skeleton->setFixedHeight(120);
    // The order of the addWidget() calls matters, because showOverview() selects by index: 0 is
    // this skeleton, 1 the error, 2 the totals.
    m_overview->addWidget(skeleton);
    m_overviewError = new ErrorView(QString());
    m_overviewError->setObjectName(u"apercuErreur"_s);
    m_overview->addWidget(m_overviewError);
    connect(m_overviewError, &ErrorView::retry, this,
            [] { providers().invalidate(adminWalletOverviewProvider); });

    auto* totals = new QWidget;
    auto* grid = new QGridLayout(totals);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    auto* revenue = new QFrame;
    revenue->setProperty("card", u"success"_s);
    auto* revenueColumn = new QVBoxLayout(revenue);
    revenueColumn->setContentsMargins(18, 16, 18, 16);
    revenueColumn->addWidget(textLabel(u"Revenu commission Tavik"_s, TextStyle::BodyMuted));
    m_amounts << overviewAmount("revenuCommissionTavik", TextStyle::DisplayMedium);
    revenueColumn->addWidget(m_amounts.last());
    // The revenue spans both columns of row 0; the four tiles below fill rows 1 and 2 from left to
    // right, so the third (i = 2) lands in row 2, column 0.
    grid->addWidget(revenue, 0, 0, 1, 2);
    const struct {
        const char* key;
        QString label;
        bool accent;
    } stats[] = {{"totalBrutCollecte", u"Collecté (brut)"_s, false},
                 {"soldeDuAuxProprietaires", u"Dû aux proprios"_s, true},
                 {"totalReverse", u"Déjà reversé"_s, false},
                 {"retraitsEnAttente", u"Retraits en attente"_s, false}};
    for (int i = 0; i < 4; ++i) {
        auto* tile = new QFrame;
        tile->setProperty("card", stats[i].accent ? u"accentLine"_s : u"true"_s);
        auto* tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(14, 12, 14, 12);
        tileColumn->addWidget(textLabel(stats[i].label, TextStyle::BodySmall));
        m_amounts << overviewAmount(stats[i].key, TextStyle::TitleSmall);
        if (stats[i].accent)
            m_amounts.last()->setProperty("accentText", true);
        tileColumn->addWidget(m_amounts.last());
        grid->addWidget(tile, 1 + i / 2, i % 2);
    }
    m_overview->addWidget(totals);
    column->addWidget(m_overview);

    column->addSpacing(8);
    column->addWidget(textLabel(u"Retraits à exécuter"_s, TextStyle::TitleSmall));
    column->addWidget(textLabel(u"Envoyez le montant sur le numéro du propriétaire, puis marquez « Payé »."_s,
                                TextStyle::BodySmall));

    // The painter gets the same set as the page, so an id inserted by mark() shows on the card at
    // the next repaint without touching the model.
    m_payouts = payout_page::cardList(
        std::make_unique<PayoutCard>(m_marking), u"retraits"_s, 10,
        [](const QJsonObject& p) { return payoutOwner(p); }, this);
    connect(m_payouts, &ListView::rowActivated, this, [this](int row) {
        const QJsonObject p = m_payouts->record(row);
        // These names must match the ones PayoutCard::paint() gives its parts. The account text
        // and the copy icon act alike, and a press on another part, such as the date, does
        // nothing.
        const QString part = m_payouts->clickedPart(row, {u"compte"_s, u"copier"_s, u"echoue"_s, u"paye"_s});
        if (part == "compte"_L1 || part == "copier"_L1)
            copyNumber(p);
        else if (part == "echoue"_L1)
            _marquerEchoue(p);
        else if (part == "paye"_L1)
            _marquerPaye(p);
    });
    m_payoutStates = new AsyncStateView(m_payouts);
    m_payoutStates->setObjectName(u"retraitsEtat"_s);
    m_payoutStates->setEmpty(payout_icons::kCheckCircle, u"Aucun retrait en attente. 🎉"_s);
    connect(m_payoutStates, &AsyncStateView::retry, this,
            [] { providers().invalidate(adminWalletPayoutsProvider); });
    column->addWidget(m_payoutStates);
    column->addStretch();

    // Invalidating is enough here: the watchers below receive the new values and redraw both
    // blocks.
    payout_page::reloadOnRefreshKey(this, [] {
        providers().invalidate(adminWalletOverviewProvider);
        providers().invalidate(adminWalletPayoutsProvider);
    });
    // Watching comes last because the callbacks also run for the current value, and they use the
    // labels, the stack and the list built above.
    m_watching << payout_page::watch<QJsonObject>(
        adminWalletOverviewProvider, this, [this](const AsyncValue<QJsonObject>& v) { showOverview(v); });
    m_watching << payout_page::watch<QJsonArray>(adminWalletPayoutsProvider, this,
                                                 [this](const AsyncValue<QJsonArray>& v) { showPayouts(v); });
}

void WalletAdminScreen::showOverview(const AsyncValue<QJsonObject>& value) {
    switch (value.display()) {
    case AsyncDisplay::Error:
        m_overviewError->setMessage(u"Erreur : "_s + payout_dialogs::failureText(value.error()));
        m_overview->setCurrentIndex(1);
        return;
    case AsyncDisplay::Data:
        break;
    // Whatever is neither an error nor data counts as loading and shows the skeleton.
    default:
        m_overview->setCurrentIndex(0);
        return;
    }
    const QJsonObject overview = value.value();
    for (QLabel* amount : std::as_const(m_amounts))
        amount->setText(fcfa(walletAmount(overview, amount->objectName())));
    m_overview->setCurrentIndex(2);
}

void WalletAdminScreen::showPayouts(const AsyncValue<QJsonArray>& value) {
    // On this early return the model keeps its previous records; only the state view around the
    // list changes.
    if (payout_page::showPending(m_payoutStates, value, u"Erreur : "_s))
        return;
    QList<QJsonObject> rows;
    for (const QJsonValue& p : value.value())
        rows << p.toObject();
    m_payouts->model().setRecords(rows);
    if (rows.isEmpty())
        m_payoutStates->showEmpty();
    else
        m_payoutStates->showContent();
}

// Without a number nothing is copied, so the clipboard keeps its content and no success is
// announced.
void WalletAdminScreen::copyNumber(const QJsonObject& payout) {
    const QString number = payoutNumber(payout);
    if (number.isEmpty())
        return;
    platform::clipboard().setText(number);
    showSnackBar(u"Numéro copié"_s, SnackKind::Success);
}

void WalletAdminScreen::_marquerPaye(const QJsonObject& payout) {
    mark(payout, true);
}

void WalletAdminScreen::_marquerEchoue(const QJsonObject& payout) {
    mark(payout, false);
}

// Reserves the id, builds the question, then starts a coroutine that asks, writes, reads both
// blocks again and releases the id. It returns while the sheet is still open, so the outcome is
// reported by the coroutine and not to the caller.
void WalletAdminScreen::mark(const QJsonObject& payout, bool paid) {
    const QString id = payoutId(payout);
    // Money moves: a second press while the first runs does nothing.
    if (m_marking->contains(id))
        return;
    // Reserved before the sheet opens, so the block covers the time spent answering as well as the
    // request itself.
    m_marking->insert(id);
    m_payouts->viewport()->update();
    PayoutQuestion question;
    if (paid) {
        // The name is isolated in the sentence so that right-to-left letters in it cannot reorder
        // the amount and the words around it.
        const QString owner = payoutOwner(payout);
        question = {u"Confirmer le paiement"_s,
                    u"Confirmez avoir envoyé "_s + fcfa(walletAmount(payout, u"montant"_s)) + u" à "_s +
                        (owner.isEmpty() ? u"ce propriétaire"_s : isolated(owner)) + u"."_s,
                    u"Confirmer"_s, u"Référence du virement (optionnel)"_s};
        // Set apart because the field text and the numeric flag come before it in PayoutQuestion;
        // both keep their defaults, which makes the reference free text.
        question.confirmVariant = u"success"_s;
    } else {
        question = {u"Marquer comme échoué"_s,
                    u"Les fonds réservés seront rendus au solde disponible du propriétaire."_s,
                    u"Confirmer"_s, u"Motif (optionnel)"_s};
        question.confirmVariant = u"danger"_s;
    }
    // The lambda captures nothing on purpose: it is a temporary destroyed at the end of this
    // statement, and captures would go with it while the coroutine is still suspended. Parameters
    // are copied into the coroutine's frame. The QPointer turns null if the screen is deleted
    // meanwhile, and the shared pointer keeps the set alive until the id is removed.
    [](QPointer<WalletAdminScreen> self, std::shared_ptr<QSet<QString>> marking, QString id,
       PayoutQuestion question, bool paid) -> QCoro::Task<> {
        auto asking = payout_dialogs::ask(std::move(question));
        const std::optional<QString> answer = co_await std::move(asking);
        // No answer means cancelled or dismissed: nothing is written and only the id is released.
        // An empty answer goes on, since the reference and the reason are optional.
        if (answer) {
            std::exception_ptr failure;
            try {
                WalletApi api = providers().read(walletApiProvider);
                if (paid)
                    co_await api.adminMarkPaid(id, *answer);
                else
                    co_await api.adminMarkFailed(id, *answer);
            } catch (...) {
                // Kept rather than handled here, so that success and failure go through the same
                // reading again below.
                failure = std::current_exception();
            }
            // Settled, perhaps settled (its answer lost), or refused as settled
            // elsewhere: the list shows the withdrawals as the backend holds them.
            if (failure && payout_dialogs::refusedByBackend(failure)) {
                // A 4xx answer suggests that the list shown is out of date, so both providers are
                // read again even though this write changed nothing.
                providers().invalidate(adminWalletPayoutsProvider);
                providers().invalidate(adminWalletOverviewProvider);
            } else {
                readAgainAfterWrite(failure, adminWalletPayoutsProvider, adminWalletOverviewProvider);
            }
            // The providers are refreshed whether or not the screen still exists; only the message
            // depends on it.
            if (self && failure)
                adminSnackError(failure);
            else if (self)
                showSnackBar(paid ? u"Retrait marqué payé"_s : u"Retrait marqué échoué (fonds rendus)"_s,
                             SnackKind::Success);
        }
        // Cancelling, success and a failed write all come through here. Were the id left in the
        // set, the card would stay faded and mark() would ignore each later press on it.
        marking->remove(id);
        if (self)
            self->m_payouts->viewport()->update();
    }(this, m_marking, id, std::move(question), paid);
}
