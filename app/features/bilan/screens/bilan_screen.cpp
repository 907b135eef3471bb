/*
 * Shows the sales summary of a chosen period, from the backend or from this device, and shares it
 * as a WhatsApp text. Choosing a period or a source stores the choice, then refreshControls
 * restyles the chips and segments, and follow listens to the matching provider. Its values reach
 * show, which switches between loading, error and content, and then fill, which keeps the summary
 * in m_data and spreads it over the cards and lists. The total card and the shared text read
 * m_data and m_label back, so an empty m_data means there is nothing to draw or share.
 */
#include "features/bilan/screens/bilan_screen.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/offline/connectivity_providers.h"
#include "features/pos/screens/painted_box.h"
#include "features/pos/screens/pos_tile_list.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/chip_row.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/screen_frame.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/responsive_body.h"
#include "ui/widgets/whatsapp_share.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kBilanCloud = 0xe2bd;
constexpr char32_t kBilanPhone = 0xe32c;
constexpr char32_t kBilanTrendUp = 0xe8e5;
constexpr char32_t kBilanTrendDown = 0xe8e3;
constexpr char32_t kBilanShare = 0xe80d;
const QColor kBilanWhatsApp = QColor::fromRgba(0xFF25D366);

const QString kAujourdhui = u"Aujourd'hui"_s;
const QString kSept = u"7 jours"_s;
const QString kTrente = u"30 jours"_s;
const QString kMois = u"Ce mois"_s;
const QString kPerso = u"Personnalisé"_s;

QString bilanMontant(double v) {
    return fcfa(v);
}

QString ventesTexte(int nb) {
    return QString::number(nb) + u" vente"_s + (nb >= 2 ? u"s"_s : QString());
}

// Zero sales give 0 instead of a division by zero; 45000 over 3 sales gives 15000.
double panierMoyen(const BilanData& d) {
    return d.nbVentes == 0 ? 0 : d.total / d.nbVentes;
}

QDateTime minuit(const QDate& day) {
    return QDateTime(day, QTime(0, 0));
}

QLabel* bilanSectionTitle(const QString& title, const QString& subtitle, QVBoxLayout* into, QWidget* parent) {
    QLabel* t = textLabel(title, TextStyle::TitleSmall, parent);
    into->addWidget(t);
    if (!subtitle.isEmpty()) {
        QLabel* s = textLabel(subtitle, TextStyle::BodySmall, parent);
        s->setProperty("muted", true);
        into->addWidget(s);
    }
    return t;
}

} // namespace

// ---- rows

QSize BilanRowPainter::size(const QFont& font) const {
    const int line = QFontMetrics(RowCanvas::font(font, TextStyle::BodyMedium)).height();
    return {280, m_kind == BilanRow::Kind::Serveur ? 2 * line + 34 : line + 20};
}

