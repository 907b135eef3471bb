/*
 * Lists customer deposits in three sections, to be received, held and done, for an organisation
 * and for the administrators. DepositsPage builds the page; each derived screen supplies its texts
 * and provider and calls watch(), after which every new value goes through show(), which sorts the
 * deposits with section() and refills the lists and totals. Rows, commission lines and totals
 * share the same rounding helpers. The administrators' screen also marks deposits as paid:
 * m_marking, shared with the painters, holds the ids in progress, and invalidating the provider
 * brings the result back through show().
 */
#include "features/payout/screens/montants_screens.h"

#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/json/json_fields.h"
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
#include "ui/widgets/snack_bar.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// An absent key, a null and a number all give an empty text, so callers test isEmpty() to detect a
// missing field.
QString depositText(const QJsonObject& d, const char* key) {
    return d.value(QLatin1String(key)).toString();
}

// " · <date>" when createdAt gives one, else nothing.
QString depositDateSuffix(const QJsonObject& d) {
    const QString date = payout_dialogs::writtenDate(depositText(d, "createdAt"), false);
    return date.isEmpty() ? QString() : u" · "_s + date;
}

QString depositClient(const QJsonObject& d) {
    const QString name = depositText(d, "clientNom");
    return name.isEmpty() ? u"—"_s : name;
}

// A row of the organisation's own list: customer, reference and date; amount and the section's label.
class OwnDepositRow : public RowPainter<QJsonObject> {
public:
    // The tone is a pointer to a member of the colour table, not a colour: paint() looks it up in
    // the canvas's current colours each time.
    OwnDepositRow(QString label, QColor AppColorsData::*tone) : m_label(std::move(label)), m_tone(tone) {}
    QSize size(const QFont& font) const override {
        const int small = QFontMetrics(RowCanvas::font(font, TextStyle::BodySmall)).height();
        // Must match the offsets in paint(): 12 above and below make 24, then the bold line, a gap
        // of 4, a small line, a gap of 2 and the commission line. With heights of 17 and 14 that
        // is 24 + 17 + 4 + 14 + 2 + 14 = 75. The method sees no record, so the commission line has
        // its space even in rows that have none.
        return {300,
                24 + QFontMetrics(RowCanvas::font(font, 14, QFont::Bold)).height() + 4 + small + 2 + small};
    }
    void paint(RowCanvas& canvas, const QJsonObject& d) const override {
        const AppColorsData& c = canvas.colors();
        canvas.panel(canvas.rect(), 12, c.card, c.border);
        const QRect inner = canvas.rect().adjusted(14, 12, -14, -12);
        const QFont bold = RowCanvas::font(canvas.view().font(), 14, QFont::Bold);
        const QFont small = RowCanvas::font(canvas.view().font(), TextStyle::BodySmall);
        const int top = QFontMetrics(bold).height();
        const int smallHeight = QFontMetrics(small).height();
        const QString amount = DepositsPage::paidToOwnerText(d);
        // The right column is as wide as the wider of its two texts, but at most half the row, so
        // a long amount cannot push out the customer. In a row 300 wide the inner width is 272 and
        // the limit 136.
        const int right =
            std::min(std::max(RowCanvas::textWidth(bold, amount), RowCanvas::textWidth(small, m_label)),
                     inner.width() / 2);
        // QRect::right() is the last pixel inside, hence the + 1. With an inner right edge of 285
        // and a width of 100 the column starts at 186 and covers 186 to 285.
        const QRect side(inner.right() + 1 - right, inner.top(), right, inner.height());
        canvas.text("montant", side.adjusted(0, 0, 0, -(inner.height() - top)), amount, bold, c.textPrimary,
                    Qt::AlignRight | Qt::AlignVCenter);
        canvas.text("statut", QRect(side.left(), side.top() + top + 4, side.width(), smallHeight), m_label,
                    small, c.*m_tone, Qt::AlignRight | Qt::AlignTop);
        // Leaves 12 pixels before the right column; the max keeps the width from going negative in
        // a very narrow row.
        const QRect left(inner.left(), inner.top(), std::max(0, side.left() - 12 - inner.left()),
                         inner.height());
        canvas.text("client", left.adjusted(0, 0, 0, -(inner.height() - top)), depositClient(d), bold,
                    c.textPrimary);
        canvas.text("details", QRect(left.left(), left.top() + top + 4, left.width(), smallHeight),
                    isolated(depositText(d, "reference")) + depositDateSuffix(d), small, c.textMuted,
                    Qt::AlignLeft | Qt::AlignTop);
        // Drawn across the full width beneath both columns. An empty text means there is no
        // commission to mention.
        if (const QString taken = DepositsPage::commissionLine(d); !taken.isEmpty())
            canvas.text(
                "commission",
                QRect(inner.left(), inner.top() + top + 4 + smallHeight + 2, inner.width(), smallHeight),
                taken, small, c.textMuted, Qt::AlignLeft | Qt::AlignTop);
    }

private:
    QString m_label;
    QColor AppColorsData::*m_tone;
};

