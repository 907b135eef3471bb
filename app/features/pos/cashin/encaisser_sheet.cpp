/*
 * Shows what is about to be cashed in, lets the cashier pick one payment mode or a split, and
 * turns the result into a sale record. The inputs are copied in at construction and do not change;
 * the only choices held are m_mode and m_mixtes, and each change to them goes through redraw(),
 * which brings the widgets in line. _confirmer() passes inputs and choices to the static
 * construireVente(), closes the sheet, then gives the sale to the callback. Storing the sale,
 * emptying the cart and syncing are left to that callback.
 */
#include "features/pos/cashin/encaisser_sheet.h"
#include "features/pos/pos_icons.h"

#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/pos/cashin/cashin_style.h"
#include "features/pos/cashin/paiement_mixte_sheet.h"
#include "features/pos/pos_storage.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/plain_text.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kPayment = 0xe8a1;
constexpr char32_t kSplit = 0xe0b6;
constexpr char32_t kRadioOn = 0xe837;
constexpr char32_t kRadioOff = 0xe836;
// Caps the height of the cart list, not its contents: all lines are in the model, but the list
// stops growing at six rows so that a long cart does not push the payment modes away.
constexpr int kMaxShownLines = 6;

// The cart's lines: "2× " muted, the name, the amount in the accent colour.
class LignePainter : public RowPainter<LignePanier> {
public:
    // The constructor calls this too, to work out the height of the whole list, so a change in row
    // height here carries over to the sheet.
    QSize size(const QFont& font) const override {
        return {200, QFontMetrics(RowCanvas::font(font, TextStyle::BodyMedium)).height() + 12};
    }
    // Draws from the outside in: the amount is measured and placed at the right, the quantity at
    // the left, and the name gets the width left between them. A long name therefore never takes
    // room from the amount.
    void paint(RowCanvas& canvas, const LignePanier& l) const override {
        const AppColorsData& c = canvas.colors();
        const QRect row = canvas.rect().adjusted(12, 0, -12, 0);
        const QFont body = canvas.font(TextStyle::BodyMedium);
        QFont bold = body;
        bold.setBold(true);
        const QString montant = moneyFormatter(u"F"_s).format(l.montant());
        const int amountWidth = RowCanvas::textWidth(bold, montant);
        const QRect amount =
            canvas.text("montant", QRect(row.right() - amountWidth, row.top(), amountWidth, row.height()),
                        montant, bold, c.gold, Qt::AlignRight | Qt::AlignVCenter);
        const QString qte = QString::number(l.quantite) + u"× "_s;
        const QRect q = canvas.text("quantite", row, qte, body, c.textMuted);
        // The name starts one pixel after the quantity and stops 8 pixels short of the amount.
        // With q.right() at 40 and amount.left() at 240, it starts at 41, is 191 wide and ends at
        // 231, leaving 232 to 239 free.
        canvas.text("nom", QRect(q.right() + 1, row.top(), amount.left() - q.right() - 9, row.height()),
                    RowCanvas::oneLine(l.produit.nom), body, c.textPrimary);
    }
};

// The property is set right after creation, before the label is first styled, so a plain
// setProperty() is enough here.
QLabel* toneLabel(const QString& text, const char* tone, QWidget* parent) {
    QLabel* l = plainLabel(text, parent);
    l->setProperty("tone", QString::fromLatin1(tone));
    return l;
}

} // namespace

