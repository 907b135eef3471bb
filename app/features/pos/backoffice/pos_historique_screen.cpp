/*
 * Shows one till's sales of the day and runs the cancellation of a sale. The provider bound at the
 * end of the screen's constructor feeds show(), which works out the day, repaints the figures card
 * and hands the day to the list, where every sale becomes a run of rows painted as one card. A
 * click on a sale's cancel icon opens a sheet that writes the cancellation, closes, and only then
 * calls back to reload the sales and start a sync. The rows hold plain pointers to sales, so the
 * list widget keeps the sales they point into for as long as the rows are shown.
 */
#include "features/pos/backoffice/pos_historique_screen.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/pos/backoffice/backoffice_icons.h"
#include "features/pos/backoffice/backoffice_page.h"
#include "features/pos/payment_text.h"
#include "features/pos/pin_pad.h"
#include "features/pos/pos_storage.h"
#include "features/pos/pos_sync_service.h"
#include "features/pos/screens/painted_box.h"
#include "features/pos/selling/pos_screen.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/chip_row.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/responsive_body.h"
#include "ui/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace icons = backoffice_icons;

namespace {

QString francs(double v) {
    return moneyFormatter(u"F"_s).format(v);
}

// The parts of a split payment, which the stored mode alone does not tell; empty for one mode.
QString paiementParts(const Vente& v) {
    // An empty list of parts joins to an empty string, which is what historiqueRows() tests to
    // decide whether the sale gets a payment row.
    return payment_text::parts(v, moneyFormatter(u"F"_s), u" "_s).join(u" + "_s);
}

// A createdAt that cannot be parsed gives an invalid QDateTime, whose toString() is empty: the
// header then simply has no time.
QString heure(const Vente& v) {
    return QDateTime::fromString(v.createdAt, Qt::ISODateWithMs).toString(u"HH:mm"_s);
}

// Fonts and sizes shared by size() and paint(), so that the height asked for and the drawing come
// from the same figures. The row line is the tallest of the body font, the big font and the cancel
// icon: with font heights of 17 and 21 the icon's 26 wins.
struct HistoriqueMetrics {
    QFont body, small, bold, big;
    // Declared after the fonts because its initialiser measures two of them, and members are
    // initialised in the order of their declaration.
    int line;
    static constexpr int kPad = 12, kGap = 8, kCancel = 26;
    explicit HistoriqueMetrics(const QFont& base)
        : body(RowCanvas::font(base, TextStyle::BodyMedium)),
          small(RowCanvas::font(base, TextStyle::BodySmall)), bold(RowCanvas::font(base, 12, QFont::Bold)),
          big(RowCanvas::font(base, 16, QFont::Bold)),
          line(std::max({QFontMetrics(body).height(), QFontMetrics(big).height(), kCancel})) {}
};

// A badge: `text` on a tint of `colour`, left at `x`; gives its right edge.
int badge(RowCanvas& canvas, const char* name, int x, const QRect& box, const QString& text,
          const QFont& font, const QColor& colour) {
    // The 12 pixels are the 6 of padding on each side of the text. The badge is then cut to the
    // room left in `box`, down to a width of 0, so it does not run over what stands on the right.
    const int width = RowCanvas::textWidth(font, text) + 12;
    const QRect r(x, box.center().y() - 10, std::min(width, std::max(0, box.right() - x)), 20);
    canvas.panel(r, 6, withAlpha(colour, 0.15), withAlpha(colour, 0.4));
    canvas.text(name, r.adjusted(6, 0, -6, 0), text, font, colour, Qt::AlignCenter);
    // The value returned is 6 pixels past the edge, ready as the next item's `x`. At x = 100 with
    // a text 40 wide, the badge is 52 wide, its right() is 151 and 157 is returned.
    return r.right() + 6;
}

} // namespace

// ---- rows

