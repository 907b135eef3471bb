/*
 * Builds the day's sales dashboard from the stored sales of the tills and from their product
 * lists, and turns the same figures into a text report for WhatsApp. _loadData gathers one
 * _PosDashData, the provider publishes it, follow chooses between loading, error and content, and
 * fill keeps a copy in m_data and hands rows to the four lists. The headline card and both report
 * buttons read m_data, so it has to be set before the card is refreshed. A row's kind tells the
 * shared row painter which look to give it.
 */
#include "features/pos/screens/pos_dashboard_pos_screen.h"
#include "features/pos/pos_icons.h"
#include "features/pos/screens/screen_texts.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/pos/pos_storage.h"
#include "features/pos/screens/painted_box.h"
#include "features/pos/screens/pos_home_screen.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/whatsapp_share.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Material icons.
constexpr char32_t kChat = 0xe0b7;
constexpr char32_t kRefresh = 0xe5d5;
constexpr char32_t kPayments = 0xef63;
constexpr char32_t kCheckCircle = 0xe86c;

const QColor kWhatsAppGreen = QColor::fromRgba(0xFF25D366);

// Day and month names come out in French whatever the device's language.
QString jour(const QDateTime& now, const QString& format) {
    return QLocale(QLocale::French, QLocale::France).toString(now.date(), format);
}

// Adds to the entry that has this key, or appends a new one, so entries stay in the order they
// were first met. Adding A 2, B 1, A 3 leaves A 5, B 1. That order is the one payment modes are
// listed in, and it settles ties among the top products.
template <class Key> void ajouter(QList<std::pair<Key, double>>& sums, const Key& key, double value) {
    for (auto& [k, v] : sums)
        if (k == key) {
            v += value;
            return;
        }
    sums.append({key, value});
}

// An entry can exist with a sum of zero, so a non-empty list is not enough to justify the report's
// heading.
bool auMoinsUnMode(const _PosDashData& data) {
    return std::any_of(data.parMode.cbegin(), data.parMode.cend(),
                       [](const auto& m) { return m.second > 0; });
}

// An absent stock counts as 0: 3 gives "Stock: 3", while 0, -2 or no value give the caller's
// wording for sold out.
QString stockTexte(const Produit& p, const QString& rupture) {
    const int stock = p.stock.value_or(0);
    return stock > 0 ? QStringLiteral("Stock: ") + QString::number(stock) : rupture;
}

} // namespace