// Builds all widgets once, for both the single mode and the split, and leaves it to the final
// redraw() to decide which of the two areas shows.
_EncaisserSheet::_EncaisserSheet(EncaisserInputs inputs, OnConfirmed onConfirmed, QWidget* parent)
    : SheetScaffold(QString(), parent), m_in(std::move(inputs)), m_onConfirmed(std::move(onConfirmed)) {
    setObjectName(u"_EncaisserSheet"_s);
    cashin::followCashinStyle(this);
    const MoneyFormatter fcfa = moneyFormatter(u"FCFA"_s);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconLabel(kPayment, 26, &AppColorsData::gold, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    if (m_in.remise) {
        QLabel* brut = toneLabel(fcfa.format(m_in.totalBrut), "strike", this);
        brut->setObjectName(u"totalBrutBarre"_s);
        // The "strike" rule of the style sheet sets only colour and size; the line through the
        // text has to come from the font.
        QFont f = brut->font();
        f.setStrikeOut(true);
        brut->setFont(f);
        titles->addWidget(brut);
    }
    QLabel* titre = toneLabel(u"Encaisser "_s + fcfa.format(m_in.totalNet), "heading", this);
    titre->setObjectName(u"titreEncaisser"_s);
    titles->addWidget(titre);
    head->addLayout(titles, 1);
    column()->addLayout(head);

    if (m_in.remise) {
        auto* chip = new QFrame(this);
        chip->setObjectName(u"chipRemise"_s);
        chip->setProperty("cashin", u"discountChip"_s);
        auto* line = new QHBoxLayout(chip);
        line->setContentsMargins(10, 6, 10, 6);
        line->addWidget(new IconLabel(pos_icons::offer, 16, &AppColorsData::success, chip));
        QLabel* text =
            toneLabel(m_in.remise->labelCourt() + u" — "_s + pos_models::enumLabel(m_in.remise->motif) +
                          u" — Économie : "_s + fcfa.format(m_in.remise->calculer(m_in.totalBrut)),
                      "success", chip);
        text->setObjectName(u"chipRemiseTexte"_s);
        line->addWidget(text, 1);
        column()->addWidget(chip);
    }
    if (m_in.serveurNom) {
        QLabel* serveur = toneLabel(u"Serveur : "_s + isolated(*m_in.serveurNom), "muted", this);
        serveur->setObjectName(u"serveurEncaisser"_s);
        column()->addWidget(serveur);
    }

    auto* box = new QFrame(this);
    box->setProperty("cashin", u"box"_s);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 4, 0, 4);
    auto* lignes = new RecordList<LignePanier>(std::make_unique<LignePainter>(), box);
    lignes->setObjectName(u"lignesEncaisser"_s);
    lignes->setFrameShape(QFrame::NoFrame);
    lignes->model().setRecords(m_in.panier);
    // A second painter is made just to be measured, since the first one was moved into the list.
    // With rows 30 high, 3 cart lines give 30 * 3 + 2 = 92 and 9 lines give 30 * 6 + 2 = 182.
    const int rowHeight = LignePainter().size(lignes->font()).height();
    lignes->setFixedHeight(rowHeight * std::min<int>(int(m_in.panier.size()), kMaxShownLines) + 2);
    boxLayout->addWidget(lignes);
    column()->addWidget(box);

    m_modes = new QWidget(this);
    auto* modes = new QVBoxLayout(m_modes);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(6);
    auto* modeHead = new QHBoxLayout;
    modeHead->addWidget(toneLabel(u"Mode de paiement"_s, "muted", m_modes), 1);
    auto* mixte = new QPushButton(materialQIcon(kSplit, AppColors::info(), 18), u"Paiement mixte"_s, m_modes);
    mixte->setObjectName(u"paiementMixte"_s);
    mixte->setProperty("cashin", u"textInfo"_s);
    connect(mixte, &QPushButton::clicked, this, [this] { _showMixte(); });
    modeHead->addWidget(mixte);
    modes->addLayout(modeHead);
    // Tiles are appended in the order of enumValues(), and redraw() finds the mode of a tile by
    // its index in that same order. Skipping or sorting modes here would mark the wrong tile as
    // chosen.
    for (ModePaiement mode : pos_models::enumValues<ModePaiement>()) {
        auto* tile = new QPushButton(pos_models::enumLabel(mode), m_modes);
        tile->setObjectName(u"mode_"_s + pos_models::enumName(mode));
        tile->setProperty("cashin", u"mode"_s);
        tile->setCursor(Qt::PointingHandCursor);
        connect(tile, &QPushButton::clicked, this, [this, mode] { choisirMode(mode); });
        modes->addWidget(tile);
        m_modeTiles.append(tile);
    }
    column()->addWidget(m_modes);

    m_mixteBox = new QFrame(this);
    m_mixteBox->setObjectName(u"mixteResume"_s);
    m_mixteBox->setProperty("cashin", u"mixBox"_s);
    auto* mix = new QVBoxLayout(m_mixteBox);
    mix->setContentsMargins(12, 10, 12, 10);
    auto* mixHead = new QHBoxLayout;
    mixHead->addWidget(new IconLabel(pos_icons::payments, 18, &AppColorsData::success, m_mixteBox));
    mixHead->addWidget(toneLabel(u"Paiement mixte"_s, "success", m_mixteBox), 1);
    auto* modifier = new QPushButton(u"Modifier"_s, m_mixteBox);
    modifier->setObjectName(u"modifierMixte"_s);
    modifier->setProperty("cashin", u"textGold"_s);
    // Drops the split and brings the mode tiles back; it does not reopen the split sheet. The mode
    // chosen before the split is still in m_mode and shows as selected again.
    connect(modifier, &QPushButton::clicked, this, [this] { setMixtes(std::nullopt); });
    mixHead->addWidget(modifier);
    mix->addLayout(mixHead);
    m_mixteLines = new QVBoxLayout;
    mix->addLayout(m_mixteLines);
    column()->addWidget(m_mixteBox);

    m_confirmer = new BusyButton(u"Confirmer l'encaissement"_s, u"confirmerEncaissement"_s,
                                 materialQIcon(pos_icons::check, Qt::white, 18));
    m_confirmer->setParent(this);
    m_confirmer->setFixedHeight(50);
    m_confirmer->setLook(BusyButton::Look::Leading);
    connect(m_confirmer, &QPushButton::clicked, this, &_EncaisserSheet::_confirmer);
    column()->addWidget(m_confirmer);
    // Has to come last: it uses the tiles, both areas and the split's layout, which are pointers
    // without a value until the code above has set them.
    redraw();
}