void BilanRowPainter::paint(RowCanvas& canvas, const BilanRow& row) const {
    const AppColorsData& c = canvas.colors();
    const QFont& base = canvas.view().font();
    const QFont body = RowCanvas::font(base, TextStyle::BodyMedium);
    const QFont bold = RowCanvas::font(base, 14, QFont::Bold);
    const QFont small = RowCanvas::font(base, TextStyle::BodySmall);
    const QRect box = canvas.rect();
    canvas.panel(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, c.card, c.border);
    const QRect inner = box.adjusted(12, 8, -12, -8);
    const QString montant = bilanMontant(row.montant);
    // Measured before anything is placed: the amount keeps its full width on the right, and the
    // name gets what remains after an 8 px gap, down to nothing.
    const int mw = RowCanvas::textWidth(bold, montant);
    switch (row.kind) {
    case BilanRow::Kind::Serveur: {
        const int lh = QFontMetrics(body).height();
        const QRect badge(inner.left(), inner.top(), 2 * lh, 2 * lh);
        canvas.panel(badge, lh, withAlpha(c.gold, 0.18));
        // An empty name has no first letter, so a question mark fills the badge.
        const QString initiale = row.nom.isEmpty() ? u"?"_s : row.nom.left(1).toUpper();
        canvas.text("initiale", badge, initiale, bold, c.gold, Qt::AlignCenter);
        const int x = badge.right() + 12;
        const QRect amount(inner.right() - mw, inner.top(), mw, lh);
        canvas.text("montant", amount, montant, bold, c.textPrimary, Qt::AlignRight | Qt::AlignVCenter);
        canvas.text("nom", QRect(x, inner.top(), std::max(0, amount.left() - 8 - x), lh),
                    RowCanvas::oneLine(row.nom), bold, c.textPrimary);
        canvas.text("nb", QRect(x, inner.top() + lh, inner.right() - x, lh), row.detail, small, c.textMuted);
        const QRectF track(x, inner.bottom() - 4, inner.right() - x, 4);
        canvas.panel(track, 2, withAlpha(c.gold, 0.15));
        // The bar is capped at the full track, and a share of zero or less draws none. A share of
        // 0.25 on a track 200 px wide gives a bar of 50 px.
        if (row.part > 0)
            canvas.panel(QRectF(track.left(), track.top(), track.width() * std::min(1.0, row.part), 4), 2,
                         c.gold);
        break;
    }
    case BilanRow::Kind::Produit: {
        const QRect q = canvas.text("quantite", inner, row.detail, bold, c.gold);
        const QRect amount(inner.right() - mw, inner.top(), mw, inner.height());
        canvas.text("montant", amount, montant, body, c.textMuted, Qt::AlignRight | Qt::AlignVCenter);
        const int x = q.right() + 8;
        canvas.text("nom", QRect(x, inner.top(), std::max(0, amount.left() - 8 - x), inner.height()),
                    RowCanvas::oneLine(row.nom), body, c.textPrimary);
        break;
    }
    case BilanRow::Kind::Mode: {
        const QRect amount(inner.right() - mw, inner.top(), mw, inner.height());
        canvas.text("montant", amount, montant, bold, c.textPrimary, Qt::AlignRight | Qt::AlignVCenter);
        canvas.text(
            "nom",
            QRect(inner.left(), inner.top(), std::max(0, amount.left() - 8 - inner.left()), inner.height()),
            RowCanvas::oneLine(row.nom), body, c.textPrimary);
        break;
    }
    }
}

// ---- texts

namespace bilan_screen {

QString _dateFmt(const QDate& day) {
    return QLocale(QLocale::French, QLocale::France).toString(day, u"d MMM"_s);
}

std::optional<QString> variation(const BilanData& d) {
    // Without a positive previous total there is no percentage: zero would be a division by zero.
    // The callers then leave the variation line out. Written as a negated comparison, the test
    // also turns away a NaN.
    if (!(d.totalPrecedent > 0))
        return std::nullopt;
    // 120000 against 100000 gives 20, shown as "+20"; 99800 against 100000 gives -0.2, shown as
    // "-0". The sign comes from the unrounded change, because the total card picks its arrow and
    // colour by it.
    const double change = (d.total - d.totalPrecedent) / d.totalPrecedent * 100;
    const double rounded = std::round(change); // half away from zero
    if (change >= 0)
        return u"+"_s + QString::number(rounded, 'f', 0);
    // A fall keeps its sign, also when it rounds to 0.
    return u"-"_s + QString::number(std::fabs(rounded), 'f', 0);
}

QString textePartage(const BilanData& d, const QString& label) {
    // The asterisks are WhatsApp's marks for bold text.
    QString t = u"🌙 *Bilan — "_s + label + u"*\n"_s;
    t += u"💰 Total encaissé : "_s + bilanMontant(d.total) + u'\n';
    t += u"🧾 "_s + ventesTexte(d.nbVentes) + u" · panier moyen "_s + bilanMontant(panierMoyen(d)) + u'\n';
    if (const std::optional<QString> v = variation(d))
        t += u"📈 "_s + *v + u"% vs période précédente\n"_s;
    if (!d.parServeur.isEmpty()) {
        t += u"\n👤 *Par serveur :*\n"_s;
        // Names are free text and may run right to left; isolating them keeps the colon and the
        // amount that follow in place.
        for (const ServeurStat& s : d.parServeur)
            t += u"• "_s + isolated(s.nom) + u" : "_s + bilanMontant(s.total) + u" ("_s +
                 QString::number(s.nb) + u")\n"_s;
    }
    // The first entry is the best seller because the device summary comes sorted by quantity. A
    // backend summary has no products, so its text goes without this line.
    if (!d.topProduits.isEmpty())
        t += u"\n🏆 Top produit : "_s + isolated(d.topProduits.first().nom) + u" ("_s +
             QString::number(d.topProduits.first().quantite) + u")\n"_s;
    t += u"\n— via Tavik Event\n"_s;
    return t;
}

} // namespace bilan_screen

// ---- the range picker

