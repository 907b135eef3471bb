/*
 * Shows a restaurant's tables as a grid of cards and opens a sheet to edit one table's order and
 * status. The stored list comes in through tablesProvider; follow copies it into m_tables, which
 * the cards, the status counts and the QR screen all read. Tapping a card gives the sheet its own
 * copy of the table. Each edit there builds a new TableResto and passes it to changer, which
 * redraws the sheet and then calls the closure made in _openTable. That closure writes to the
 * store and invalidates the provider, so the grid is reloaded from what was stored, not from the
 * sheet.
 */
#include "features/pos/screens/pos_restaurant_screen.h"
#include "features/pos/pos_icons.h"
#include "features/pos/screens/screen_texts.h"

#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "features/pos/pos_storage.h"
#include "features/pos/screens/painted_box.h"
#include "features/pos/screens/qr_tables_screen.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Material icons.
constexpr char32_t kQrCode = 0xef6b;
constexpr char32_t kSend = 0xe163;

// Used both as the grid's spacing and in the cell size computed by TableCardPainter, which have to
// agree for the columns to fit the width.
constexpr int kGridGap = 12;

QString montant(double value, const QString& symbole) {
    return moneyFormatter(symbole).format(value);
}

// Counts units, not order lines: a line of 2 and a line of 3 give 5, and an empty order gives 0.
int articles(const TableResto& table) {
    int n = 0;
    for (const CmdLigne& l : table.commande)
        n += l.quantite;
    return n;
}

// A badge: the label in `colour` on a 15 % tint with a 40 % border.
void badge(RowCanvas& canvas, const char* name, const QRect& box, const QString& label, const QColor& colour,
           const QFont& font) {
    canvas.panel(box, 8, withAlpha(colour, 0.15), withAlpha(colour, 0.4));
    canvas.text(name, box, label, font, colour, Qt::AlignCenter);
}

} // namespace

// The load runs inside the coroutine, so an exception from loadTables travels with the task and
// reaches the screen as the Error case of follow. Whoever changes the stored tables has to
// invalidate this provider for the grid to show it.
const FutureProvider<QList<TableResto>> tablesProvider{
    [](Ref) -> QCoro::Task<QList<TableResto>> { co_return pos_models::loadTables(); }, {.autoDispose = true}};

// ---- painters

QSize TableCardPainter::size(const QFont&) const {
    // `list` is the grid that owns this painter. The screen sets it just after creating the grid,
    // since neither can be given to the other at construction.
    return gridCell(list, 360, 3, kGridGap, 90, 0.95);
}

void TableCardPainter::paint(RowCanvas& canvas, const TableResto& table) const {
    const AppColorsData& c = canvas.colors();
    const QColor colour = pos_models::statutCouleur(table.statut);
    const QRect box = canvas.rect();
    const bool lit = canvas.state().hovered || canvas.state().focused;
    // Drawn 0.75 px inside the cell so that the border's stroke is not cut off at the cell's edge.
    canvas.panel(QRectF(box).adjusted(0.75, 0.75, -0.75, -0.75), 14, withAlpha(colour, lit ? 0.16 : 0.08),
                 withAlpha(colour, 0.5));
    const QRect inner = box.adjusted(12, 10, -12, -10);
    const QFont big = RowCanvas::font(canvas.view().font(), 22, QFont::Black);
    const int bigHeight = QFontMetrics(big).height();
    // The number gives up 14 px on the right for the status dot: the dot's box starts 11 px before
    // the end of the inner area, which leaves 3 px between them.
    canvas.text("numero", QRect(inner.left(), inner.top(), inner.width() - 14, bigHeight),
                QStringLiteral("T") + QString::number(table.numero), big, colour);
    canvas.panel(QRectF(inner.right() - 10, inner.top() + bigHeight / 2.0 - 5, 10, 10), 5, colour);
    const QFont small = RowCanvas::font(canvas.view().font(), 12, QFont::Bold);
    const int smallHeight = QFontMetrics(small).height();
    canvas.text("statut", QRect(inner.left(), inner.top() + bigHeight + 2, inner.width(), smallHeight),
                pos_models::enumLabel(table.statut), small, colour);
    // Without an order the card ends at the status; a count and a total of zero are not drawn.
    if (table.commande.isEmpty())
        return;
    const QFont muted = RowCanvas::font(canvas.view().font(), 11, QFont::Normal);
    const int mutedHeight = QFontMetrics(muted).height();
    // The last two lines are placed from the bottom up, the count first and the total 2 px above
    // it, while the number and status are placed from the top down. The cell height from size() is
    // what keeps the two groups apart.
    canvas.text("articles", QRect(inner.left(), inner.bottom() - mutedHeight, inner.width(), mutedHeight),
                QString::number(articles(table)) + QStringLiteral(" articles"), muted, c.textMuted);
    canvas.text(
        "total",
        QRect(inner.left(), inner.bottom() - mutedHeight - 2 - smallHeight, inner.width(), smallHeight),
        montant(table.totalCommande(), QStringLiteral("F")), small, c.textPrimary);
}