void _EncaisserSheet::open(EncaisserInputs inputs, OnConfirmed onConfirmed) {
    // The sheet is passed as a parameter and not captured: the lambda object is gone at the end of
    // the statement, while the coroutine keeps its own copy of its parameters as long as it is
    // suspended.
    auto* sheet = new _EncaisserSheet(std::move(inputs), std::move(onConfirmed));
    // The sheet calls back itself; its closing carries nothing.
    [](_EncaisserSheet* s) -> QCoro::Task<> { co_await s->openAsSheet(); }(sheet);
}

void _EncaisserSheet::choisirMode(ModePaiement mode) {
    m_mode = mode;
    redraw();
}

// No value means a single mode, while a list, even an empty one, means a split. The two must not
// be confused, since redraw() chooses the visible area by whether a value is present and not by
// its size.
void _EncaisserSheet::setMixtes(std::optional<QList<PaiementLigne>> lignes) {
    m_mixtes = std::move(lignes);
    redraw();
}

// The sheet may be destroyed while the split is being typed, so it is checked through a QPointer
// before use. An answer without a value means the split was not validated, and the present choice
// stays.
QCoro::Task<> _EncaisserSheet::_showMixte() {
    const QPointer<_EncaisserSheet> self(this);
    const std::optional<QList<PaiementLigne>> lignes = co_await _PaiementMixteSheet::saisir(m_in.totalNet);
    if (self && lignes)
        self->setMixtes(*lignes);
}

// Each digit is appended on its own, so leading zeros are kept: 1500 can give "TKT_1500_0483".
// bounded(9) excludes 9, which leaves 9 * 9 * 9 * 9 = 6561 endings for one millisecond.
QString _EncaisserSheet::codeTicket(qint64 ms) {
    QString code = u"TKT_"_s + QString::number(ms) + u"_"_s;
    for (int i = 0; i < 4; ++i)
        code += QString::number(QRandomGenerator::system()->bounded(9));
    return code;
}