// A card of the administrators' list: owner, customer, amount, the owner's account and the section's part.
class AdminDepositCard : public RowPainter<QJsonObject> {
public:
    // The set is shared with the page: an id that _markPaid() adds is seen at the next paint,
    // without touching the records.
    AdminDepositCard(DepositsPage::Section section, std::shared_ptr<QSet<QString>> marking)
        : m_section(section), m_marking(std::move(marking)) {}
    QSize size(const QFont& font) const override {
        const int line = QFontMetrics(RowCanvas::font(font, 14, QFont::Bold)).height();
        // Must match paint(): margins of 14 twice, three text lines, a gap of 8, the account box
        // of 36, another gap of 8, then the section's part. With a line of 17 a card to pay is 28
        // + 51 + 8 + 36 + 8 + 40 = 171 high, and a card of the other sections 148, as one line
        // replaces the 40 for the buttons.
        return {300,
                28 + line * 3 + 8 + 36 + 8 + (m_section == DepositsPage::Section::ToReceive ? 40 : line)};
    }
    void paint(RowCanvas& canvas, const QJsonObject& d) const override {
        const AppColorsData& c = canvas.colors();
        canvas.panel(canvas.rect(), 12, c.card, c.border);
        const QRect inner = canvas.rect().adjusted(14, 14, -14, -14);
        const QFont bold = RowCanvas::font(canvas.view().font(), 14, QFont::Bold);
        const QFont small = RowCanvas::font(canvas.view().font(), TextStyle::BodySmall);
        const int line = QFontMetrics(bold).height();
        // What the administrator sends: the owner's part, the commission said beneath.
        const QString amount = DepositsPage::paidToOwnerText(d);
        const int amountWidth = std::min(RowCanvas::textWidth(bold, amount), inner.width() / 2);
        canvas.text("montant", QRect(inner.right() + 1 - amountWidth, inner.top(), amountWidth, line), amount,
                    bold, c.gold, Qt::AlignRight | Qt::AlignVCenter);
        const int leftWidth = std::max(0, inner.width() - amountWidth - 12);
        const QString owner = depositText(d, "ownerNom");
        canvas.text("proprietaire", QRect(inner.left(), inner.top(), leftWidth, line),
                    owner.isEmpty() ? u"Propriétaire"_s : owner, bold, c.textPrimary);
        canvas.text("client", QRect(inner.left(), inner.top() + line, leftWidth, line),
                    u"Client : "_s + isolated(depositClient(d)) + u" · "_s +
                        isolated(depositText(d, "reference")) + depositDateSuffix(d),
                    small, c.textMuted);
        if (const QString taken = DepositsPage::commissionLine(d); !taken.isEmpty())
            canvas.text("commission", QRect(inner.left(), inner.top() + 2 * line, inner.width(), line), taken,
                        small, c.textMuted);

        // Starts after three lines even when the commission line is empty, so the box sits at the
        // same height in every card.
        const QRect box(inner.left(), inner.top() + 3 * line + 8, inner.width(), 36);
        canvas.panel(box, 10, c.surface);
        canvas.icon("wallet", QRect(box.left() + 8, box.top(), 24, box.height()), payout_icons::kWallet, 18,
                    c.gold);
        const QString number = depositText(d, "payoutNumber");
        const QString method = depositText(d, "payoutMethod");
        canvas.text("compte", box.adjusted(40, 0, -8, 0),
                    number.isEmpty() ? u"Aucun compte de réception renseigné"_s
                                     : payout_dialogs::methodLabel(method) + u" · "_s + number,
                    small, number.isEmpty() ? c.warning : c.textPrimary);

        // box.bottom() is the last pixel of the box, so + 9 leaves a gap of 8, and the height
        // takes what remains down to the inner edge: 40 in a card to pay.
        const QRect part(inner.left(), box.bottom() + 9, inner.width(), inner.bottom() - box.bottom() - 8);
        switch (m_section) {
        case DepositsPage::Section::ToReceive: {
            // Two equal buttons with 8 pixels between them. In a card 300 wide the part is 272
            // wide and each half 132: the first covers 14 to 145, the second 154 to 285.
            const int half = (part.width() - 8) / 2;
            const QRect copy(part.left(), part.top(), half, 36);
            const QRect paid(part.right() + 1 - half, part.top(), half, 36);
            canvas.panel(copy, 10, QColor(), c.border);
            // The names "copier" and "reverse" are what the screen passes to clickedPart() to tell
            // the buttons apart; renaming one here without the other disconnects the button.
            canvas.text("copier", copy, u"Copier le n°"_s, small, c.textPrimary, Qt::AlignCenter);
            // Going through QVariant gives the same text whether the id came as a number or a
            // string. The click handler converts it in the same way, so both sides use the same
            // key.
            const bool busy = m_marking->contains(d.value("id"_L1).toVariant().toString());
            QColor fill = underWhiteText(c.success);
            if (busy)
                fill.setAlphaF(0.5f);
            canvas.panel(paid, 10, fill);
            canvas.text("reverse", paid, u"✓ Reversé"_s, small, Qt::white, Qt::AlignCenter);
            break;
        }
        case DepositsPage::Section::Held:
            canvas.text("etat", part, u"En attente de l'événement (détenu)"_s, small, c.warning);
            break;
        case DepositsPage::Section::Done:
            canvas.text("etat", part, u"✓ Reversé"_s, small, c.success);
            break;
        }
    }

private:
    DepositsPage::Section m_section;
    std::shared_ptr<QSet<QString>> m_marking;
};

} // namespace