// Must use the same two fonts and the same 2 px gap as paint. With lines of 19 and 16 px the row
// is 16 + 19 + 2 + 16 = 53 px high, which leaves 8 px above and below the text.
QSize CmdLignePainter::size(const QFont& font) const {
    return {300, 16 + QFontMetrics(RowCanvas::font(font, 14, QFont::Bold)).height() + 2 +
                     QFontMetrics(RowCanvas::font(font, 12, QFont::Normal)).height()};
}

void CmdLignePainter::paint(RowCanvas& canvas, const CmdLigne& ligne) const {
    const AppColorsData& c = canvas.colors();
    const QRect box = canvas.rect();
    canvas.panel(box, 10, c.surface, c.border);
    const QFont bold = RowCanvas::font(canvas.view().font(), 14, QFont::Bold);
    const QFont small = RowCanvas::font(canvas.view().font(), 12, QFont::Normal);
    const QFont badgeFont = RowCanvas::font(canvas.view().font(), 11, QFont::Bold);
    const QString label = pos_models::enumLabel(ligne.statut);
    // The 18 px are the badge's side margins, 9 on each side of the centred label.
    const int badgeWidth = RowCanvas::textWidth(badgeFont, label) + 18;
    const QRect status(box.right() - 10 - badgeWidth, box.center().y() - 12, badgeWidth, 24);
    badge(canvas, "statut", status, label, pos_models::statutCouleur(ligne.statut), badgeFont);
    const int x = box.left() + 12;
    // The text takes what the badge leaves, less a 10 px gap. In a row 300 px wide starting at 0,
    // with a badge of 78, the badge starts at 299 - 10 - 78 = 211 and the text is 211 - 10 - 12 =
    // 189 px wide. A longer status label therefore shortens the room for the name.
    const int width = status.left() - 10 - x;
    const int h1 = QFontMetrics(bold).height();
    const int h2 = QFontMetrics(small).height();
    // Centres the two lines as one block: heights of 19 and 16 make 37 px with the gap, so the
    // name starts 18 px above the middle.
    const int top = box.center().y() - (h1 + 2 + h2) / 2;
    canvas.text("nom", QRect(x, top, width, h1),
                QString::number(ligne.quantite) + QStringLiteral("× ") + RowCanvas::oneLine(ligne.nomProduit),
                bold, c.textPrimary);
    canvas.text("montant", QRect(x, top + h1 + 2, width, h2), montant(ligne.montant(), QStringLiteral("F")),
                small, c.textMuted);
}

QSize ProduitChipPainter::size(const QFont& font) const {
    // The 18 px are the space above and below the single line; the font must stay the one paint
    // uses for the name.
    return {150, QFontMetrics(RowCanvas::font(font, 13, QFont::DemiBold)).height() + 18};
}