DateRangeSheet::DateRangeSheet(QDate first, QDate last, QDate initialStart, QDate initialEnd, QWidget* parent)
    : SheetScaffold(u"Choisir une période"_s, parent) {
    setObjectName(u"DateRangeSheet"_s);
    auto make = [&](const QString& name, QDate value) {
        auto* edit = new QDateEdit(this);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(u"dd/MM/yyyy"_s);
        edit->setDateRange(first, last);
        edit->setDate(value);
        return edit;
    };
    m_debut = make(u"debut"_s, std::clamp(initialStart, first, last));
    m_fin = make(u"fin"_s, std::clamp(initialEnd, first, last));
    column()->addWidget(new CaptionedField(u"Du"_s, m_debut));
    column()->addWidget(new CaptionedField(u"Au"_s, m_fin));
    // The last day never comes before the first.
    connect(m_debut, &QDateEdit::dateChanged, this, [this](QDate d) { m_fin->setMinimumDate(d); });
    // The signal fires only on later changes, so the first minimum is set by hand. Raising the
    // minimum past the chosen last day moves that day along: with 10 to 12 chosen, setting the
    // first day to 15 gives 15 to 15.
    m_fin->setMinimumDate(m_debut->date());
    QPushButton* annuler = addAction(u"Annuler"_s);
    annuler->setObjectName(u"annuler"_s);
    // Closes without a value; _setPerso takes an invalid result as a cancellation and keeps the
    // current period.
    connect(annuler, &QPushButton::clicked, this, [this] { close(); });
    QPushButton* ok = addAction(u"Valider"_s, QString());
    ok->setObjectName(u"valider"_s);
    connect(ok, &QPushButton::clicked, this, [this] {
        close(QVariant::fromValue(QList<QDate>{m_debut->date(), m_fin->date()}));
    });
}

// ---- the screen