// Sorts by the backend's fields, keeping the order of the answer. A RELEASED deposit is to be
// received until paidOut is true, and then counts as done; the done section does not look at the
// status.
QList<QJsonObject> DepositsPage::section(const QJsonArray& deposits, Section which) {
    QList<QJsonObject> rows;
    for (const QJsonValue& value : deposits) {
        const QJsonObject d = value.toObject();
        // Only a JSON true counts as paid out: an absent key, a null or the text "true" is read as
        // not paid.
        const bool paidOut = d.value("paidOut"_L1) == QJsonValue(true);
        const QString status = d.value("status"_L1).toString();
        const bool in = which == Section::ToReceive ? status == "RELEASED"_L1 && !paidOut
                        : which == Section::Held    ? status == "HELD"_L1
                                                    : paidOut;
        if (in)
            rows << d;
    }
    return rows;
}

// Adds up the owner's parts as the rows show them. A deposit that cannot be read is counted, not
// taken as 0, so that sumText() can say the total is incomplete: 9500 and one unreadable deposit
// give a total of 9500 with the remark after it.
DepositsPage::Sum DepositsPage::_sum(const QList<QJsonObject>& deposits) {
    Sum sum;
    for (const QJsonObject& d : deposits) {
        if (const std::optional<double> part = paidToOwner(d))
            sum.total += *part;
        else
            ++sum.unreadable;
    }
    return sum;
}