namespace pos_dashboard_pos_screen {

// Named locals only across the suspensions: GCC 12 mishandles temporaries there.
QCoro::Task<_PosDashData> _loadData(QDateTime now) {
    _PosDashData data;
    // The day is fixed once, so a load that runs past midnight still counts a single day's sales.
    const QDate today = now.date();
    const QList<Caisse> caisses = pos_models::loadCaisses();
    // Held as doubles because ajouter sums doubles; the quantities become whole numbers again when
    // the top list is made.
    QList<std::pair<QString, double>> quantites;
    for (const Caisse& caisse : caisses) {
        double montantCaisse = 0;
        for (const Vente& vente : pos_models::loadVentesCaisse(caisse.id)) {
            if (!pos_home::venteDuJour(vente, today))
                continue;
            // A cancelled sale is counted and left here, before it can reach an amount, a payment
            // mode, a quantity or the ticket count.
            if (vente.annule) {
                ++data.nbAnnulees;
                continue;
            }
            ++data.nbValides;
            montantCaisse += vente.shownTotal();
            // A sale without payment parts puts its whole total under its one mode. Otherwise each
            // part goes to its own mode: parts of 3000 and 2000 add 3000 to the first mode and
            // 2000 to the second, and the sale's own mode is not used.
            if (!vente.paiementsMixtes || vente.paiementsMixtes->isEmpty())
                ajouter(data.parMode, vente.modePaiement, vente.shownTotal());
            else
                for (const PaiementLigne& p : *vente.paiementsMixtes)
                    ajouter(data.parMode, p.mode, p.montant);
            for (const LigneVente& ligne : vente.lignes) {
                // Grouped by product name across the tills, so 4 sold at one till and 3 at another
                // under the same name make one entry of 7.
                ajouter(quantites, ligne.nomProduit, double(ligne.quantite));
                if (ligne.categorie == CategorieProduit::ticket)
                    data.ticketsVendus += ligne.quantite;
            }
        }
        // A till without sales today is still listed, with 0.
        data.caParCaisse.append({caisse.id, caisse.nom, montantCaisse});
        data.caTotal += montantCaisse;
    }
    // Stable, so products sold in equal quantity keep the order in which they were first met.
    std::stable_sort(quantites.begin(), quantites.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // The bound is the smaller of 5 and the list's size, so a day with three products gives three
    // entries.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, quantites.size()); ++i)
        data.topProduits.append({quantites[i].first, int(quantites[i].second)});

    // Stocks come after the sales loop because reading them can suspend and fail; the sales
    // figures are complete by then and do not depend on it.
    for (const Caisse& caisse : caisses) {
        QList<Produit> produits;
        try {
            produits = co_await pos_models::loadProduitsCaisse(caisse.id);
        } catch (...) {
            continue; // neither the backend nor the device copy: nothing listed for this till
        }
        // A product with no stock value is left out, unlike one at 0. With the limit of 10, a
        // stock of 9 is listed and 10 is not.
        for (const Produit& produit : std::as_const(produits))
            if (produit.stock && *produit.stock < 10)
                data.stockCritique.append({caisse.nom, produit});
    }
    co_return data;
}

// Writes the report in WhatsApp's own marks, where asterisks give bold and underscores italics. An
// empty string in the list becomes a blank line between sections, and a section with nothing to
// say is dropped together with its heading.
QString _rapport(const _PosDashData& data, const QDateTime& now) {
    QStringList lines;
    lines << QStringLiteral("*📊 Rapport POS — ") + jour(now, QStringLiteral("dddd d MMMM yyyy")) +
                 QStringLiteral("*")
          << QString() << QStringLiteral("*CA Total : ") + fcfa(data.caTotal) + QStringLiteral("*");
    QString transactions = QStringLiteral("Transactions : ") + QString::number(data.nbValides);
    if (data.nbAnnulees > 0)
        transactions +=
            QStringLiteral(" (+") + QString::number(data.nbAnnulees) + QStringLiteral(" annulée(s))");
    lines << transactions;
    if (data.ticketsVendus > 0)
        lines << QStringLiteral("🎫 Tickets vendus : ") + QString::number(data.ticketsVendus);
    // With a single till this section would only repeat the total above.
    if (data.caParCaisse.size() > 1) {
        lines << QString() << QStringLiteral("*Par caisse :*");
        for (const auto& c : data.caParCaisse)
            lines << QStringLiteral("  • ") + isolated(c.nom) + QStringLiteral(" : ") + fcfa(c.montant);
    }
    // The test and the loop's filter use the same rule, above zero, so the heading never stands
    // without a line under it.
    if (auMoinsUnMode(data)) {
        lines << QString() << QStringLiteral("*Par mode de paiement :*");
        for (const auto& [mode, somme] : data.parMode)
            if (somme > 0)
                lines << QStringLiteral("  • ") + pos_models::enumLabel(mode) + QStringLiteral(" : ") +
                             fcfa(somme);
    }
    if (!data.topProduits.isEmpty()) {
        lines << QString() << QStringLiteral("*Top ventes :*");
        for (qsizetype i = 0; i < data.topProduits.size(); ++i)
            lines << QStringLiteral("  ") + QString::number(i + 1) + QStringLiteral(". ") +
                         isolated(data.topProduits[i].first) + QStringLiteral(" ×") +
                         QString::number(data.topProduits[i].second);
    }
    if (!data.stockCritique.isEmpty()) {
        lines << QString() << QStringLiteral("⚠️ *Stock critique :*");
        for (const auto& s : data.stockCritique)
            lines << QStringLiteral("  • ") + isolated(s.produit.nom) + QStringLiteral(" — ") +
                         stockTexte(s.produit, QStringLiteral("RUPTURE"));
    }
    lines << QString() << QStringLiteral("_Tavik Event_");
    return lines.join(QLatin1Char('\n'));
}

} // namespace pos_dashboard_pos_screen

// The clock is read inside the function, so a refresh after midnight moves on to the new day.
const FutureProvider<_PosDashData> posDashProvider{[](Ref) -> QCoro::Task<_PosDashData> {
                                                       const QDateTime now = app_clock::now();
                                                       _PosDashData data =
                                                           co_await pos_dashboard_pos_screen::_loadData(now);
                                                       co_return data;
                                                   },
                                                   {.autoDispose = true}};

// ---- rows

namespace {

// Shared by size and paint, so that a row's height is measured with the same fonts its text is
// drawn in.
struct RowMetrics {
    QFont title, small, value;
    static constexpr int kPad = 14, kIcon = 36;
    explicit RowMetrics(const QFont& base)
        : title(RowCanvas::font(base, TextStyle::TitleMedium)),
          small(RowCanvas::font(base, TextStyle::BodySmall)), value(RowCanvas::font(base, 14, QFont::Bold)) {}
};

} // namespace

// One height for all kinds of row: 20 of margin plus the taller of the icon and two lines of text.
// With a title 20 high and small text 16 high, that is 20 + max(36, 20 + 8 + 16) = 64. The width
// of 300 is a fixed figure; paint works from the rectangle it is given.
QSize PosDashRowPainter::size(const QFont& font) const {
    const RowMetrics m(font);
    return {300, 20 + std::max(RowMetrics::kIcon,
                               QFontMetrics(m.title).height() + 8 + QFontMetrics(m.small).height())};
}

// Draws the frame and the leading icon or rank, then the value on the right, and last the title in
// the space left between them. The value has to be measured before the title because its left edge
// limits the title's width.
void PosDashRowPainter::paint(RowCanvas& canvas, const PosDashRow& row) const {
    const RowMetrics m(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    const QRect box = canvas.rect();
    canvas.panel(box, 12, c.card, c.border);
    const QRect lead(box.left() + RowMetrics::kPad, box.center().y() - RowMetrics::kIcon / 2,
                     RowMetrics::kIcon, RowMetrics::kIcon);
    // Product rows keep this gold; the other kinds replace it in the switch.
    QColor valueColour = c.gold;
    switch (row.kind) {
    case PosDashRow::Kind::Mode:
        canvas.icon("icone", lead, kPayments, 22, c.info);
        valueColour = c.info;
        break;
    case PosDashRow::Kind::Caisse:
        canvas.icon("icone", lead, pos_icons::pos, 22, row.accent ? c.gold : c.textMuted);
        valueColour = row.accent ? c.gold : c.textMuted;
        break;
    case PosDashRow::Kind::Produit: {
        const QColor badge = row.accent ? c.gold : c.textMuted;
        // Taking 4 off each side of the 36 square leaves 28, and a corner radius of (36 - 8) / 2 =
        // 14 makes it a full disc.
        canvas.panel(lead.adjusted(4, 4, -4, -4), (RowMetrics::kIcon - 8) / 2.0,
                     row.accent ? withAlpha(c.gold, 0.15) : withAlpha(c.textMuted, 0.12));
        canvas.text("rang", lead, QString::number(row.rang), m.value, badge, Qt::AlignCenter);
        break;
    }
    case PosDashRow::Kind::Stock:
        canvas.icon("icone", lead, pos_icons::warning, 22, c.warning);
        valueColour = row.rupture ? c.error : c.warning;
        break;
    }
    // Capped at half the row so that a long amount cannot push the title out: in a row 300 wide,
    // text of 200 asks for 220 and gets 150.
    const int valueWidth = std::min(box.width() / 2, RowCanvas::textWidth(m.value, row.valeur) + 20);
    QRect value(box.right() - RowMetrics::kPad - valueWidth, box.center().y() - 14, valueWidth, 28);
    // Only stock rows have a tinted box behind the value, which is why their text is centred and
    // the others' is set to the right.
    if (row.kind == PosDashRow::Kind::Stock)
        canvas.panel(value, 8, withAlpha(valueColour, 0.15), withAlpha(valueColour, 0.4));
    canvas.text("valeur", value, row.valeur, m.value, valueColour,
                row.kind == PosDashRow::Kind::Stock ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
    const int x = lead.right() + 12;
    const int width = value.left() - 10 - x;
    const int th = QFontMetrics(m.title).height();
    const int sh = QFontMetrics(m.small).height();
    // Stock rows put the till's name on the second line and product rows put the bar there. Both
    // centre the two-line block; the other kinds centre the title alone.
    const bool second = row.kind == PosDashRow::Kind::Stock || row.kind == PosDashRow::Kind::Produit;
    const int top = second ? box.center().y() - (th + 6 + sh) / 2 : box.center().y() - th / 2;
    canvas.text("titre", QRect(x, top, width, th), RowCanvas::oneLine(row.titre), m.title, c.textPrimary);
    if (row.kind == PosDashRow::Kind::Stock)
        canvas.text("detail", QRect(x, top + th + 6, width, sh), RowCanvas::oneLine(row.detail), m.small,
                    c.textMuted);
    if (row.kind == PosDashRow::Kind::Produit) {
        const QRectF track(x, top + th + 8, width, 4);
        canvas.panel(track, 2, withAlpha(c.gold, 0.15));
        // The filled part is the row's share of the track: 0.25 on a track 200 wide fills 50. It
        // is held to 1 so that the bar cannot pass the end of its track, and a share of 0 draws
        // nothing.
        if (row.part > 0)
            canvas.panel(QRectF(track.left(), track.top(), track.width() * std::min(1.0, row.part), 4), 2,
                         c.gold);
    }
}

// ---- the screen

namespace {

constexpr int kGap = 10;

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    return textLabel(text, TextStyle::TitleSmall, parent);
}

} // namespace

PosDashboardPosScreen::PosDashboardPosScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PosDashboardPosScreen"));
    m_page = new PageScaffold(this, QStringLiteral("Tableau de bord POS"), {.states = true});
    AppBar* bar = m_page->appBar();
    m_whatsApp = new QToolButton(bar);
    m_whatsApp->setObjectName(QStringLiteral("rapportWhatsApp"));
    m_whatsApp->setToolTip(QStringLiteral("Rapport WhatsApp"));
    m_whatsApp->setAccessibleName(QStringLiteral("Rapport WhatsApp"));
    m_whatsApp->setIcon(materialQIcon(kChat, kWhatsAppGreen, 22));
    m_whatsApp->setIconSize(QSize(22, 22));
    m_whatsApp->setFixedSize(40, 40);
    // Hidden until fill has figures to send; follow hides it again on an error.
    m_whatsApp->hide();
    connect(m_whatsApp, &QToolButton::clicked, this, [this] {
        if (m_data)
            _sendWhatsAppRapport(*m_data);
    });
    bar->addAction(m_whatsApp);
    QToolButton* refresh =
        iconToolButton(kRefresh, QStringLiteral("Actualiser"), QStringLiteral("actualiser"), bar);
    // The new value comes back through the binding made at the end of the constructor, and the
    // figures on screen stay until then.
    connect(refresh, &QToolButton::clicked, this, [] { providers().invalidate(posDashProvider); });
    bar->addAction(refresh);
    connect(m_page->states(), &AsyncStateView::retry, this, [] { providers().invalidate(posDashProvider); });

    QVBoxLayout* column = m_page->column();
    m_date = textLabel({}, TextStyle::BodySmall, this);
    m_date->setObjectName(QStringLiteral("date"));
    column->addWidget(m_date);

    // The headline card: total, tickets, valid and cancelled sales, the report chip.
    m_headline = new PaintedBox(
        QStringLiteral("caTotal"),
        [this](const QFont& font, int) {
            // These three conditions must match those of the painter below, or its lines would be
            // cut off or leave an empty space.
            const int lines = m_data ? int(m_data->ticketsVendus > 0) + int(m_data->nbValides > 0) +
                                           int(m_data->nbAnnulees > 0)
                                     : 0;
            // 32 for the inner margins, 28 for the title row and 8 for the gap under it. With a
            // total 36 high and two lines of 20, the card is 68 + 36 + 2 * 24 = 152 high.
            return 32 + 28 + 8 + QFontMetrics(RowCanvas::font(font, 28, QFont::ExtraBold)).height() +
                   lines * (QFontMetrics(RowCanvas::font(font, TextStyle::BodyMedium)).height() + 4);
        },
        [this](RowCanvas& canvas) {
            const AppColorsData& c = canvas.colors();
            // One pixel in on each side, to keep the border inside the widget.
            const QRect box = canvas.rect().adjusted(1, 1, -1, -1);
            canvas.panel(box, 16, withAlpha(c.gold, 0.10), withAlpha(c.gold, 0.35));
            const QRect inner = box.adjusted(16, 16, -16, -16);
            const QFont chipFont = RowCanvas::font(canvas.view().font(), 12, QFont::Bold);
            const QString chipText = QStringLiteral("Rapport WhatsApp");
            const int chipWidth = RowCanvas::textWidth(chipFont, chipText) + 42;
            // The chip takes its place at the right first; the title then gets the width that
            // remains, less a gap of 8.
            const QRect chip(inner.right() - chipWidth, inner.top(), chipWidth, 28);
            canvas.panel(chip, 14, withAlpha(kWhatsAppGreen, 0.15), withAlpha(kWhatsAppGreen, 0.5));
            canvas.icon("chatIcone", QRect(chip.left() + 8, chip.top(), 20, 28), kChat, 16, kWhatsAppGreen);
            // This name must stay the one passed to setButtons, since clicks are looked up by it
            // in the recording.
            canvas.text("rapport", chip.adjusted(30, 0, -8, 0), chipText, chipFont, kWhatsAppGreen);
            canvas.text("titre", QRect(inner.left(), inner.top(), chip.left() - 8 - inner.left(), 28),
                        QStringLiteral("CA total aujourd'hui"),
                        RowCanvas::font(canvas.view().font(), 13, QFont::Bold), kWhatsAppGreen);
            // Before the first load only the chip and the title are drawn; the height function
            // already keeps room for the total.
            if (!m_data)
                return;
            const QFont big = RowCanvas::font(canvas.view().font(), 28, QFont::ExtraBold);
            int y = inner.top() + 36;
            const int bigHeight = QFontMetrics(big).height();
            canvas.text("total", QRect(inner.left(), y, inner.width(), bigHeight), fcfa(m_data->caTotal), big,
                        c.gold);
            y += bigHeight + 4;
            const QFont line = RowCanvas::font(canvas.view().font(), TextStyle::BodyMedium);
            const int lineHeight = QFontMetrics(line).height();
            // Moves y down after each line it draws, so a line that is skipped leaves no gap.
            const auto add = [&](const char* name, const QString& text, const QColor& colour) {
                canvas.text(name, QRect(inner.left(), y, inner.width(), lineHeight), text, line, colour);
                y += lineHeight + 4;
            };
            if (m_data->ticketsVendus > 0)
                add("tickets",
                    QStringLiteral("🎫 ") + QString::number(m_data->ticketsVendus) +
                        QStringLiteral(" ticket(s) vendus"),
                    c.textPrimary);
            if (m_data->nbValides > 0)
                add("valides", QString::number(m_data->nbValides) + QStringLiteral(" transaction(s) valides"),
                    c.textMuted);
            if (m_data->nbAnnulees > 0)
                add("annulees", QString::number(m_data->nbAnnulees) + QStringLiteral(" annulée(s)"), c.error);
        },
        this);
    m_headline->setButtons({QStringLiteral("rapport")});
    // The chip is painted even before there are figures, so a click can arrive with nothing to
    // send.
    connect(m_headline, &PaintedBox::clicked, this, [this] {
        if (m_data)
            _sendWhatsAppRapport(*m_data);
    });
    column->addWidget(m_headline);

    // Makes one of the four lists. They share the painter's type and differ in their name and in
    // the kind of rows fill gives them. Rows take no keyboard focus, as nothing on this screen
    // acts on a row.
    const auto list = [&](const QString& name) {
        auto* l = new PosTileList<PosDashRow>(std::make_unique<PosDashRowPainter>(), name, kGap, this);
        l->setFocusPolicy(Qt::NoFocus);
        l->model().setText([](const PosDashRow& r) { return r.titre; });
        return l;
    };
    m_modesTitre = sectionTitle(QStringLiteral("Par mode de paiement"), this);
    m_modes = list(QStringLiteral("parMode"));
    m_caissesTitre = sectionTitle(QStringLiteral("CA par caisse"), this);
    m_caisses = list(QStringLiteral("caParCaisse"));
    m_topTitre = sectionTitle(QStringLiteral("Top produits du jour"), this);
    m_top = list(QStringLiteral("topProduits"));
    // The icon and the label sit in one widget, so that fill can show or hide the heading in a
    // single call.
    m_stockTitre = new QWidget(this);
    auto* stockRow = new QHBoxLayout(m_stockTitre);
    stockRow->setContentsMargins(0, 0, 0, 0);
    stockRow->addWidget(new IconLabel(pos_icons::warning, 18, &AppColorsData::warning, m_stockTitre));
    QLabel* stockLabel = textLabel(QStringLiteral("Stock critique"), TextStyle::TitleSmall, m_stockTitre);
    stockLabel->setProperty("warningText", true);
    stockRow->addWidget(stockLabel, 1);
    m_stock = list(QStringLiteral("stockCritique"));
    m_stockOk = new PaintedBox(
        QStringLiteral("stocksOk"), [](const QFont& font, int) { return QFontMetrics(font).height() + 32; },
        [](RowCanvas& canvas) {
            const AppColorsData& c = canvas.colors();
            const QRect box = canvas.rect().adjusted(1, 1, -1, -1);
            canvas.panel(box, 12, withAlpha(c.success, 0.10), withAlpha(c.success, 0.35));
            canvas.icon("icone", QRect(box.left() + 12, box.top(), 24, box.height()), kCheckCircle, 20,
                        c.success);
            canvas.text("texte", box.adjusted(44, 0, -12, 0), QStringLiteral("Tous les stocks sont OK"),
                        RowCanvas::font(canvas.view().font(), TextStyle::BodyMedium), c.success);
        },
        this);
    // This is the order on the page. The stock list and the all-clear box are neighbours because
    // fill shows one in place of the other.
    for (QWidget* w : std::initializer_list<QWidget*>{m_modesTitre, m_modes, m_caissesTitre, m_caisses,
                                                      m_topTitre, m_top, m_stockTitre, m_stock, m_stockOk})
        column->addWidget(w);
    column->addStretch();

    // Bound last, because follow and fill use the widgets created above.
    m_binding.bind(this, posDashProvider, [this](const AsyncValue<_PosDashData>& value) { follow(value); });
}

void PosDashboardPosScreen::follow(const AsyncValue<_PosDashData>& value) {
    // A refresh keeps the figures shown until the new ones arrive.
    if (value.isLoading() && m_data)
        return;
    switch (value.display()) {
    case AsyncDisplay::Loading:
        // Reached only while no figures are held, since a reload with figures on screen has
        // already returned.
        m_page->states()->showLoading();
        m_whatsApp->hide();
        return;
    case AsyncDisplay::Error:
        // Dropping the figures makes the next load show the loading state instead of returning
        // early, and leaves the report buttons nothing to send.
        m_data.reset();
        m_whatsApp->hide();
        m_page->states()->showError(QStringLiteral("Erreur : ") + value.errorMessage());
        return;
    case AsyncDisplay::Data:
        // Filled before the content is shown, so that the page does not appear with the previous
        // rows.
        fill(value.value());
        m_page->states()->showContent();
    }
}

void PosDashboardPosScreen::fill(const _PosDashData& data) {
    // Must come first: the headline's refresh below measures and paints from m_data.
    m_data = data;
    m_whatsApp->show();
    m_date->setText(QLocale(QLocale::French, QLocale::France)
                        .toString(app_clock::now().date(), QStringLiteral("dddd d MMMM")));
    m_headline->refresh();

    QList<PosDashRow> modes;
    // Modes that sum to zero are left out, as in the report, so the section disappears when none
    // is left.
    for (const auto& [mode, somme] : data.parMode)
        if (somme > 0)
            modes.append({PosDashRow::Kind::Mode, pos_models::enumLabel(mode), {}, fcfa(somme)});
    m_modesTitre->setVisible(!modes.isEmpty());
    m_modes->setVisible(!modes.isEmpty());
    m_modes->model().setRecords(modes);

    QList<PosDashRow> caisses;
    caisses.reserve(data.caParCaisse.size());
    // The last value is the row's accent: a till that has taken money is drawn in gold, one at 0
    // stays listed but muted.
    for (const auto& c : data.caParCaisse)
        caisses.append({PosDashRow::Kind::Caisse, c.nom, {}, fcfa(c.montant), c.montant > 0});
    // Visibility is settled before the list is moved into the model, because its contents cannot
    // be relied on afterwards.
    m_caissesTitre->setVisible(!caisses.isEmpty());
    m_caisses->setVisible(!caisses.isEmpty());
    m_caisses->model().setRecords(std::move(caisses));

    QList<PosDashRow> top;
    // The list is sorted from the most sold, so the first quantity is the largest and serves as
    // the full bar. It is a double so that the division keeps its fraction: 3 against 12 gives
    // 0.25, not 0. The test on premier below avoids dividing by zero.
    const double premier = data.topProduits.isEmpty() ? 0 : data.topProduits.first().second;
    for (qsizetype i = 0; i < data.topProduits.size(); ++i) {
        const auto& [nom, quantite] = data.topProduits[i];
        top.append({PosDashRow::Kind::Produit,
                    nom,
                    {},
                    QStringLiteral("×") + QString::number(quantite),
                    i == 0,
                    premier > 0 ? quantite / premier : 0,
                    int(i + 1)});
    }
    m_topTitre->setVisible(!top.isEmpty());
    m_top->setVisible(!top.isEmpty());
    m_top->model().setRecords(top);

    QList<PosDashRow> stock;
    stock.reserve(data.stockCritique.size());
    // The last value marks a sold-out product by the same rule as stockTexte, an absent stock
    // counting as 0, so the red colour and the word "Rupture" go together.
    for (const auto& s : data.stockCritique)
        stock.append({PosDashRow::Kind::Stock, s.produit.nom, s.caisseNom,
                      stockTexte(s.produit, QStringLiteral("Rupture")), false, 0, 0,
                      s.produit.stock.value_or(0) <= 0});
    m_stockTitre->setVisible(!stock.isEmpty());
    m_stock->setVisible(!stock.isEmpty());
    // The opposite condition to the list's, so exactly one of the two is shown.
    m_stockOk->setVisible(stock.isEmpty());
    m_stock->model().setRecords(std::move(stock));
}

// Written from the figures already loaded, so sending reads neither the sales nor the stocks
// again.
void PosDashboardPosScreen::_sendWhatsAppRapport(const _PosDashData& data) {
    sendByWhatsApp(pos_dashboard_pos_screen::_rapport(data, app_clock::now()), QStringLiteral("le rapport"));
}
