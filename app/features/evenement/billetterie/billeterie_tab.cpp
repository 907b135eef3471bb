/*
 * Draws a reservation's ticket office and handles its two actions, creating a ticket type and
 * selling a ticket. BilleterieTab::follow binds two lists, the types and the sold tickets, and a
 * change to either rebuilds the whole column through redraw; no label is updated in place. An
 * action goes the other way: _creer or _vendreBillet writes through billetterie_tab, then
 * invalidates the providers concerned, so that the lists are read again and redrawn. The sheets
 * hold their own copies of the ids and records they need and do not depend on the cards behind
 * them.
 */
#include "features/evenement/billetterie/billeterie_tab.h"

#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/event_lists.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/documents/qr_code.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_label.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace event_widgets;

namespace {

// _creer falls back to this when the quota field holds no number. The placeholder in _AddTypeSheet
// spells out 999 as text, so the two must change together.
constexpr qint64 kQuotaIfEmpty = 999;
// The limit handed to the quota field. It fits easily in a 32-bit int, which matters because
// _creer narrows the quota from qint64 to int.
constexpr qint64 kQuotaMaximum = 1'000'000;

QString ticketFcfa(double amount) {
    return fcfa(amount);
}

// A thin bar filled to `ratio`, in the error colour once full.
class SalesBar : public QWidget {
public:
    // The ratio is clamped, so 210 sold out of 200 gives 1.0 rather than 1.05 and the fill cannot
    // run past the bar. It is fixed for the life of the widget: a new sale shows because redraw
    // makes a new bar.
    explicit SalesBar(double ratio) : m_ratio(std::clamp(ratio, 0.0, 1.0)) {
        setObjectName(u"barre"_s);
        setFixedHeight(6);
        setProperty("ratio", m_ratio);
        setProperty("full", m_ratio >= 1.0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColorsData c = AppColors::of(this);
        p.setPen(Qt::NoPen);
        p.setBrush(c.border);
        p.drawRoundedRect(rect(), 3, 3);
        p.setBrush(m_ratio >= 1.0 ? c.error : c.gold);
        // The fill is laid over the track: at 0.25, a bar 400 pixels wide is coloured over its
        // first 100. QRectF keeps the fraction of a pixel that a QRect would drop.
        p.drawRoundedRect(QRectF(0, 0, width() * m_ratio, height()), 3, 3);
    }

private:
    double m_ratio;
};

// Builds one card from the type as it stands now; nothing in the card changes later. `receiver` is
// the context of the click connection, so `sell`, which calls into the tab, cannot run once the
// tab is destroyed.
QWidget* typeCard(const TypeTicket& t, QObject* receiver, std::function<void()> sell) {
    auto* card = new TintedBox(role(&AppColorsData::card), 1.0, 0.0);
    card->setObjectName(u"type_"_s + t.id);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    auto* head = new QHBoxLayout;
    // The name may be written right to left; isolating it keeps it from reordering the text beside
    // it.
    QLabel* nom = colourLabel(u"🎫 "_s + isolated(t.nom), role(&AppColorsData::textPrimary), 15, true);
    nom->setObjectName(u"nom"_s);
    head->addWidget(nom, 1);
    QLabel* prix = colourLabel(ticketFcfa(t.prix), role(&AppColorsData::gold), 15, true);
    prix->setObjectName(u"prix"_s);
    head->addWidget(prix);
    layout->addLayout(head);
    QLabel* line = colourLabel(QString::number(t.vendu) + u" vendus / "_s + QString::number(t.quota) +
                                   u" quota — "_s + QString::number(t.restants()) + u" restants"_s,
                               role(&AppColorsData::textMuted), 13);
    line->setObjectName(u"ligne"_s);
    layout->addWidget(line);
    // A quota below 1 gives an empty bar instead of a division by zero. The cast comes before the
    // division: 3 sold out of 10 gives 0.3, where dividing whole numbers would give 0.
    layout->addWidget(new SalesBar(t.quota < 1 ? 0.0 : double(t.vendu) / t.quota));
    auto* vendre = new QPushButton(t.complet() ? u"Complet"_s : u"Vendre"_s);
    vendre->setObjectName(u"vendre"_s);
    vendre->setEnabled(!t.complet());
    QObject::connect(vendre, &QPushButton::clicked, receiver, std::move(sell));
    layout->addWidget(vendre, 0, Qt::AlignRight);
    return card;
}

QLabel* muted(const QString& text, const QString& name) {
    QLabel* label = colourLabel(text, role(&AppColorsData::textMuted), 14);
    label->setObjectName(name);
    return label;
}

constexpr int kRowQr = 48;
constexpr int kSoldListHeight = 560;

} // namespace

// The height is the 48 pixels of the QR code, 4 of white tile on each side of it, and 10 of card
// above and below the tile: 48 + 8 + 20 = 76. paint centres the tile from the same kRowQr, so a
// change to one formula needs the other.
QSize TicketVenduRow::size(const QFont&) const {
    return {300, kRowQr + 8 + 20};
}

// Rows are painted again and again while the list scrolls, so the encoded pictures are kept in
// m_codes by their code text. The cache is mutable because paint is const.
void TicketVenduRow::paint(RowCanvas& canvas, const TicketVendu& ticket) const {
    const AppColorsData& c = canvas.colors();
    const QRect card = canvas.rect();
    canvas.panel(card, 12, c.card, c.border);
    const QRect tile(card.left() + 10, card.top() + (card.height() - kRowQr - 8) / 2, kRowQr + 8, kRowQr + 8);
    canvas.panel(tile, 6, Qt::white);
    auto it = m_codes.constFind(ticket.codeQr);
    if (it == m_codes.constEnd()) {
        // The cache is emptied whole when it already holds more than 200 pictures, so it never
        // exceeds 201; a row that needs a dropped picture encodes it again. `it` is not read after
        // the clear, only set anew by the insertion.
        if (m_codes.size() > 200)
            m_codes.clear();
        // A code too long for a QR code (made before codes were kept short)
        // is kept as a null picture: the row shows no code.
        const std::optional<QrCode> code = QrCode::encodeIfFits(ticket.codeQr.toUtf8(), QrCode::Level::M);
        it = m_codes.insert(ticket.codeQr, code ? code->image(4, 0) : QImage());
    }
    if (!it->isNull())
        canvas.painter().drawImage(tile.adjusted(4, 4, -4, -4), *it);
    const QFont bold = RowCanvas::font(canvas.view().font(), 14, QFont::Bold);
    const QFont small = canvas.font(TextStyle::BodySmall);
    // The price is measured first and gets exactly its own width at the right. The name and the
    // time share what is left between the tile and the price, with a gap of about 12 pixels on
    // each side.
    const QString prix = ticketFcfa(ticket.prix);
    const int prixWidth = RowCanvas::textWidth(bold, prix);
    const QRect prixBox(card.right() - 12 - prixWidth, card.top(), prixWidth, card.height());
    canvas.text("prix", prixBox, prix, bold, c.gold, Qt::AlignRight | Qt::AlignVCenter);
    const int left = tile.right() + 12;
    const int width = prixBox.left() - 12 - left;
    // The name takes the 20 pixels above the middle and the time 18 pixels starting 2 below it, so
    // the pair spans 20 each way and stays centred whatever the card's height.
    const int mid = card.top() + card.height() / 2;
    canvas.text("typeNom", QRect(left, mid - 20, width, 20), ticket.typeNom, bold, c.textPrimary);
    // A time that cannot be read leaves its line blank and the rest of the row is still drawn. A
    // readable one is shown in the machine's own time zone.
    const std::optional<QDateTime> when = event_lists::readTime(ticket.createdAt);
    canvas.text("heure", QRect(left, mid + 2, width, 18),
                when ? when->toLocalTime().toString(u"dd/MM HH:mm"_s) : QString(), small, c.textMuted);
}

BilleterieTab::BilleterieTab(const QString& reservationId, const QJsonObject& record, QWidget* parent)
    : EventTab(reservationId, record, parent) {}

void BilleterieTab::follow() {
    states()->showContent();
    followList(m_types, typesTicketProvider, [this](const AsyncValue<QList<TypeTicket>>&) { redraw(); });
    followList(m_ventes, ticketsVendusProvider, [this](const AsyncValue<QList<TicketVendu>>&) { redraw(); });
    redraw();
}

// Rebuilds the column from the current values of both lists: the totals, the types, then the
// sales. The two lists are judged separately, so the sales can be shown while the types are still
// loading or have failed.
void BilleterieTab::redraw() {
    // recordChanged, or the first list reporting early, can lead here before follow has bound both
    // lists. Nothing is drawn then; the call at the end of follow makes up for it.
    if (!m_types.isBound() || !m_ventes.isBound())
        return;
    states()->clearColumn();
    QVBoxLayout* column = states()->column();
    const AsyncValue<QList<TypeTicket>>& types = m_types.value();
    const AsyncValue<QList<TicketVendu>>& ventes = m_ventes.value();

    // The totals appear only for a loaded list with at least one type, so a list still loading is
    // not shown as zero revenue.
    if (types.display() == AsyncDisplay::Data && !types.value().isEmpty()) {
        const billetterie_tab::Summary s = billetterie_tab::summary(types.value());
        auto* card = new TintedBox(role(&AppColorsData::gold), 0.10, 0.35);
        card->setObjectName(u"resume"_s);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 14, 16, 14);
        auto* left = new QVBoxLayout;
        left->addWidget(colourLabel(u"Revenus billetterie"_s, role(&AppColorsData::textMuted), 13));
        QLabel* revenus = colourLabel(ticketFcfa(s.revenus), role(&AppColorsData::gold), 22, true);
        revenus->setObjectName(u"revenus"_s);
        left->addWidget(revenus);
        row->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        QLabel* ratio = colourLabel(QString::number(s.vendus) + u" / "_s + QString::number(s.quota),
                                    role(&AppColorsData::textPrimary), 18, true);
        ratio->setObjectName(u"vendusQuota"_s);
        ratio->setAlignment(Qt::AlignRight);
        right->addWidget(ratio);
        QLabel* caption = colourLabel(u"vendus / quota"_s, role(&AppColorsData::textMuted), 12);
        caption->setAlignment(Qt::AlignRight);
        right->addWidget(caption);
        row->addLayout(right);
        column->addWidget(card);
    }