QList<HistoriqueRow> historiqueRows(const historique::Journee& journee) {
    QList<HistoriqueRow> rows;
    // Only an estimate of three rows per sale to spare reallocations; a sale may take more or
    // fewer.
    rows.reserve(journee.size() * 3);
    for (qsizetype i = 0; i < journee.size(); ++i) {
        // The address of `v` goes into the rows, so it has to be the sale inside the day's list
        // and not a copy local to this loop.
        const Vente& v = journee.vente(i);
        rows.append({&v, HistoriqueRow::Kind::Entete});
        // Split over several modes: the badge says "Mixte" and a line of its own gives the parts.
        if (!v.annule && !paiementParts(v).isEmpty())
            rows.append({&v, HistoriqueRow::Kind::Paiement});
        // A sale cancelled without a motif gets no row here, which lets paint() dereference the
        // motif of a Motif row.
        if (v.annule && v.motifAnnulation)
            rows.append({&v, HistoriqueRow::Kind::Motif});
        for (int l = 0; l < v.lignes.size(); ++l)
            rows.append({&v, HistoriqueRow::Kind::Ligne, l});
        // The header row was appended for this same sale, so last() is always one of its rows. A
        // valid split sale with two lines gives Entete, Paiement, Ligne 0, Ligne 1 and the mark
        // falls on Ligne 1; a sale without lines has its header both first and last.
        rows.last().last = true;
    }
    return rows;
}

QSize HistoriqueRowPainter::size(const QFont& font) const {
    // Each row holds half the gap between two cards: the first row above its
    // card, the last one below, so a card's last line has the room of the others.
    const HistoriqueMetrics m(font);
    // The same height serves every kind of row. With a line of 26 it is 26 + 10 + 4 = 40: a middle
    // row fills all 40, a first or last row keeps 36 after its half gap, and a header that is also
    // the last row keeps 32.
    return {320, m.line + 10 + HistoriqueMetrics::kGap / 2};
}