namespace {

// The deposit's amount in whole francs, as shown; none when the backend's value is no amount.
std::optional<double> wholeAmount(const QJsonObject& deposit) {
    // Zero is a valid amount; only a negative or unreadable one is refused. std::round takes
    // halves away from zero, so 1500.5 becomes 1501.
    const std::optional<double> amount = json::Amount().read(deposit.value("amount"_L1));
    if (!amount || *amount < 0)
        return std::nullopt;
    return std::round(*amount);
}

// The commission in whole francs: none taken when absent; unreadable (nullopt) when it is
// no amount or outside 0..amount, which no deposit can carry.
std::optional<double> wholeCommission(const QJsonObject& deposit, double amount) {
    const QJsonValue value = deposit.value("commission"_L1);
    if (value.isUndefined() || value.isNull())
        return 0.0;
    const std::optional<double> commission = json::Amount().read(value);
    if (!commission || *commission < 0)
        return std::nullopt;
    // Both figures are rounded before they are compared. A commission of 1000.4 on an amount of
    // 1000.4 is thus 1000 on 1000, which is accepted and leaves 0 to the owner; the part can never
    // be negative.
    const double whole = std::round(*commission);
    if (whole > amount)
        return std::nullopt;
    return whole;
}

QString sumText(const DepositsPage::Sum& sum) {
    return sum.unreadable == 0 ? fcfa(sum.total) : fcfa(sum.total) + u" (hors montants illisibles)"_s;
}

} // namespace

std::optional<double> DepositsPage::paidToOwner(const QJsonObject& deposit) {
    // From the rounded figures, so that the row, its line and the total agree to the franc.
    const std::optional<double> amount = wholeAmount(deposit);
    if (!amount)
        return std::nullopt;
    const std::optional<double> commission = wholeCommission(deposit, *amount);
    if (!commission)
        return std::nullopt;
    // An amount of 10000.6 with a commission of 500.4 gives 10001 − 500 = 9501. Rounding the
    // difference instead, 9500.2, would show 9500 beside a line that reads 10001 and 500.
    return *amount - *commission;
}

QString DepositsPage::paidToOwnerText(const QJsonObject& deposit) {
    const std::optional<double> part = paidToOwner(deposit);
    return part ? fcfa(*part) : u"—"_s;
}

// Explains the figure of paidToOwnerText(). When that shows a dash, this line says whether the
// amount or the commission could not be read; when nothing is taken it is empty and the painters
// skip it.
QString DepositsPage::commissionLine(const QJsonObject& deposit) {
    const std::optional<double> amount = wholeAmount(deposit);
    if (!amount)
        return u"Montant illisible"_s;
    const std::optional<double> commission = wholeCommission(deposit, *amount);
    if (!commission)
        return u"Acompte "_s + fcfa(*amount) + u" · commission illisible"_s;
    // The rounded value is tested, so a commission of 0.3 counts as none and the owner's part
    // equals the amount.
    if (*commission == 0)
        return {};
    return u"Acompte "_s + fcfa(*amount) + u" − commission "_s + fcfa(*commission);
}