BilanScreen::BilanScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(u"BilanScreen"_s);
    const ScreenFrame frame(this, u"Bilan"_s);
    frame.addRefresh([this] { refresh(); }, ScreenFrame::RefreshKey::F5);
    QVBoxLayout* layout = frame.column();

    auto* head = new QWidget;
    auto* headCol = new QVBoxLayout(head);
    headCol->setContentsMargins(20, 12, 20, 8);
    headCol->setSpacing(8);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_serveur = new QPushButton(materialQIcon(kBilanCloud, AppColors::of(this).textMuted, 18),
                                u"Toutes mes caisses"_s, head);
    m_serveur->setObjectName(u"toutesMesCaisses"_s);
    m_appareil = new QPushButton(materialQIcon(kBilanPhone, AppColors::of(this).textMuted, 18),
                                 u"Cet appareil"_s, head);
    m_appareil->setObjectName(u"cetAppareil"_s);
    connect(m_serveur, &QPushButton::clicked, this, [this] { _setToutesCaisses(true); });
    connect(m_appareil, &QPushButton::clicked, this, [this] { _setToutesCaisses(false); });
    segments->addWidget(m_serveur, 1);
    segments->addWidget(m_appareil, 1);
    headCol->addLayout(segments);
    m_horsLigne = textLabel(u"Hors-ligne — ventes de cet appareil uniquement"_s, TextStyle::BodySmall, head);
    m_horsLigne->setObjectName(u"horsLigne"_s);
    m_horsLigne->setProperty("muted", true);
    headCol->addWidget(m_horsLigne);

    // The position of a chip here is the index refreshControls computes from its own list of
    // labels, with the custom period last. Adding or moving an entry means changing both lists.
    const QList<std::pair<QString, std::function<void()>>> periodes{
        {kAujourdhui, [this] { _aujourdhui(); }},
        {kSept, [this] { _setJours(7, kSept); }},
        {kTrente, [this] { _setJours(30, kTrente); }},
        {kMois, [this] { _setMois(); }},
        {kPerso, [this] { _setPerso(); }},
    };
    for (int i = 0; i < periodes.size(); ++i) {
        QPushButton* chip = toggleChip(periodes[i].first, u"periode_"_s + QString::number(i), head);
        connect(chip, &QPushButton::clicked, this, periodes[i].second);
        m_chips.append(chip);
    }
    headCol->addWidget(sidewaysChipRow(m_chips, head));
    layout->addWidget(new ResponsiveBody(head, 640, this));

    // The summary view: one scrolling column.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"resume"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(20, 8, 20, 24);
    col->setSpacing(10);
    m_totalCard = new PaintedBox(
        u"totalCard"_s,
        [this](const QFont& font, int) {
            // The third line exists only when there is a variation, so the height depends on
            // m_data and fill has to call updateGeometry after changing it. The sums must match
            // the offsets used in the painting below: 16 px at the top and bottom, 4 px between
            // lines.
            const int lines = m_data && bilan_screen::variation(*m_data) ? 3 : 2;
            return 32 + QFontMetrics(RowCanvas::font(font, 28, QFont::Bold)).height() +
                   (lines - 1) * (QFontMetrics(RowCanvas::font(font, TextStyle::BodyMedium)).height() + 4);
        },
        [this](RowCanvas& canvas) {
            const AppColorsData& c = canvas.colors();
            const QFont& base = canvas.view().font();
            const QFont body = RowCanvas::font(base, TextStyle::BodyMedium);
            const QFont big = RowCanvas::font(base, 28, QFont::Bold);
            const QRect box = canvas.rect().adjusted(1, 1, -1, -1);
            canvas.panel(box, 16, withAlpha(c.gold, 0.10), withAlpha(c.gold, 0.35));
            const QRect inner = box.adjusted(16, 16, -16, -16);
            const int lh = QFontMetrics(body).height(), bh = QFontMetrics(big).height();
            canvas.text("titre", QRect(inner.left(), inner.top(), inner.width(), lh),
                        u"Total encaissé — "_s + m_label, body, c.textMuted);
            if (!m_data)
                return;
            canvas.text("total", QRect(inner.left(), inner.top() + lh + 4, inner.width(), bh),
                        bilanMontant(m_data->total), big, c.textPrimary);
            if (const std::optional<QString> v = bilan_screen::variation(*m_data)) {
                // A fall has a leading minus even when it rounds to "-0", so the sign alone
                // decides the icon and the colour.
                const bool up = !v->startsWith(u'-');
                const QColor colour = up ? c.success : c.error;
                const int y = inner.top() + lh + 4 + bh + 4;
                canvas.icon(up ? "hausse" : "baisse", QRect(inner.left(), y, 20, lh),
                            up ? kBilanTrendUp : kBilanTrendDown, 18, colour);
                canvas.text("variation", QRect(inner.left() + 24, y, inner.width() - 24, lh),
                            *v + u"% vs période précédente"_s, body, colour);
            }
        },
        body);
    col->addWidget(m_totalCard);

    // The value label comes back through the reference parameter so that fill can write into it
    // later.
    auto smallCard = [&](const QString& name, const QString& caption, QLabel*& value) {
        auto* card = new QFrame(body);
        card->setObjectName(name);
        card->setProperty("infoCard", true);
        auto* v = new QVBoxLayout(card);
        value = textLabel({}, TextStyle::TitleLarge, card);
        value->setObjectName(name + u"Valeur"_s);
        value->setMinimumWidth(0);
        // Ignoring the text's width keeps a long amount from widening its card, so the two cards
        // share the row equally.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        v->addWidget(value);
        QLabel* l = textLabel(caption, TextStyle::BodySmall, card);
        l->setProperty("muted", true);
        v->addWidget(l);
        return card;
    };
    auto* cards = new QHBoxLayout;
    cards->addWidget(smallCard(u"ventes"_s, u"Ventes"_s, m_ventes), 1);
    cards->addWidget(smallCard(u"panierMoyen"_s, u"Panier moyen"_s, m_panier), 1);
    col->addLayout(cards);

    // Builds one titled list and returns its host, which fill hides as a whole, title included,
    // when there are no rows. The list comes back through the reference, and the kind given here
    // must be that of the rows fill puts in it.
    auto section = [&](const QString& name, const QString& title, const QString& subtitle,
                       BilanRow::Kind kind, PosTileList<BilanRow>*& list) {
        auto* host = new QWidget(body);
        host->setObjectName(name + u"Section"_s);
        auto* v = new QVBoxLayout(host);
        v->setContentsMargins(0, 8, 0, 0);
        v->setSpacing(6);
        bilanSectionTitle(title, subtitle, v, host);
        list = new PosTileList<BilanRow>(std::make_unique<BilanRowPainter>(kind), name, 8, host);
        list->setFocusPolicy(Qt::NoFocus);
        list->model().setText([](const BilanRow& r) { return r.nom; });
        v->addWidget(list);
        col->addWidget(host);
        return host;
    };
    m_serveursSection = section(u"parServeur"_s, u"Par serveur"_s, u"Qui a encaissé quoi"_s,
                                BilanRow::Kind::Serveur, m_serveurs);
    m_produitsSection = section(u"topProduits"_s, u"Top produits"_s, u"Les plus vendus"_s,
                                BilanRow::Kind::Produit, m_produits);
    m_modesSection = section(u"parMode"_s, u"Modes de paiement"_s, QString(), BilanRow::Kind::Mode, m_modes);

    m_partager = new QPushButton(materialQIcon(kBilanShare, Qt::white, 18), u"Partager sur WhatsApp"_s, body);
    m_partager->setObjectName(u"partagerWhatsApp"_s);
    m_partager->setProperty("variant", u"whatsapp"_s);
    m_partager->setMinimumHeight(46);
    connect(m_partager, &QPushButton::clicked, this, &BilanScreen::_partager);
    col->addWidget(m_partager);
    m_aucune = textLabel(u"Aucune vente sur cette période."_s, TextStyle::BodyMedium, body);
    m_aucune->setObjectName(u"aucuneVente"_s);
    m_aucune->setProperty("muted", true);
    m_aucune->setAlignment(Qt::AlignCenter);
    col->addWidget(m_aucune);
    col->addStretch();
    scroll->setWidget(new ResponsiveBody(body, 640));

    m_states = new AsyncStateView(scroll, this);
    connect(m_states, &AsyncStateView::retry, this, &BilanScreen::refresh);
    layout->addWidget(m_states, 1);

    // Bound after the widgets are built, since the callback touches the segments, the chips and
    // m_states. A change of connectivity can change the source, hence the call to follow.
    m_offline.bind(this, isOfflineProvider, [this] {
        refreshControls();
        follow();
    });
    _aujourdhui();
}