void HistoriqueRowPainter::paint(RowCanvas& canvas, const HistoriqueRow& row) const {
    const HistoriqueMetrics m(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    const Vente& v = *row.vente;
    QPainter& p = canvas.painter();
    // Paired with the restore() at the end, so that the opacity of a cancelled sale does not carry
    // over to the rows painted after it.
    p.save();
    if (v.annule)
        p.setOpacity(0.6);
    // The sale's card runs over its rows: each row paints its slice of it, and
    // the first and last rows leave their half of the gap between cards.
    const QRect item = canvas.rect();
    const bool first = row.kind == HistoriqueRow::Kind::Entete;
    const int gapAbove = first ? HistoriqueMetrics::kGap / 2 : 0;
    // The gap minus its upper half, not the half again, so the two parts add up to kGap even if it
    // becomes odd.
    const int gapBelow = row.last ? HistoriqueMetrics::kGap - HistoriqueMetrics::kGap / 2 : 0;
    const QRect slice(item.left(), item.top() + gapAbove, item.width(), item.height() - gapAbove - gapBelow);
    // On a side where the card goes on into another row, the rectangle overshoots by 20 pixels.
    // That is more than the corner radius of 12, so the clip below hides the rounded corners and
    // the border there, and only the straight sides show. The 0.5 puts the border on pixel
    // centres.
    const QRectF card(QPointF(item.left() + 0.5, first ? slice.top() + 0.5 : item.top() - 20.0),
                      QPointF(item.right() + 0.5, row.last ? slice.bottom() + 0.5 : item.bottom() + 20.0));
    p.setClipRect(slice);
    canvas.panel(card, 12, v.annule ? withAlpha(c.error, 0.06) : c.card,
                 v.annule ? withAlpha(c.error, 0.4) : c.border);
    // Only the oversized card needs the clip; the texts and icons below are placed within `box` by
    // their own rectangles.
    p.setClipping(false);
    canvas.area("carte", slice);

    const QRect box(item.left() + HistoriqueMetrics::kPad, slice.top(),
                    item.width() - 2 * HistoriqueMetrics::kPad, slice.height());
    const QColor muted = c.textMuted;
    switch (row.kind) {
    case HistoriqueRow::Kind::Entete: {
        // The header is filled from both ends. The cancel icon and the amounts take their full
        // width from the right, moving `right` inwards; the time, badges and server then share
        // what is left. With box.right() at 400 the icon covers 375 to 400 and `right` becomes
        // 367; a total 80 wide starts at 287 and leaves `right` at 279.
        int right = box.right();
        if (!v.annule) {
            // QRect::right() is left + width - 1, hence the + 1 to end the icon exactly on the
            // box's last pixel.
            const QRect cancel(right - HistoriqueMetrics::kCancel + 1,
                               box.center().y() - HistoriqueMetrics::kCancel / 2, HistoriqueMetrics::kCancel,
                               HistoriqueMetrics::kCancel);
            canvas.panel(cancel, 6, withAlpha(c.error, 0.12));
            // The name "annuler" is the one the list's rowActivated handler asks clickedPart()
            // for; the two must change together. A cancelled sale paints no such part, so it
            // offers nothing to click.
            canvas.icon("annuler", cancel, icons::cancel, 16, c.error);
            right = cancel.left() - 8;
        }
        const QString total = fcfa(v.shownTotal());
        const int totalWidth = RowCanvas::textWidth(m.big, total);
        QFont totalFont = m.big;
        totalFont.setStrikeOut(v.annule);
        const QRect totalBox(right - totalWidth, box.top(), totalWidth, box.height());
        canvas.text("total", totalBox, total, totalFont, v.annule ? c.error : c.gold,
                    Qt::AlignRight | Qt::AlignVCenter);
        right = totalBox.left() - 8;
        // The amount before the discount is struck beside the total of a valid sale. A cancelled
        // one has its total struck already and leaves this out.
        if (v.remise && !v.annule) {
            const QString brut = fcfa(v.totalBrut);
            QFont struck = m.small;
            struck.setStrikeOut(true);
            const int w = RowCanvas::textWidth(struck, brut);
            canvas.text("totalBrut", QRect(right - w, box.top(), w, box.height()), brut, struck, c.error,
                        Qt::AlignRight | Qt::AlignVCenter);
            right -= w + 8;
        }
        int x = box.left();
        const QRect left(x, box.top(), std::max(0, right - x), box.height());
        // The next item starts from the rectangle actually drawn, not from the one offered, so a
        // short time leaves no hole before the badge.
        const QRect drawn = canvas.text("heure", left, heure(v), m.bold, c.textPrimary);
        x = drawn.right() + 8;
        const QRect rest(x, box.top(), std::max(0, right - x), box.height());
        if (v.annule) {
            x = badge(canvas, "mode", x, rest, u"ANNULÉ"_s, m.bold, c.error);
        } else {
            x = badge(canvas, "mode", x, rest, payment_text::label(v), m.bold, c.info);
            if (v.remise)
                x = badge(canvas, "remise", x, rest, v.remise->labelCourt(), m.bold, c.warning);
        }
        if (v.serveurNom) {
            const QString serveur = u"👤 "_s + isolated(RowCanvas::oneLine(*v.serveurNom));
            const QRect r = canvas.text("serveur", QRect(x, box.top(), std::max(0, right - x), box.height()),
                                        serveur, m.small, muted);
            // When nothing was drawn for want of room, `x` stays where it was instead of following
            // an empty rectangle.
            if (!r.isEmpty())
                x = r.right() + 6;
        }
        // The mark needs 18 pixels; with less it is left out rather than painted over the amounts.
        if (v.recuWaSent && !v.annule && right - x > 18)
            canvas.icon("recuWa", QRect(x, box.top(), 18, box.height()), icons::check, 16, c.success);
        break;
    }
    case HistoriqueRow::Kind::Paiement:
        canvas.text("paiement", box, paiementParts(v), m.small, c.info);
        break;
    case HistoriqueRow::Kind::Motif: {
        QFont italic = m.small;
        italic.setItalic(true);
        // The dereference relies on historiqueRows(), which makes this row only when the sale has
        // a motif.
        canvas.text("motif", box, u"Motif : "_s + pos_models::enumLabel(*v.motifAnnulation), italic, c.error);
        break;
    }
    case HistoriqueRow::Kind::Ligne: {
        // The index is set by historiqueRows() for Ligne rows alone; the other kinds keep -1,
        // which at() must not be given.
        const LigneVente& l = v.lignes.at(row.ligne);
        QFont font = m.body;
        font.setStrikeOut(v.annule);
        const QString montant = francs(l.montant());
        const int w = RowCanvas::textWidth(font, montant);
        canvas.text("ligneMontant", QRect(box.right() - w, box.top(), w, box.height()), montant, font, muted,
                    Qt::AlignRight | Qt::AlignVCenter);
        canvas.picture("ligneIcone", QRect(box.left(), box.top(), 22, box.height()),
                       pos_models::categorieIcone(l.categorie), m.body, c.textPrimary);
        // The 34 is the 26 pixels of the icon column plus 8 of gap before the amount. In a box 300
        // wide with an amount of 60, the name gets 206.
        canvas.text(
            "ligne", QRect(box.left() + 26, box.top(), std::max(0, box.width() - w - 34), box.height()),
            QString::number(l.quantite) + u"× "_s + RowCanvas::oneLine(l.nomProduit), font, c.textPrimary);
        break;
    }
    }
    p.restore();
}

namespace {

// The cancellation is stored, its stock change with it: the sync started here
// gives the stock back (now, or on a later run), and its reversal goes to the
// ledger. What it could not give back is told, only when there was some.
QCoro::Task<> synchroniserApresAnnulation(QString caisseId, QString venteId, bool signaler) {
    // The caller does not await this coroutine, so it must not depend on the widget that started
    // it: the ids are taken by value and the notifier is held by a shared pointer, both alive in
    // the coroutine's frame across the co_await.
    std::shared_ptr<VentesNonSyncNotifier> notifier = providers().read(ventesNonSyncProvider.notifier());
    try {
        co_await notifier->synchroniser();
    } catch (const std::exception&) {
        // The pending count shows it.
    }
    // Done whether the sync succeeded or failed, and before the early return below, so the product
    // list is read again in each case.
    providers().invalidate(produitsCaisseProvider(caisseId));
    if (!signaler)
        co_return;
    // The sale is read again from the store after the sync, because the copy the sheet worked on
    // does not show what the run changed. If it cannot be read or is no longer there, nothing is
    // told.
    std::optional<Vente> vente;
    try {
        for (const Vente& v : pos_models::loadVentesCaisse(caisseId))
            if (v.id == venteId)
                vente = v;
    } catch (const std::exception&) {
    }
    if (!vente)
        co_return;
    const historique::StockNonRendu reste = historique::stockNonRendu(*vente);
    // Names from both lists are merged without repeats, the products not found first: {A, B} and
    // {B, C} give A, B, C.
    QStringList noms = reste.introuvables;
    for (const QString& nom : reste.enEchec)
        if (!noms.contains(nom))
            noms << nom;
    // Nothing is waiting for a later run: either all of the stock went back and no message
    // appears, or some products are named in a warning.
    if (!reste.enAttente) {
        if (!noms.isEmpty())
            showSnackBar(historique::messageStockNonRendu(noms, false, {}), SnackKind::Warning);
        co_return;
    }
    const std::exception_ptr erreur = providers().read(posSyncServiceProvider)->derniereErreur();
    // A give-back that may have landed (its answer lost, a 500) goes again
    // under its key: uncertain, never said as not given back.
    const bool incertaine = uncertainWrite(erreur);
    // A reason is passed only for an error that is not uncertain. Without an error, or with an
    // uncertain one, that text is empty; uncertainty goes in its own flag and lowers the snack
    // from error to warning.
    showSnackBar(historique::messageStockNonRendu(
                     noms, true,
                     erreur && !incertaine
                         ? userMessage(erreur, {.network = u"connexion impossible, vérifiez votre réseau"_s})
                         : QString(),
                     incertaine),
                 incertaine ? SnackKind::Warning : SnackKind::Error);
}

} // namespace

// ---- the filtered list

_VentesListFiltered::_VentesListFiltered(Caisse caisse, QWidget* parent)
    : QWidget(parent), m_caisse(std::move(caisse)) {
    setObjectName(u"_VentesListFiltered"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // "Tous" must be the first chip appended: refreshChips() counts on it being at index 0.
    QPushButton* tous = toggleChip(u"Tous"_s, u"chipTous"_s, this);
    connect(tous, &QPushButton::clicked, this, [this] { _chip(std::nullopt); });
    m_chips.append(tous);
    for (CategorieProduit c : pos_models::enumValues<CategorieProduit>()) {
        QPushButton* chip = toggleChip(pos_models::categorieIcone(c) + u' ' + pos_models::enumLabel(c),
                                       u"chip_"_s + pos_models::enumName(c), this);
        connect(chip, &QPushButton::clicked, this, [this, c] { _chip(c); });
        m_chips.append(chip);
    }
    column->addWidget(sidewaysChipRow(m_chips, this));

    m_list = new RecordList<HistoriqueRow>(std::make_unique<HistoriqueRowPainter>(), this);
    m_list->setObjectName(u"ventes"_s);
    m_list->setFocusPolicy(Qt::NoFocus);
    // Only the header row answers with the sale's id, so an id belongs to one row and not to each
    // row of the sale.
    m_list->model().setText([](const HistoriqueRow& r) {
        return r.kind == HistoriqueRow::Kind::Entete ? r.vente->id : QString();
    });
    // Three things must hold before the sheet opens: the row is a sale's header, the sale is not
    // cancelled yet, and the click fell on the "annuler" part that paint() drew. The sheet takes
    // the sale by value, so it does not depend on the rows staying as they are.
    connect(m_list, &ListView::rowActivated, this, [this](int row) {
        const HistoriqueRow& r = m_list->record(row);
        if (r.kind == HistoriqueRow::Kind::Entete && !r.vente->annule &&
            !m_list->clickedPart(row, {u"annuler"_s}).isEmpty())
            _annulerVente(*r.vente);
    });
    column->addWidget(m_list, 1);
    // The label and the list have the same stretch and stand in for each other: showRowsOrEmpty()
    // shows exactly one of them.
    m_vide = textLabel(u"Aucune vente pour ce filtre"_s, TextStyle::BodyMedium, this);
    m_vide->setObjectName(u"aucuneVentePourCeFiltre"_s);
    m_vide->setProperty("muted", true);
    m_vide->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_vide, 1);
    refreshChips();
}

// The QList copy kept in m_ventes shares its storage with the day's source, so pointers taken from
// `journee` stay good after the caller replaces its own copy. Changing an element of m_ventes in
// place could detach that storage and part the rows from it.
void _VentesListFiltered::setVentes(const historique::Journee& journee) {
    // The rows shown until the reset point into the sales kept until then.
    const QList<Vente> previous = std::exchange(m_ventes, journee.source);
    m_list->model().setRecords(historiqueRows(journee));
    // The filter is set again with each new day, so the chosen category survives a refresh. The
    // choice between list and label comes after it, since it reads the count of rows left.
    m_list->model().setFilter(rowFilter());
    showRowsOrEmpty();
}

void _VentesListFiltered::_chip(std::optional<CategorieProduit> categorie) {
    m_categorie = categorie;
    m_list->model().setFilter(rowFilter());
    showRowsOrEmpty();
    refreshChips();
}

// The category is captured by value, so a filter in use does not change when m_categorie does.
// Each row is judged by its whole sale and not by its own line: all rows of a sale stay or go
// together, and no card loses its first or last slice.
RecordListModel<HistoriqueRow>::Filter _VentesListFiltered::rowFilter() const {
    if (!m_categorie)
        return {};
    return
        [categorie = m_categorie](const HistoriqueRow& r) { return historique::filtre(*r.vente, categorie); };
}

void _VentesListFiltered::showRowsOrEmpty() {
    const bool vide = m_list->count() == 0;
    m_list->setVisible(!vide);
    m_vide->setVisible(vide);
}

// The + 1 skips "Tous": a category whose value is 2 selects chip 3. This needs the category values
// to run from 0 in the order enumValues() gives them.
void _VentesListFiltered::refreshChips() {
    // "Tous" first, then the categories in their order.
    chooseToggleChip(m_chips, m_categorie ? int(*m_categorie) + 1 : 0, u"accent"_s, true);
}

void _VentesListFiltered::_annulerVente(const Vente& vente) {
    QList<Serveur> serveurs;
    // A failed read must not pass for an empty list: the sheet takes an empty list to mean that no
    // server is stored and asks for no PIN.
    try {
        serveurs = pos_models::loadServeurs();
    } catch (const std::exception&) {
        return; // the servers cannot be read: no sheet
    }
    // The callback below captures copies of the ids and not `this`, so it can run after the sheet
    // has closed even if this list is gone.
    const QString caisseId = m_caisse.id;
    auto* sheet = new _AnnulationSheet(
        vente, serveurs, caisseId, [caisseId, venteId = vente.id](historique::Annulation annulation) {
            // The sales are invalidated before the sync starts, so the cancellation shows without
            // waiting for the network.
            providers().invalidate(ventesCaisseProvider(caisseId));
            // A stale page finds the sale cancelled already: it changes nothing and says so.
            if (annulation == historique::Annulation::DejaAnnulee)
                showSnackBar(u"Cette vente est déjà annulée"_s);
            // Only the cancellation that turned the sale tells what its stock became.
            synchroniserApresAnnulation(caisseId, venteId, annulation == historique::Annulation::Faite);
        });
    sheet->openAsSheet();
}

// ---- the cancellation sheet

_AnnulationSheet::Writer& _AnnulationSheet::writer() {
    // One writer serves the whole process. It is returned by reference so that it can be assigned,
    // and a replacement stays in place for later sheets until it is assigned again.
    static Writer w = &historique::annulerVente;
    return w;
}

// The starting lock state is read from the member m_serveurs, since the parameter of that name has
// been moved from by then. This holds because m_serveurs is declared before m_unlocked.
_AnnulationSheet::_AnnulationSheet(Vente vente, QList<Serveur> serveurs, QString caisseId,
                                   std::function<void(historique::Annulation)> onDone, QWidget* parent)
    : SheetScaffold(u"Annuler la vente"_s, parent), m_vente(std::move(vente)),
      m_serveurs(std::move(serveurs)), m_caisseId(std::move(caisseId)), m_onDone(std::move(onDone)),
      m_unlocked(m_serveurs.isEmpty()) {
    setObjectName(u"_AnnulationSheet"_s);
    QVBoxLayout* col = column();

    auto* resume = new QFrame(this);
    resume->setObjectName(u"resumeVente"_s);
    resume->setProperty("panel", u"card"_s);
    auto* resumeRow = new QHBoxLayout(resume);
    auto* receipt = new QLabel(resume);
    receipt->setPixmap(materialQIcon(icons::receipt, AppColors::of(this).textMuted, 20).pixmap(20, 20));
    resumeRow->addWidget(receipt);
    QLabel* resumeText = plainLabel(
        QString::number(m_vente.lignes.size()) + u" article(s) — "_s + fcfa(m_vente.shownTotal()), resume);
    resumeText->setObjectName(u"resumeTexte"_s);
    resumeRow->addWidget(resumeText, 1);
    col->addWidget(resume);

    col->addWidget(textLabel(u"Motif d'annulation"_s, TextStyle::TitleSmall, this));
    for (MotifAnnulation motif : pos_models::enumValues<MotifAnnulation>()) {
        QPushButton* chip =
            toggleChip(pos_models::enumLabel(motif), u"motif_"_s + pos_models::enumName(motif), this);
        connect(chip, &QPushButton::clicked, this, [this, motif] { choisirMotif(motif); });
        m_motifs.append(chip);
    }
    col->addWidget(sidewaysChipRow(m_motifs, this));

    m_lockArea = new QWidget(this);
    auto* lock = new QVBoxLayout(m_lockArea);
    lock->setContentsMargins(0, 8, 0, 0);
    auto* divider = new QFrame(m_lockArea);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(u"divider"_s);
    lock->addWidget(divider);
    auto* lockRow = new QHBoxLayout;
    auto* lockIcon = new QLabel(m_lockArea);
    lockIcon->setPixmap(materialQIcon(icons::lock, AppColors::of(this).textMuted, 18).pixmap(18, 18));
    lockRow->addStretch();
    lockRow->addWidget(lockIcon);
    lockRow->addWidget(textLabel(u"Code PIN Manager requis"_s, TextStyle::BodyMedium, m_lockArea));
    lockRow->addStretch();
    lock->addLayout(lockRow);
    // The check captures its own copy of the servers, so the pad does not reach back into the
    // sheet to test a PIN.
    m_pad = new PinPad(
        [serveurs = m_serveurs](const QString& pin) { return historique::pinDeServeur(serveurs, pin); },
        u"PIN incorrect"_s, m_lockArea);
    // Unlocking lasts for the life of the sheet: nothing sets m_unlocked back to false, and
    // refresh() swaps the pad for the confirm button.
    connect(m_pad, &PinPad::unlocked, this, [this] {
        m_unlocked = true;
        refresh();
    });
    m_pad->takeKeysOf(this);
    lock->addWidget(m_pad);
    col->addWidget(m_lockArea);

    auto* confirm = new BusyButton(u"Confirmer l'annulation"_s, u"confirmerAnnulation"_s,
                                   materialQIcon(icons::cancel, Qt::white, 18));
    confirm->setProperty("variant", u"danger"_s);
    confirm->setLook(BusyButton::Look::Leading);
    confirm->setMinimumHeight(44);
    connect(confirm, &QPushButton::clicked, this, &_AnnulationSheet::_confirmer);
    m_confirm = confirm;
    col->addWidget(confirm);
    m_failure = new InlineError(u"annulationErreur"_s, InlineError::Look::Box);
    col->addWidget(m_failure);
    // Last on purpose: refresh() uses the motif chips, the lock area and the confirm button, which
    // must all exist by now.
    refresh();
}

void _AnnulationSheet::choisirMotif(MotifAnnulation motif) {
    m_motif = motif;
    refresh();
}

// Digits are dropped once the sheet is unlocked, so a hidden pad does not go on collecting a PIN.
void _AnnulationSheet::_appendPin(const QString& digit) {
    if (!m_unlocked)
        m_pad->appendDigit(digit);
}

void _AnnulationSheet::_backspacePin() {
    m_pad->backspace();
}

// Writes the cancellation, then closes, then reports. The guard makes a call before unlocking, or
// a second one while busy, do nothing, and m_busy goes back to false only on failure because
// success closes the sheet.
void _AnnulationSheet::_confirmer() {
    if (!m_unlocked || m_busy)
        return;
    m_busy = true;
    m_failure->clear();
    refresh();
    historique::Annulation annulation = historique::Annulation::Absente;
    try {
        annulation = writer()(m_caisseId, m_vente.id, m_motif);
    } catch (...) {
        // The stored sales are as they were: the user may try again or close the sheet.
        m_busy = false;
        // current_exception() gives the error only while it is being handled, so the message is
        // made inside the catch block.
        m_failure->setText(userMessage(std::current_exception()));
        refresh();
        return;
    }
    // The callback is copied to a local before close(), and no member is read afterwards, so it
    // can still run if closing destroys the sheet.
    const std::function<void(historique::Annulation)> done = m_onDone;
    close(true);
    if (done)
        done(annulation);
}

// The one place where the widgets follow m_motif, m_unlocked and m_busy; code that changes one of
// these calls it afterwards. The lock area and the confirm button are never shown together.
void _AnnulationSheet::refresh() {
    // The chips were appended in the order of enumValues(), so the motif's position in that list
    // is also its chip's index.
    chooseToggleChip(m_motifs, pos_models::enumValues<MotifAnnulation>().indexOf(m_motif), u"error"_s, true);
    m_lockArea->setVisible(!m_unlocked);
    m_confirm->setVisible(m_unlocked);
    // m_confirm is declared as a QPushButton, but the constructor stores a BusyButton in it; the
    // cast depends on that.
    auto* confirm = static_cast<BusyButton*>(m_confirm);
    confirm->setLabel(m_busy ? u"Annulation..."_s : u"Confirmer l'annulation"_s,
                      materialQIcon(icons::cancel, Qt::white, 18));
    confirm->setBusy(m_busy);
}

// ---- the screen

PosHistoriqueScreen::PosHistoriqueScreen(Caisse caisse, QWidget* parent)
    : QWidget(parent), m_caisse(std::move(caisse)) {
    setObjectName(u"PosHistoriqueScreen"_s);
    AppBar* bar = backoffice_page::addBar(this, u"Historique — "_s + isolated(m_caisse.nom));
    QToolButton* refreshButton = iconToolButton(icons::refresh, u"Actualiser"_s, u"actualiser"_s, bar);
    connect(refreshButton, &QToolButton::clicked, this, &PosHistoriqueScreen::refresh);
    bar->addAction(refreshButton);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 0);
    column->setSpacing(12);
    m_carte = new PaintedBox(
        u"carteDuJour"_s,
        [](const QFont& font, int) {
            // 32 is the padding of 16 above and below, followed by three lines of text and 8 to
            // spare, part of which the 1-pixel inset of the box uses. With line heights of 15, 34
            // and 15 the card is 104 high. The third line is counted even when no sale is
            // cancelled, so the card keeps its height when the first cancellation comes.
            return 32 + QFontMetrics(RowCanvas::font(font, TextStyle::BodySmall)).height() +
                   QFontMetrics(RowCanvas::font(font, 26, QFont::Bold)).height() +
                   QFontMetrics(RowCanvas::font(font, TextStyle::BodySmall)).height() + 8;
        },
        [this](RowCanvas& canvas) {
            const AppColorsData& c = canvas.colors();
            const QFont& base = canvas.view().font();
            const QFont small = RowCanvas::font(base, TextStyle::BodySmall);
            const QFont big = RowCanvas::font(base, 26, QFont::Bold);
            const QRect box = canvas.rect().adjusted(1, 1, -1, -1);
            canvas.panel(box, 14, c.card, c.border);
            const QRect inner = box.adjusted(16, 16, -16, -16);
            canvas.icon("calendrier", QRect(inner.left(), inner.top(), 28, 28), icons::calendar, 24, c.gold);
            const int x = inner.left() + 40;
            // The right column is as wide as the wider of the number and its caption, 80 for
            // widths of 30 and 80, so both fit. The total on the left gets what remains after a
            // gap of 12.
            const QString count = QString::number(m_journee.nbValides);
            const int countWidth =
                std::max(RowCanvas::textWidth(big, count), RowCanvas::textWidth(small, u"transaction(s)"_s));
            const QRect right(inner.right() - countWidth, inner.top(), countWidth, inner.height());
            const int sh = QFontMetrics(small).height(), bh = QFontMetrics(big).height();
            canvas.text("nbValides", QRect(right.left(), right.top(), right.width(), bh), count, big,
                        c.textPrimary, Qt::AlignRight | Qt::AlignVCenter);
            canvas.text("transactions", QRect(right.left(), right.top() + bh, right.width(), sh),
                        u"transaction(s)"_s, small, c.textMuted, Qt::AlignRight | Qt::AlignVCenter);
            const int w = std::max(0, right.left() - 12 - x);
            canvas.text("totalLabel", QRect(x, inner.top(), w, sh), u"Total du jour"_s, small, c.textMuted);
            canvas.text("totalDuJour", QRect(x, inner.top() + sh, w, bh), fcfa(m_journee.total), big, c.gold);
            if (m_journee.nbAnnulees > 0)
                canvas.text("annulees", QRect(x, inner.top() + sh + bh, w, sh),
                            QString::number(m_journee.nbAnnulees) + u" vente(s) annulée(s)"_s, small,
                            c.error);
        },
        content);
    column->addWidget(m_carte);
    m_liste = new _VentesListFiltered(m_caisse, content);
    column->addWidget(m_liste, 1);

    m_states = new AsyncStateView(new ResponsiveBody(content, 640), this);
    m_states->setEmpty(icons::receipt, u"Aucune vente enregistrée"_s);
    connect(m_states, &AsyncStateView::retry, this, &PosHistoriqueScreen::refresh);
    // No layout is made in this constructor: the line relies on addBar() having given the screen
    // one.
    layout()->addWidget(m_states);

    // Bound last, because show() uses the states view, the card and the list, which must exist
    // before a value can arrive.
    m_binding.bind(
        this, ventesCaisseProvider, [this] { return m_caisse.id; },
        [this](const AsyncValue<QList<Vente>>& value) { show(value); });
}