// Builds the parts common to both screens, with lists still empty. `admin` decides only which
// painter the lists get; the derived constructor then calls watch() to bring in the data.
DepositsPage::DepositsPage(bool admin, const Texts& texts, QWidget* parent)
    : QWidget(parent), m_texts(texts), m_page(new PageScaffold(this, texts.title, {.states = true})) {
    QVBoxLayout* column = m_page->column();
    auto* card = new QFrame;
    card->setProperty("choiceTile", u"accent"_s);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(18, 16, 18, 16);
    cardColumn->addWidget(textLabel(texts.summary, TextStyle::BodySmall));
    m_total = textLabel({}, TextStyle::DisplayMedium);
    m_total->setObjectName(u"total"_s);
    cardColumn->addWidget(m_total);
    m_done = textLabel({}, TextStyle::BodyMuted);
    m_done->setObjectName(u"totalFait"_s);
    cardColumn->addWidget(m_done);
    column->addWidget(card);

    auto* info = new QFrame;
    info->setProperty("tone", u"info"_s);
    auto* infoLine = new QVBoxLayout(info);
    infoLine->setContentsMargins(14, 12, 14, 12);
    infoLine->addWidget(textLabel(texts.note, TextStyle::BodySmall));
    column->addWidget(info);

    m_empty = textLabel(texts.empty, TextStyle::BodyMuted);
    m_empty->setObjectName(u"vide"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);

    // names, tones, labels and the section titles are read with the same index that is cast to
    // Section, and show() uses it again for m_lists and m_titles. The order to be received, held,
    // done must stay the same in all of them.
    const char* names[] = {"aRecevoir", "enAttente", "faits"};
    QColor AppColorsData::*tones[] = {&AppColorsData::gold, &AppColorsData::warning, &AppColorsData::success};
    const QStringList labels{u"À recevoir"_s, u"En attente"_s, u"Reçu"_s};
    for (int i = 0; i < 3; ++i) {
        auto* title = textLabel(texts.sectionTitles.value(i), TextStyle::BodySmall);
        title->setObjectName(u"titre_"_s + QLatin1String(names[i]));
        m_titles << title;
        column->addWidget(title);
        std::unique_ptr<RowPainter<QJsonObject>> painter;
        // Each card copies the shared pointer, so m_marking must hold its set by now and must not
        // be given another one later: the painters would keep looking at the old set.
        if (admin)
            painter = std::make_unique<AdminDepositCard>(Section(i), m_marking);
        else
            painter = std::make_unique<OwnDepositRow>(labels[i], tones[i]);
        RecordList<QJsonObject>* list = payout_page::cardList(
            std::move(painter), QLatin1String(names[i]), 8,
            [](const QJsonObject& d) { return depositClient(d); }, this);
        m_lists << list;
        column->addWidget(list);
    }
    column->addStretch();

    // The derived screens define invalidate(). It is called from lambdas that run later, because a
    // call made directly in this constructor could not reach the derived version.
    connect(m_page->states(), &AsyncStateView::retry, this, [this] { invalidate(); });
    payout_page::reloadOnRefreshKey(this, [this] { invalidate(); });
}

// To be called once the lists and titles exist, since show() indexes them. What
// payout_page::watch() returns is kept in m_watching with the page.
void DepositsPage::watch(const FutureProvider<QJsonArray>& provider) {
    m_watching << payout_page::watch<QJsonArray>(provider, this,
                                                 [this](const AsyncValue<QJsonArray>& v) { show(v); });
}

void DepositsPage::show(const AsyncValue<QJsonArray>& value) {
    // While this returns true there are no deposits to show, so value.value() is read only after
    // it.
    if (payout_page::showPending(m_page->states(), value, u"Erreur de chargement.\n"_s))
        return;
    const QJsonArray deposits = value.value();
    for (int i = 0; i < 3; ++i) {
        const QList<QJsonObject> rows = section(deposits, Section(i));
        // The records are replaced even when the section is empty, so rows from the previous
        // answer do not remain in a hidden list.
        m_lists[i]->model().setRecords(rows);
        m_lists[i]->setVisible(!rows.isEmpty());
        m_titles[i]->setVisible(!rows.isEmpty());
        // Only the first and last sections have a total; held deposits are listed without being
        // added to either figure.
        if (i == 0)
            m_total->setText(sumText(_sum(rows)));
        if (i == 2)
            m_done->setText(m_texts.doneLine + sumText(_sum(rows)));
    }
    m_empty->setVisible(deposits.isEmpty());
    m_page->states()->showContent();
}

MesMontantsScreen::MesMontantsScreen(QWidget* parent)
    : DepositsPage(
          false,
          {u"Mes montants à recevoir"_s,
           u"À recevoir"_s,
           u"Déjà reçu : "_s,
           u"Tavik vous verse ces montants sur votre compte de réception. Pensez à le renseigner dans « "
           u"Compte de réception »."_s,
           u"Aucun montant pour le moment."_s,
           {u"À RECEVOIR"_s, u"EN ATTENTE D'ÉVÉNEMENT"_s, u"REÇUS"_s}},
          parent) {
    setObjectName(u"MesMontantsScreen"_s);
    // The base constructor has finished by now, so show() finds its lists and labels ready.
    watch(payoutDepositsProvider);
}

void MesMontantsScreen::invalidate() {
    providers().invalidate(payoutDepositsProvider);
}