void ProduitChipPainter::paint(RowCanvas& canvas, const Produit& produit) const {
    const AppColorsData& c = canvas.colors();
    const QRect box = canvas.rect();
    const bool lit = canvas.state().hovered || canvas.state().focused;
    // A radius of half the height gives the chip fully round ends whatever the font size.
    canvas.panel(box, box.height() / 2.0, lit ? withAlpha(c.gold, 0.12) : c.surface, lit ? c.gold : c.border);
    canvas.text("nom", box.adjusted(12, 0, -12, 0),
                pos_models::categorieIcone(produit.categorie) + QLatin1Char(' ') +
                    RowCanvas::oneLine(produit.nom),
                RowCanvas::font(canvas.view().font(), 13, QFont::DemiBold), c.textPrimary);
}

// ---- the table sheet

_TableSheet::_TableSheet(TableResto table, Change onChange, QWidget* parent)
    : SheetScaffold(QString(), parent), _table(std::move(table)), m_onChange(std::move(onChange)) {
    setObjectName(QStringLiteral("_TableSheet"));
    // The scaffold's own title is created empty and hidden, because the header box below draws the
    // title together with the status and the total.
    title()->hide();
    // The drawing function reads _table afresh at each paint and keeps no copy, so replacing
    // _table and calling refresh() is enough to update the header.
    m_entete = new PaintedBox(
        QStringLiteral("entete"),
        [](const QFont& font, int) {
            return QFontMetrics(RowCanvas::font(font, 22, QFont::Black)).height() + 8;
        },
        [this](RowCanvas& canvas) {
            const AppColorsData& c = canvas.colors();
            const QRect box = canvas.rect();
            const QFont big = RowCanvas::font(canvas.view().font(), 22, QFont::Black);
            const QFont badgeFont = RowCanvas::font(canvas.view().font(), 11, QFont::Bold);
            const QFont amount = RowCanvas::font(canvas.view().font(), 16, QFont::ExtraBold);
            QString total;
            if (!_table.commande.isEmpty())
                total = montant(_table.totalCommande(), QStringLiteral("FCFA"));
            // An empty total means that there is no order: its width is then 0 and nothing is
            // drawn on the right.
            const int totalWidth = total.isEmpty() ? 0 : RowCanvas::textWidth(amount, total) + 4;
            const QString titre = QStringLiteral("Table ") + QString::number(_table.numero);
            // The rectangle returned is that of the text as drawn, so the badge starts 12 px after
            // the real end of the title, whether it reads "Table 4" or "Table 12". The title
            // itself may take at most half of the width.
            const QRect drawnTitle =
                canvas.text("titre", QRect(box.left(), box.top(), box.width() / 2, box.height()), titre, big,
                            c.textPrimary);
            const QString label = pos_models::enumLabel(_table.statut);
            const int badgeWidth = RowCanvas::textWidth(badgeFont, label) + 18;
            badge(canvas, "statut", QRect(drawnTitle.right() + 12, box.center().y() - 12, badgeWidth, 24),
                  label, pos_models::statutCouleur(_table.statut), badgeFont);
            if (!total.isEmpty())
                canvas.text("total", QRect(box.right() - totalWidth, box.top(), totalWidth, box.height()),
                            total, amount, c.gold, Qt::AlignRight | Qt::AlignVCenter);
        },
        this);
    column()->addWidget(m_entete);

    // Three equal segments; the current status stands out in its colour.
    m_statuts = new PaintedBox(
        QStringLiteral("statuts"), [](const QFont& font, int) { return QFontMetrics(font).height() + 22; },
        [this](RowCanvas& canvas) {
            const AppColorsData& c = canvas.colors();
            const QRect box = canvas.rect().adjusted(1, 1, -1, -1);
            const QList<StatutTable> statuts = pos_models::enumValues<StatutTable>();
            const int gap = 8;
            // Sized for exactly three statuses and the two gaps between them: a box 316 px wide
            // gives (316 - 16) / 3 = 100 px each, at 0, 108 and 216. A further value in
            // StatutTable would be drawn beyond the right edge unless both constants change.
            const int width = (box.width() - 2 * gap) / 3;
            for (int i = 0; i < statuts.size(); ++i) {
                const StatutTable s = statuts[i];
                const QRect segment(box.left() + i * (width + gap), box.top(), width, box.height());
                const QColor colour = pos_models::statutCouleur(s);
                const bool current = s == _table.statut;
                canvas.panel(segment, 10, current ? withAlpha(colour, 0.2) : c.surface,
                             current ? colour : c.border);
                // Each segment is drawn under its enum name, the same name that is listed in
                // setButtons below; the two must match for the clicks to find their segment.
                canvas.text(pos_models::enumName(s).toLatin1().constData(), segment, pos_models::enumLabel(s),
                            RowCanvas::font(canvas.view().font(), 13, current ? QFont::Bold : QFont::Normal),
                            current ? colour : c.textMuted, Qt::AlignCenter);
            }
        },
        this);
    QStringList segments;
    for (StatutTable s : pos_models::enumValues<StatutTable>())
        segments << pos_models::enumName(s);
    m_statuts->setButtons(segments);
    // The click brings back the segment's name, which is turned into a status again; a name that
    // matches no status is ignored.
    connect(m_statuts, &PaintedBox::clicked, this, [this](const QString& name) {
        if (const auto s = pos_models::enumFromName<StatutTable>(name))
            _setStatut(*s);
    });
    column()->addWidget(m_statuts);

    // Created without a parent: setWidget below hands it to the scroll area, which owns it from
    // then on.
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 4, 0, 4);
    bodyColumn->setSpacing(10);
    // Groups the heading, the kitchen button and the lines, so that afficher hides them all at
    // once when the order is empty.
    m_commande = new QWidget(body);
    auto* commandeColumn = new QVBoxLayout(m_commande);
    commandeColumn->setContentsMargins(0, 0, 0, 0);
    commandeColumn->setSpacing(8);
    auto* commandeRow = new QHBoxLayout;
    commandeRow->addWidget(
        textLabel(QStringLiteral("Commande en cours"), TextStyle::SectionTitle, m_commande), 1);
    auto* cuisine = new QPushButton(materialQIcon(kSend, AppColors::success(), 18),
                                    QStringLiteral("Envoyer en cuisine"), m_commande);
    cuisine->setObjectName(QStringLiteral("envoyerCuisine"));
    cuisine->setProperty("variant", QStringLiteral("text"));
    connect(cuisine, &QPushButton::clicked, this, [this] { _envoyerCuisine(); });
    commandeRow->addWidget(cuisine);
    commandeColumn->addLayout(commandeRow);
    m_lignes = new PosTileList<CmdLigne>(std::make_unique<CmdLignePainter>(), QStringLiteral("lignes"), 8,
                                         m_commande);
    m_lignes->model().setText([](const CmdLigne& l) { return l.nomProduit; });
    connect(m_lignes, &ListView::rowActivated, this, &_TableSheet::menuStatut);
    commandeColumn->addWidget(m_lignes);
    bodyColumn->addWidget(m_commande);
    bodyColumn->addWidget(textLabel(QStringLiteral("Ajouter à la commande"), TextStyle::TitleSmall, body));
    m_produits =
        new PosTileList<Produit>(std::make_unique<ProduitChipPainter>(), QStringLiteral("produits"), 8, body);
    m_produits->setGrid(true);
    m_produits->model().setText([](const Produit& p) { return p.nom; });
    // Only the name and the price go into the order: a line keeps no link to the product it came
    // from.
    connect(m_produits, &ListView::rowActivated, this, [this](int row) {
        const Produit produit = m_produits->record(row);
        _ajouterLigne(produit.nom, produit.prix);
    });
    bodyColumn->addWidget(m_produits);
    m_liberer = new QPushButton(materialQIcon(pos_icons::check, Qt::white, 18),
                                QStringLiteral("Libérer la table"), body);
    m_liberer->setObjectName(QStringLiteral("libererTable"));
    m_liberer->setFixedHeight(46);
    connect(m_liberer, &QPushButton::clicked, this, [this] { _libererTable(); });
    bodyColumn->addWidget(m_liberer);
    bodyColumn->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tableSheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    column()->addWidget(scroll, 1);
    // Tall from the start: the order and the products need rows to be read.
    setDraggable(0.75, 0.5, 0.95);
    dragAlsoBy(scroll);
    // The table is shown at once from the copy received; the products follow when their load ends,
    // and the sheet can be used in the meantime.
    afficher();
    chargerProduits();
}