// Takes all choices as arguments and reads no sheet state, so it works without a sheet. Two calls
// with the same inputs still give different sales, because the id, the time and the ticket codes
// are made anew on each call.
Vente _EncaisserSheet::construireVente(const EncaisserInputs& in, ModePaiement mode,
                                       const std::optional<QList<PaiementLigne>>& mixtes) {
    Vente v;
    QSet<QString> codes;
    QList<StockMaj> stock;
    for (const LignePanier& l : in.panier) {
        LigneVente ligne{l.produit.nom, l.produit.categorie, l.produit.prix,
                         l.quantite,    std::nullopt,        l.produit.id};
        // Lowered by the sales sync from the product as read then, once.
        if (l.produit.stock) {
            StockMaj m;
            m.produitId = l.produit.id;
            m.nomProduit = l.produit.nom;
            m.categorie = l.produit.categorie;
            m.quantite = l.quantite;
            stock.append(m);
        }
        // The code belongs to the line, not to each unit: a ticket line with a quantity of 3
        // carries a single code. Lines of other categories keep an empty qrCode.
        if (l.produit.categorie == CategorieProduit::ticket) {
            // Two lines built in the same millisecond could draw the same digits.
            QString code;
            do
                code = codeTicket(QDateTime::currentMSecsSinceEpoch());
            while (codes.contains(code));
            // The set lives for this call only, so it keeps codes distinct within one sale and
            // knows nothing of other sales.
            codes.insert(code);
            ligne.qrCode = code;
        }
        v.lignes.append(ligne);
    }
    // Unique across devices and within one: its reference in the ledger is the
    // sale's own, whatever other till records a sale in the same millisecond.
    v.id = pos_models::nouvelIdVente();
    // Two devices may record a sale in the same millisecond: their ledger keys differ by it.
    v.appareil = pos_models::installationId();
    v.caisseId = in.caisseId;
    v.serveurNom = in.serveurNom;
    v.reservationId = in.reservationId;
    v.clientNom = in.clientNom;
    v.clientTel = in.clientTel;
    v.total = in.totalNet;
    v.totalBrut = in.totalBrut;
    v.remise = in.remise;
    // The full split is kept here, while modePaiement holds just one mode, that of the first part.
    // With 2000 in the first part and 3000 in the second, it is the mode of the 2000: order
    // decides, not size.
    v.paiementsMixtes = mixtes;
    // A split that rounds to nothing has no first line: the mode chosen stands.
    v.modePaiement = mixtes && !mixtes->isEmpty() ? mixtes->first().mode : mode;
    v.createdAt = pos_models::maintenant();
    v.stock = stock;
    v.ledgerParPart = true;
    v.nomsIsoles = true;
    return v;
}

// m_busy is never reset, so one sheet confirms at most once and a second click cannot produce a
// second sale.
void _EncaisserSheet::_confirmer() {
    if (m_busy)
        return;
    m_busy = true;
    m_confirmer->setBusy(true);
    m_confirmer->setLabel(u"Traitement..."_s, materialQIcon(pos_icons::check, Qt::white, 18));
    const Vente vente = construireVente(m_in, m_mode, m_mixtes);
    // The sale and the callback are both held in locals before close(), so that what follows reads
    // no member of a sheet that is already closing.
    const OnConfirmed onConfirmed = m_onConfirmed;
    close();
    if (onConfirmed)
        onConfirmed(vente);
}

// Brings every changing part in line with m_mode and m_mixtes, and may be called any number of
// times.
void _EncaisserSheet::redraw() {
    const QList<ModePaiement> modes = pos_models::enumValues<ModePaiement>();
    for (int i = 0; i < m_modeTiles.size(); ++i) {
        const bool on = modes[i] == m_mode;
        // Qt does not look at property selectors again when a plain setProperty() changes a widget
        // already styled, hence the helper.
        setStyleProperty(m_modeTiles[i], "on", on ? u"true"_s : u"false"_s);
        m_modeTiles[i]->setIcon(
            materialQIcon(on ? kRadioOn : kRadioOff, on ? AppColors::gold() : AppColors::textMuted(), 20));
    }
    m_modes->setVisible(!m_mixtes);
    m_mixteBox->setVisible(m_mixtes.has_value());
    // takeAt() hands over the item, and a layout does not own its widgets: the labels are children
    // of m_mixteBox and would stay on screen if only the rows were deleted. The "Modifier" button
    // sits in another layout, so its own click, which leads here, does not delete it.
    while (QLayoutItem* item = m_mixteLines->takeAt(0)) {
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    if (m_mixtes) {
        const MoneyFormatter f = moneyFormatter(u"F"_s);
        for (const PaiementLigne& l : *m_mixtes) {
            auto* line = new QHBoxLayout;
            line->addWidget(toneLabel(pos_models::enumLabel(l.mode), "body", m_mixteBox), 1);
            line->addWidget(toneLabel(f.format(l.montant), "success", m_mixteBox));
            m_mixteLines->addLayout(line);
        }
    }
}