MontantsAReverserScreen::MontantsAReverserScreen(QWidget* parent)
    : DepositsPage(
          true,
          {u"Montants à reverser"_s,
           u"À reverser (tous propriétaires)"_s,
           u"Déjà reversé : "_s,
           u"Copiez le numéro, envoyez le montant via votre app mobile money, puis marquez « reversé »."_s,
           u"Aucun acompte encaissé pour le moment."_s,
           {u"À REVERSER"_s, u"EN ATTENTE D'ÉVÉNEMENT"_s, u"REVERSÉS"_s}},
          parent) {
    setObjectName(u"MontantsAReverserScreen"_s);
    RecordList<QJsonObject>* toPay = list(Section::ToReceive);
    // Only this list is connected, as its cards alone draw the two buttons. A press elsewhere on
    // the card matches neither name and does nothing.
    connect(toPay, &ListView::rowActivated, this, [this, toPay](int row) {
        const QJsonObject d = toPay->record(row);
        const QString part = toPay->clickedPart(row, {u"copier"_s, u"reverse"_s});
        if (part == "copier"_L1)
            _copy(d.value("payoutNumber"_L1).toString());
        else if (part == "reverse"_L1)
            _markPaid(d.value("id"_L1).toVariant().toString());
    });
    watch(adminReversementsProvider);
}

void MontantsAReverserScreen::invalidate() {
    providers().invalidate(adminReversementsProvider);
}

void MontantsAReverserScreen::_copy(const QString& number) {
    // An empty number leaves the clipboard as it was, so the administrator does not lose what was
    // copied before.
    if (number.isEmpty()) {
        showSnackBar(u"Ce propriétaire n'a pas encore de compte de réception."_s);
        return;
    }
    platform::clipboard().setText(number);
    showSnackBar(u"Numéro copié : "_s + number, SnackKind::Success);
}

void MontantsAReverserScreen::_markPaid(const QString& id) {
    // One request per deposit: a second press while the first runs does nothing.
    if (m_marking->contains(id))
        return;
    // Inserted before the question is asked, so a second press is ignored while the dialog is open
    // as well as during the request.
    m_marking->insert(id);
    // The set is not part of the list's records, so changing it repaints nothing by itself;
    // without this the button would not fade at once.
    list(Section::ToReceive)->viewport()->update();
    // The lambda captures nothing and receives all it needs as parameters: those are copied into
    // the coroutine, whereas captures would vanish with the temporary lambda at the first
    // suspension. The page is held by a QPointer because it may close while the question or the
    // request is pending, and the shared pointer keeps the set alive for the removal at the end.
    [](QPointer<MontantsAReverserScreen> self, std::shared_ptr<QSet<QString>> marking,
       QString id) -> QCoro::Task<> {
        PayoutQuestion question{
            u"Confirmer le reversement"_s,
            u"Confirmez-vous avoir versé ce montant sur le compte de réception du propriétaire ?"_s,
            u"Oui, reversé"_s};
        question.confirmVariant = u"success"_s;
        auto asking = payout_dialogs::ask(question);
        const std::optional<QString> yes = co_await std::move(asking);
        // Without a confirmation no request is sent, and control goes straight to releasing the
        // id, so the button can be used again.
        if (yes) {
            try {
                co_await providers().read(payoutApiProvider).adminMarkPaid(id);
                // The deposit is not moved by hand: the list is read again, and section() places
                // it according to what the backend now says.
                providers().invalidate(adminReversementsProvider);
            } catch (...) {
                // Refused as settled elsewhere, or perhaps settled: the list shows the backend's.
                if (payout_dialogs::refusedByBackend(std::current_exception()))
                    providers().invalidate(adminReversementsProvider);
                else
                    readAgainAfterWrite(std::current_exception(), adminReversementsProvider);
                // Only the message depends on the page. The invalidations above act on the
                // providers and are made even after the page has closed.
                if (self)
                    showSnackBar(payout_dialogs::failureLine(u"Échec"_s, std::current_exception()),
                                 failureKind(std::current_exception()));
            }
        }
        // Reached on every path, as a declined question skips the request and the catch lets no
        // request error through. If an id stayed in the set, its button would remain faded and
        // _markPaid() would refuse it for as long as the page lives.
        marking->remove(id);
        if (self)
            self->list(Section::ToReceive)->viewport()->update();
    }(this, m_marking, id);
}