bool BilanScreen::sourceServeur() const {
    // Offline, the device is the source whatever was chosen. m_toutesCaisses keeps the choice, so
    // the backend is used again once the connection returns.
    return m_toutesCaisses && !m_offline.value();
}

// The period methods all end here. The label does more than title the card: refreshControls finds
// the chip to mark by it, so a preset must pass its own constant. Both fields must be set before
// follow, which reads m_periode.
void BilanScreen::setPeriode(const BilanRange& periode, const QString& label) {
    m_periode = periode;
    m_label = label;
    refreshControls();
    follow();
}

void BilanScreen::_aujourdhui() {
    // The period stops at the present moment, which also sets the length of the one it is compared
    // with: at 15:00 it is 15 hours long, so the device's previous total covers yesterday from
    // 09:00 to midnight, clock changes aside.
    const QDateTime now = app_clock::now();
    setPeriode({minuit(now.date()), now}, kAujourdhui);
}

// Today is one of the n days, hence n - 1 steps: with 7 on the 10th, the period starts on the 4th
// at midnight when no clock change falls in between.
void BilanScreen::_setJours(int n, const QString& label) {
    const QDateTime now = app_clock::now();
    // Steps of 24 hours back from today's midnight, whatever the clock changes on the way.
    setPeriode({minuit(now.date()).addSecs(-qint64(n - 1) * 86400), now}, label);
}

void BilanScreen::_setMois() {
    const QDateTime now = app_clock::now();
    // On the first of the month these are the same bounds as for today; only the label tells the
    // two chips apart.
    setPeriode({minuit(QDate(now.date().year(), now.date().month(), 1)), now}, kMois);
}

QCoro::Task<> BilanScreen::_setPerso() {
    // The screen may be destroyed while the sheet is open, so this guarded pointer is checked
    // after the co_await, before any member is touched.
    QPointer<BilanScreen> self(this);
    const QDateTime now = app_clock::now();
    auto* sheet = new DateRangeSheet(QDate(now.date().year() - 2, 1, 1), now.date(), m_periode.start.date(),
                                     now.date());
    const QVariant picked = co_await sheet->openAsDialog();
    if (!self || !picked.isValid())
        co_return;
    const QList<QDate> range = picked.value<QList<QDate>>();
    if (range.size() != 2)
        co_return;
    // The end of a period is excluded, so 24 hours are added to take in the last day; picking the
    // same day twice gives a period of one day. The label, built from the dates, equals no
    // preset's, which marks the last chip.
    setPeriode({minuit(range[0]), minuit(range[1]).addSecs(86400)},
               bilan_screen::_dateFmt(range[0]) + u" – "_s + bilan_screen::_dateFmt(range[1]));
}

void BilanScreen::_setToutesCaisses(bool toutes) {
    if (m_offline.value())
        return;
    m_toutesCaisses = toutes;
    refreshControls();
    follow();
}