    auto* headRow = new QWidget;
    auto* head = new QHBoxLayout(headRow);
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(colourLabel(u"Types de tickets"_s, role(&AppColorsData::textPrimary), 16, true), 1);
    auto* creer = new QPushButton(materialQIcon(event_icons::add, AppColors::of(this).gold, 18), u"Créer"_s);
    creer->setObjectName(u"creerType"_s);
    creer->setProperty("variant", u"text"_s);
    connect(creer, &QPushButton::clicked, this, &BilleterieTab::_showAddType);
    head->addWidget(creer);
    column->addWidget(headRow);
    switch (types.display()) {
    case AsyncDisplay::Loading: {
        auto* bar = new QProgressBar;
        bar->setObjectName(u"chargementTypes"_s);
        // A range of 0 to 0 turns QProgressBar into a busy indicator, since there is no progress
        // to measure.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        column->addWidget(bar);
        break;
    }
    case AsyncDisplay::Error: {
        QLabel* error = colourLabel(u"Erreur"_s, role(&AppColorsData::error), 14);
        error->setObjectName(u"erreurTypes"_s);
        column->addWidget(error);
        break;
    }
    case AsyncDisplay::Data:
        if (types.value().isEmpty())
            column->addWidget(muted(u"Aucun type de ticket défini."_s, u"aucunType"_s));
        // Each handler keeps its own copy of the id: `t` refers into the list and is gone after
        // the loop, long before a click.
        for (const TypeTicket& t : types.value())
            column->addWidget(typeCard(t, this, [this, id = t.id] { _vendreBillet(id); }));
    }