QCoro::Task<> _TableSheet::chargerProduits() {
    // The user may close the sheet while the products load. The coroutine is not stopped by that,
    // so the pointer is tested after the wait, before any member is touched.
    const QPointer<_TableSheet> self(this);
    QList<Produit> produits;
    try {
        produits = co_await pos_models::loadProduitsCaisse(pos_models::kCaisseDefautId);
    } catch (...) {
        co_return; // no chip; the rest of the sheet still works
    }
    if (!self)
        co_return;
    QList<Produit> offerts;
    // A product without a stock figure is offered, as is one with 1 or more left; one with 0 is
    // left out.
    for (const Produit& p : std::as_const(produits))
        if (!p.stock || *p.stock >= 1)
            offerts.append(p);
    m_produits->model().setRecords(std::move(offerts));
}

// Brings every part of the sheet in line with _table. The painted boxes read _table themselves and
// only need a refresh, while the list holds its own records and must be given the lines again.
// With no order, both its section and the button that frees the table are hidden.
void _TableSheet::afficher() {
    m_entete->refresh();
    m_statuts->refresh();
    const bool commande = !_table.commande.isEmpty();
    m_commande->setVisible(commande);
    m_liberer->setVisible(commande);
    m_lignes->model().setRecords(_table.commande);
}