// Invalidates only the source and period on screen. m_data is left in place, so the current
// figures stay visible while the new ones load.
void BilanScreen::refresh() {
    if (sourceServeur())
        providers().invalidate(serverBilanProvider(m_periode));
    else
        providers().invalidate(bilanProvider(m_periode));
}

void BilanScreen::_partager() {
    // fill disables the button when there are no sales, but m_data must be tested too: follow and
    // errors clear it, and it is dereferenced below.
    if (!m_data || m_data->nbVentes == 0)
        return;
    sendByWhatsApp(bilan_screen::textePartage(*m_data, m_label), u"le bilan"_s);
}

void BilanScreen::refreshControls() {
    const bool offline = m_offline.value();
    // The segments show the source in use, not the stored choice: offline, the device one is on
    // even when m_toutesCaisses is true.
    const bool serveur = sourceServeur();
    setStyleProperty(m_serveur, "segment", serveur ? u"on"_s : u"off"_s);
    setStyleProperty(m_appareil, "segment", serveur ? u"off"_s : u"on"_s);
    m_serveur->setEnabled(!offline);
    m_appareil->setEnabled(!offline);
    m_horsLigne->setVisible(offline);
    // "Personnalisé" (the last chip) for any label but the four others.
    const QStringList labels{kAujourdhui, kSept, kTrente, kMois};
    // "30 jours" gives index 2; a custom label is not in the list and gives 4, the last chip.
    chooseToggleChip(m_chips, labels.contains(m_label) ? labels.indexOf(m_label) : labels.size(),
                     u"accent"_s);
}

void BilanScreen::follow() {
    if (!m_periode.start.isValid())
        return; // the connectivity's first value, before the first period is set
    const bool serveur = sourceServeur();
    const auto& family = serveur ? serverBilanProvider : bilanProvider;
    // The old subscription is closed before the new one opens, so a late value of the former
    // period or source cannot replace the new one's. Clearing m_data makes show display the
    // loading view instead of leaving old figures under a new label.
    m_summary.close();
    m_data.reset();
    m_summary = providers().listen(family(m_periode), this,
                                   [this](const AsyncValue<BilanData>& value) { show(value); },
                                   {.fireImmediately = true});
}

void BilanScreen::show(const AsyncValue<BilanData>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        // The loading view appears only when there are no figures to keep on screen, which tells a
        // first load from a refresh.
        if (!m_data)
            m_states->showLoading();
        return;
    case AsyncDisplay::Error:
        // Dropping the old figures keeps them from being shared after a failure, and makes a retry
        // show the loading view.
        m_data.reset();
        m_states->showError(u"Erreur : "_s +
                            userMessage(value.error(), {.refusal = FailureTexts::Refusal::TextForm}));
        return;
    case AsyncDisplay::Data:
        fill(value.value());
        m_states->showContent();
    }
}

void BilanScreen::fill(const BilanData& d) {
    // Set before the card is refreshed, because its height and its painting both read m_data.
    m_data = d;
    m_totalCard->refresh();
    m_totalCard->updateGeometry();
    m_ventes->setText(QString::number(d.nbVentes));
    m_panier->setText(bilanMontant(panierMoyen(d)));
    QList<BilanRow> serveurs, produits, modes;
    // The share is taken of the period's total: 30000 out of 120000 gives 0.25. A total of zero or
    // less gives 0, which draws no bar.
    for (const ServeurStat& s : d.parServeur)
        serveurs.append({BilanRow::Kind::Serveur, s.nom, ventesTexte(s.nb), s.total,
                         d.total > 0 ? s.total / d.total : 0});
    for (const ProduitStat& p : d.topProduits)
        produits.append({BilanRow::Kind::Produit, p.nom, QString::number(p.quantite) + u"×"_s, p.montant, 0});
    for (const ModeStat& m : d.parMode)
        modes.append({BilanRow::Kind::Mode, m.label, QString(), m.montant, 0});
    m_serveurs->model().setRecords(serveurs);
    m_produits->model().setRecords(produits);
    m_modes->model().setRecords(modes);
    // An empty list hides its whole section, title included; with a backend summary this hides the
    // products section.
    m_serveursSection->setVisible(!serveurs.isEmpty());
    m_produitsSection->setVisible(!produits.isEmpty());
    m_modesSection->setVisible(!modes.isEmpty());
    m_partager->setEnabled(d.nbVentes != 0);
    m_aucune->setVisible(d.nbVentes == 0);
}