    column->addWidget(colourLabel(u"Tickets vendus"_s, role(&AppColorsData::textPrimary), 16, true));
    // Only loaded sales fill this section; in the other states its heading stands alone.
    if (ventes.display() == AsyncDisplay::Data) {
        if (ventes.value().isEmpty()) {
            column->addWidget(muted(u"Aucun ticket vendu."_s, u"aucuneVente"_s));
        } else {
            auto* list = new BlockList<TicketVendu>(std::make_unique<TicketVenduRow>(), u"ventes"_s);
            list->model().setRecords(ventes.value());
            // A long sale scrolls inside its block: a column thousands of rows tall cannot be drawn.
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            list->setMaximumHeight(kSoldListHeight);
            column->addWidget(list);
        }
    }
    column->addStretch(1);
}

// Sells one ticket of the type, refreshes the lists and shows the ticket. `typeId` refers to the
// copy inside a card's click handler, and a refresh can lead to a redraw that removes that card,
// so it must not be read after the invalidations.
void BilleterieTab::_vendreBillet(const QString& typeId) {
    const QString id = reservationId();
    std::optional<TicketVendu> ticket;
    try {
        ticket = billetterie_tab::vendre(id, typeId);
    } catch (...) {
        // A list that cannot be read or written: the sale stops there.
    }
    // A sale changes the count on the type's card as well as the sold tickets, so both lists are
    // read again. This is done after a failed sale too.
    providers().invalidate(typesTicketProvider(id));
    providers().invalidate(ticketsVendusProvider(id));
    // Without a ticket there is nothing to show, and a tab the user has left must not open a sheet
    // over another page.
    if (!ticket || !isVisible())
        return;
    auto* sheet = new _TicketSheet(*ticket, record());
    // The sheet is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while a capture would live in the temporary lambda, which is gone once
    // the coroutine first suspends.
    [](SheetScaffold* s) -> QCoro::Task<> { co_await s->openAsSheet(); }(sheet);
}