// Reads the sales again at once from what is stored, then once more after the sync, whether that
// succeeded or not.
void PosHistoriqueScreen::refresh() {
    providers().invalidate(ventesCaisseProvider(m_caisse.id));
    // The refresh sends what waits too; the list shows the marks once the run ends.
    [](QString caisseId) -> QCoro::Task<> {
        // The till's id comes in as a parameter and not as a capture: captures live in the lambda
        // object, which is gone at the end of the statement, while parameters are kept in the
        // coroutine's frame past the co_await. Nothing here uses the screen, which may be closed
        // meanwhile.
        std::shared_ptr<VentesNonSyncNotifier> notifier = providers().read(ventesNonSyncProvider.notifier());
        try {
            co_await notifier->synchroniser();
        } catch (const std::exception&) {
            // The waiting count tells it.
        }
        providers().invalidate(ventesCaisseProvider(caisseId));
    }(m_caisse.id);
}

void PosHistoriqueScreen::show(const AsyncValue<QList<Vente>>& value) {
    if (backoffice_page::showPending(m_states, value))
        return;
    // Judged on all the sales loaded for the till, before the day is picked out of them.
    if (value.value().isEmpty()) {
        m_states->showEmpty();
        return;
    }
    // "Today" is the local date at each rebuild: a screen left open past midnight moves on at its refresh.
    m_journee = historique::journee(value.value(), app_clock::now().date());
    // m_journee is assigned before this call because the card's painter reads the figures from it.
    m_carte->refresh();
    m_liste->setVentes(m_journee);
    m_states->showContent();
}