// The one way to change the table once the sheet is built. _table is replaced first, because
// afficher and the callback both read it; a method that assigned _table directly would leave the
// display and the store behind.
void _TableSheet::changer(TableResto table) {
    _table = std::move(table);
    afficher();
    if (m_onChange)
        m_onChange(_table);
}

// nullopt leaves the order as it is, so only the status changes. Choosing a status here never
// empties the table; _libererTable does that.
void _TableSheet::_setStatut(StatutTable statut) {
    changer(_table.copyWith(std::nullopt, statut));
}

void _TableSheet::_ajouterLigne(const QString& nom, double prix) {
    QList<CmdLigne> lignes = _table.commande;
    // Lines are told apart by product name alone. Adding a product already ordered raises its
    // quantity, from 2 to 3 say, and the line keeps its price; otherwise a new line starts at 1,
    // waiting.
    const auto it =
        std::find_if(lignes.begin(), lignes.end(), [&](const CmdLigne& l) { return l.nomProduit == nom; });
    if (it != lignes.end())
        it->quantite += 1;
    else
        lignes.append({nom, prix, 1, StatutCmdLigne::enAttente});
    // Adding a product marks the table as occupied, whatever its status was before.
    changer(_table.copyWith(lignes, StatutTable::occupee));
}

void _TableSheet::_updateStatutLigne(int index, StatutCmdLigne statut) {
    // The index was taken when the menu opened, and the menu does not block the sheet, so it is
    // checked against the order as it stands now.
    if (index < 0 || index >= _table.commande.size())
        return;
    QList<CmdLigne> lignes = _table.commande;
    lignes[index] = lignes[index].copyWith(statut);
    changer(_table.copyWith(lignes));
}

void _TableSheet::_envoyerCuisine() {
    showSnackBar(QStringLiteral("✅ Commande Table ") + QString::number(_table.numero) +
                     QStringLiteral(" envoyée en cuisine !"),
                 AppColors::success(), std::chrono::milliseconds(2000));
    QList<CmdLigne> lignes = _table.commande;
    // Only waiting lines move on to preparation; those further along keep their status, so a
    // second press changes no line unless something was added in between.
    for (CmdLigne& l : lignes)
        if (l.statut == StatutCmdLigne::enAttente)
            l.statut = StatutCmdLigne::enPreparation;
    changer(_table.copyWith(lignes));
}