void BilleterieTab::_showAddType() {
    auto* sheet = new _AddTypeSheet(reservationId());
    [](SheetScaffold* s) -> QCoro::Task<> { co_await s->openAsSheet(); }(sheet);
}

_AddTypeSheet::_AddTypeSheet(QString reservationId, QWidget* parent)
    : SheetScaffold(u"Créer un type de ticket"_s, parent), m_reservationId(std::move(reservationId)),
      m_nom(new QLineEdit), m_prix(new QLineEdit), m_quota(new QLineEdit), m_form(new Form(this)) {
    setObjectName(u"ajoutType"_s);
    auto* chipsHost = new QWidget;
    auto* chips = new FlowLayout(chipsHost, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const QString& preset : {u"VIP"_s, u"Standard"_s, u"Backstage"_s, u"Early Bird"_s, u"Table"_s}) {
        auto* chip = new Chip(preset, role(&AppColorsData::gold));
        chip->setObjectName(u"preset_"_s + preset);
        chips->addWidget(chip);
        m_presets << chip;
        // A preset only fills in the name. The textChanged signal then runs markChosen, so typing
        // "VIP" by hand marks the chip just as a click does.
        connect(chip, &QAbstractButton::clicked, this, [this, preset] { m_nom->setText(preset); });
    }
    column()->addWidget(chipsHost);
    m_nom->setObjectName(u"nom"_s);
    m_nom->setPlaceholderText(u"Nom *"_s);
    column()->addWidget(m_form->field({}, m_nom, checks::required(m_nom, u"Requis"_s)));
    auto* numbers = new QHBoxLayout;
    m_prix->setObjectName(u"prix"_s);
    m_prix->setPlaceholderText(u"Prix (FCFA) *"_s);
    acceptAmount(m_prix);
    numbers->addWidget(m_form->field({}, m_prix, checks::required(m_prix, u"Requis"_s)), 1, Qt::AlignTop);
    // An empty quota is the usual 999 places, and the field says so.
    m_quota->setObjectName(u"quota"_s);
    m_quota->setPlaceholderText(u"Quota (999 si vide)"_s);
    acceptWhole(m_quota, {.maximum = kQuotaMaximum});
    // The one field without a check, because leaving it empty has a meaning.
    numbers->addWidget(m_form->field({}, m_quota), 1, Qt::AlignTop);
    column()->addLayout(numbers);
    auto* creer = new QPushButton(u"Créer"_s);
    creer->setObjectName(u"creer"_s);
    creer->setMinimumHeight(44);
    column()->addWidget(creer);
    // The comparison is exact: "VIP" marks its chip, "vip" or "VIP " marks none. It is also run
    // once below, since a field nobody has touched sends no textChanged.
    const auto markChosen = [this] {
        for (QAbstractButton* chip : std::as_const(m_presets))
            chip->setChecked(chip->text() == m_nom->text());
    };
    connect(m_nom, &QLineEdit::textChanged, this, markChosen);
    markChosen();
    connect(creer, &QPushButton::clicked, this, &_AddTypeSheet::_creer);
}

// The order matters: the fields are validated before they are read, the type is written before the
// provider is invalidated (otherwise the old list could be read back), and the sheet closes only
// after a successful write.
void _AddTypeSheet::_creer() {
    if (!m_form->validate())
        return;
    const QString nom = m_nom->text().trimmed();
    // validate has already required a price, so 0 only stands in for a text that yields no amount.
    // For the quota, "250" gives 250 and an empty field gives 999.
    const qint64 prix = amountIn(m_prix).value.value_or(0);
    const qint64 quota = amountIn(m_quota).value.value_or(kQuotaIfEmpty);
    const QString id = m_reservationId;
    try {
        billetterie_tab::creerType(id, nom, double(prix), int(quota));
    } catch (...) {
        return; // the stored list cannot be read: nothing is written, the sheet stays
    }
    providers().invalidate(typesTicketProvider(id));
    close();
}

// Both arguments are moved into members, so the body must read m_ticket and m_reservation, not the
// emptied parameters. Owning them lets the sheet outlive a redraw of the lists.
_TicketSheet::_TicketSheet(TicketVendu ticket, QJsonObject reservation, QWidget* parent)
    : SheetScaffold(QString(), parent), m_ticket(std::move(ticket)), m_reservation(std::move(reservation)) {
    setObjectName(u"ticketVendu"_s);
    // The scaffold was given an empty title; the success line below serves as the heading.
    title()->hide();
    auto* head = new QHBoxLayout;
    head->addStretch(1);
    head->addWidget(new IconLabel(event_icons::checkCircle, 28, &AppColorsData::success));
    head->addWidget(colourLabel(u"Ticket vendu !"_s, role(&AppColorsData::success), 18, true));
    head->addStretch(1);
    column()->addLayout(head);
    column()->addWidget(new QrView(m_ticket.codeQr, 200), 0, Qt::AlignHCenter);
    QLabel* what = colourLabel(isolated(m_ticket.typeNom) + u" — "_s + ticketFcfa(m_ticket.prix),
                               role(&AppColorsData::textPrimary), 16, true);
    what->setObjectName(u"typePrix"_s);
    column()->addWidget(what, 0, Qt::AlignHCenter);
    // A name that is missing or not text reads as empty, and then no line is added.
    const QString event = m_reservation.value(u"nomEvenement"_s).toString();
    if (!event.isEmpty()) {
        QLabel* name = colourLabel(event, role(&AppColorsData::textMuted), 14);
        name->setObjectName(u"evenement"_s);
        column()->addWidget(name, 0, Qt::AlignHCenter);
    }
    auto* whatsapp = new ColourButton(event_icons::chat, u"Envoyer via WhatsApp"_s, fixed(kWhatsApp));
    whatsapp->setObjectName(u"whatsapp"_s);
    connect(whatsapp, &QAbstractButton::clicked, this, &_TicketSheet::_shareWhatsApp);
    column()->addWidget(whatsapp);
}

void _TicketSheet::_shareWhatsApp() {
    // Opened only where something can open it; otherwise nothing happens.
    platform::urlLauncher().openBuiltUrl(whatsAppUrl(
        billetterie_tab::whatsAppText(m_ticket, m_reservation.value(u"nomEvenement"_s).toString())));
}