void _TableSheet::_libererTable() {
    // Replaces the table by an empty, free one under the same number; the number has to stay, as
    // the store finds the table by it. The change is passed on before close(), while the sheet and
    // its callback still exist.
    changer(TableResto{_table.numero, StatutTable::libre, std::nullopt, {}});
    close();
}

void _TableSheet::menuStatut(int row) {
    // popup() returns at once, so the menu has to live on the heap; WA_DeleteOnClose then frees it
    // whether or not a status was picked.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("statutsLigne"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (StatutCmdLigne s : pos_models::enumValues<StatutCmdLigne>()) {
        QAction* action = menu->addAction(pos_models::enumLabel(s));
        action->setObjectName(pos_models::enumName(s));
        // The row and the status are captured by value because the choice comes after this method
        // has returned.
        connect(action, &QAction::triggered, this, [this, row, s] { _updateStatutLigne(row, s); });
    }
    const QRect box = m_lignes->rowRect(row);
    // rowRect is in viewport coordinates and popup expects global ones. The menu opens under the
    // row, starting 160 px before its right edge.
    menu->popup(m_lignes->viewport()->mapToGlobal(QPoint(box.right() - 160, box.bottom())));
}

// ---- the screen

PosRestaurantScreen::PosRestaurantScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PosRestaurantScreen"));
    m_page = new PageScaffold(this, QStringLiteral("Restaurant — Tables"), {.states = true});
    AppBar* bar = m_page->appBar();
    QToolButton* qr =
        iconToolButton(kQrCode, QStringLiteral("QR codes tables"), QStringLiteral("qrCodesTables"), bar);
    // m_loaded decides, not m_tables alone: during a load m_tables can still hold the previous
    // list, and the QR screen is then given an empty one. Without a navigator the button does
    // nothing.
    connect(qr, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::instance())
            nav->push(new _QrTablesScreen(m_loaded ? m_tables : QList<TableResto>{}));
    });
    bar->addAction(qr);
    QToolButton* add = iconToolButton(pos_icons::add, QStringLiteral("Ajouter une table"),
                                      QStringLiteral("ajouterTable"), bar);
    connect(add, &QToolButton::clicked, this, &PosRestaurantScreen::ajouterTable);
    bar->addAction(add);
    connect(m_page->states(), &AsyncStateView::retry, this, [] { providers().invalidate(tablesProvider); });

    // The three counts by status.
    m_pills = new PaintedBox(
        QStringLiteral("pills"), [](const QFont& font, int) { return QFontMetrics(font).height() + 14; },
        [this](RowCanvas& canvas) {
            const QRect box = canvas.rect().adjusted(1, 1, -1, -1);
            const QFont font = RowCanvas::font(canvas.view().font(), 12, QFont::Bold);
            int x = box.left();
            for (StatutTable s : pos_models::enumValues<StatutTable>()) {
                const int n = int(std::count_if(m_tables.cbegin(), m_tables.cend(),
                                                [s](const TableResto& t) { return t.statut == s; }));
                // Indexed by the numeric value of the status, so the order and the number of these
                // texts must follow the declaration of StatutTable; a value with no entry here
                // would read past the end of the array.
                static const char* const suffixes[] = {" Libres", " Occupées", " Additions"};
                const QString text = QString::number(n) + QString::fromUtf8(suffixes[int(s)]);
                const int width = RowCanvas::textWidth(font, text) + 20;
                const QColor colour = pos_models::statutCouleur(s);
                const QRect pill(x, box.top(), width, box.height());
                canvas.panel(pill, box.height() / 2.0, withAlpha(colour, 0.12), withAlpha(colour, 0.4));
                canvas.text(pos_models::enumName(s).toLatin1().constData(), pill, text, font, colour,
                            Qt::AlignCenter);
                // Each pill is as wide as its own text: one of 80 px puts the next 88 px further
                // on.
                x += width + 8;
            }
        },
        this);
    m_page->column()->addWidget(m_pills);
    auto painter = std::make_unique<TableCardPainter>();
    // The plain pointer is taken before the move and stays valid because the grid keeps the
    // painter. It serves only to set `list`, which has to be done before the grid asks for a cell
    // size.
    TableCardPainter* cards = painter.get();
    m_grille = new PosTileList<TableResto>(std::move(painter), QStringLiteral("tables"), kGridGap, this);
    cards->list = m_grille;
    m_grille->setGrid(true);
    m_grille->model().setText(
        [](const TableResto& t) { return QString(QStringLiteral("Table ") + QString::number(t.numero)); });
    connect(m_grille, &ListView::rowActivated, this, [this](int row) { _openTable(row); });
    m_page->column()->addWidget(m_grille);
    m_page->column()->addStretch();

    // Bound last, because follow uses the grid, the pills and the page's states, which must all
    // exist when the first value arrives.
    m_binding.bind(this, tablesProvider,
                   [this](const AsyncValue<QList<TableResto>>& value) { follow(value); });
}

void PosRestaurantScreen::follow(const AsyncValue<QList<TableResto>>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        // m_tables is kept during a load and only marked as not current; an error, below, empties
        // it as well.
        m_loaded = false;
        m_page->states()->showLoading();
        return;
    case AsyncDisplay::Error:
        m_loaded = false;
        m_tables.clear();
        m_page->states()->showError(QStringLiteral("Erreur : ") + value.errorMessage());
        return;
    case AsyncDisplay::Data:
        m_loaded = true;
        m_tables = value.value();
        // The grid gets the same list in the same order as m_tables, which is what lets _openTable
        // use a row number as an index into m_tables.
        m_grille->model().setRecords(m_tables);
        m_pills->refresh();
        m_page->states()->showContent();
    }
}

void PosRestaurantScreen::ajouterTable() {
    // Numbered after the tables as stored, so a list still loading or unreadable never loses any.
    try {
        pos_models::modifierTables([](QList<TableResto>& tables) {
            // One more than the highest number, not the count: tables 1, 2 and 5 are followed by
            // 6, which cannot repeat a number in use. An empty list starts at 1.
            int numero = 0;
            for (const TableResto& t : std::as_const(tables))
                numero = std::max(numero, t.numero);
            tables.append({numero + 1, StatutTable::libre, std::nullopt, {}});
        });
    } catch (...) {
        pos_screens::echec(std::current_exception());
    }
    // Done after a failure too, so that the grid shows what the store really holds.
    providers().invalidate(tablesProvider);
}

_TableSheet* PosRestaurantScreen::_openTable(int row) {
    if (row < 0 || row >= m_tables.size())
        return nullptr;
    const int position = row;
    // The closure captures the position but not the screen, so it does not depend on the screen
    // still being there when the sheet reports a change.
    auto* sheet = new _TableSheet(m_tables[row], [position](const TableResto& table) {
        try {
            pos_models::modifierTables([&](QList<TableResto>& tables) {
                // Searched by number in the list as stored now, since tables may have been added
                // since the sheet opened. Only this entry is replaced, so the other tables keep
                // their latest stored state.
                const auto it = std::find_if(tables.begin(), tables.end(),
                                             [&](const TableResto& t) { return t.numero == table.numero; });
                if (it != tables.end())
                    *it = table;
                else if (position < tables.size())
                    tables[position] = table;
            });
        } catch (...) {
            pos_screens::echec(std::current_exception());
        }
        // Reloads the grid behind the sheet. The sheet is not bound to the provider and goes on
        // with its own copy, so this reload does not disturb an edit in progress.
        providers().invalidate(tablesProvider);
    });
    sheet->openAsSheet();
    return sheet;
}
