/*
 * Shows the add-on options with their price and margin, sums them up, and starts each change to
 * them. What optionsProvider publishes reaches the screen through _show, which feeds the list
 * model and the summary. Changes go the other way: the form and the delete action hand them to the
 * provider's notifier and leave the list model alone. Copying to the till goes through
 * option_to_pos instead. The writes are coroutines that can outlive the sheet or menu that began
 * them, so they work on copies.
 */
#include "features/ventes_add/screens/options_catalogue_screen.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/devis/devis_icons.h"
#include "features/ventes_add/option_to_pos.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/chip_row.h"
#include "ui/kit/inputs.h"
#include "ui/kit/list_screen_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kAdd = 0xe145;
constexpr char32_t kEdit = 0xe3c9;
constexpr char32_t kPointOfSale = 0xf17e;
constexpr char32_t kDelete = 0xe872;
constexpr char32_t kMoreVert = 0xe5d4;
constexpr char32_t kSell = 0xf05b;
constexpr char32_t kPayments = 0xef63;
constexpr char32_t kLabel = 0xe892;

// A whole number without decimals, halves away from zero.
QString whole(double value) {
    // Going through an integer also drops a negative zero: -0.4 gives "0" and -2.5 gives "-3".
    return QString::number(std::llround(value));
}

// A margin that shows as a loss (below 0 once rounded to whole francs).
bool isLoss(double marge) {
    // -0.5 rounds to -1 and is a loss, -0.4 rounds to 0 and is not.
    return std::llround(marge) < 0;
}

// Fonts and measures shared by size() and paint(), so that the height asked for a row is the one
// the painting is laid out for.
struct OptionMetrics {
    // Declared before the heights: members are initialised in declaration order, and the heights
    // measure these two fonts.
    QFont name, small;
    int nameHeight, smallHeight;
    static constexpr int kPad = 14, kSquare = 44, kGap = 4, kMenu = 36;

    explicit OptionMetrics(const QFont& base)
        : name(RowCanvas::font(base, 14, QFont::Bold)), small(RowCanvas::font(base, 12, QFont::DemiBold)),
          nameHeight(QFontMetrics(name).height()), smallHeight(QFontMetrics(small).height()) {}

    // The taller of the square and the two text lines, plus the padding. Lines of 20 and 17 make
    // 41 with the gap, so the square's 44 wins and the card is 72; lines of 24 and 20 make 48, so
    // it is 76.
    int height() const { return std::max(kSquare, nameHeight + kGap + smallHeight) + 2 * kPad; }
};

// One option, painted: its category's pictogram on a tinted square, the
// name, the client price and "marge <price − cost>", and the menu dots at
// the right. Names drawn: "icone", "nom", "prix", "marge", "menu".
class _OptionCard : public RowPainter<OptionAdditionnelle> {
public:
    // The height comes from the font alone, so it does not vary from one option to another.
    QSize size(const QFont& font) const override { return {300, OptionMetrics(font).height()}; }

    // Laid out from both ends: the square at the left and the dots at the right have fixed sizes,
    // and the text takes what remains between them.
    void paint(RowCanvas& canvas, const OptionAdditionnelle& option) const override {
        const OptionMetrics m(canvas.view().font());
        const AppColorsData& c = canvas.colors();
        const QRect card = canvas.rect();
        canvas.card(14);
        // Less room at the right than at the left, because the dots' 36 square is already wider
        // than its 22 icon.
        const QRect inner = card.adjusted(OptionMetrics::kPad, OptionMetrics::kPad, -8, -OptionMetrics::kPad);

        const QRect square(inner.left(), inner.top() + (inner.height() - OptionMetrics::kSquare) / 2,
                           OptionMetrics::kSquare, OptionMetrics::kSquare);
        canvas.panel(square, 10, withAlpha(c.gold, 0.12));
        canvas.icon("icone", square, devis_icons::categorie(categorieOptionIcon(option.categorie)), 22,
                    c.gold);

        // QRect::right() is the last pixel inside, hence the + 1: with inner ending at 591 the
        // square starts at 556 and covers 556 to 591.
        const QRect menu(inner.right() + 1 - OptionMetrics::kMenu,
                         inner.top() + (inner.height() - OptionMetrics::kMenu) / 2, OptionMetrics::kMenu,
                         OptionMetrics::kMenu);
        canvas.icon("menu", menu, kMoreVert, 22, c.textMuted);

        // On a card 600 wide starting at 0, the pictogram's square covers 14 to 57, so the text
        // starts at 70; the dots start at 556, which leaves 478 for it.
        const int left = square.right() + 1 + 12;
        const int width = menu.left() - 8 - left;
        const int top =
            inner.top() + (inner.height() - (m.nameHeight + OptionMetrics::kGap + m.smallHeight)) / 2;
        canvas.text("nom", QRect(left, top, width, m.nameHeight), option.nom, m.name, c.textPrimary);
        const QRect second(left, top + m.nameHeight + OptionMetrics::kGap, width, m.smallHeight);
        const QString prix = fcfa(option.prixClient);
        // The price takes its own width but at most half the line, so a long one cannot push the
        // margin out. In 478, a price 80 wide leaves 386 for the margin after the gap of 12.
        const int prixWidth = std::min(RowCanvas::textWidth(m.small, prix), second.width() / 2);
        canvas.text("prix", QRect(second.left(), second.top(), prixWidth, second.height()), prix, m.small,
                    c.gold);
        canvas.text("marge",
                    QRect(second.left() + prixWidth + 12, second.top(), second.width() - prixWidth - 12,
                          second.height()),
                    u"marge "_s + fcfa(option.prixClient - option.cout), m.small,
                    isLoss(option.prixClient - option.cout) ? c.error : c.success);
    }
};

} // namespace

// The colours given here are those of a gain; show() replaces them when the total is a loss.
_MargeSummary::_MargeSummary(QWidget* parent)
    : FigureStrip(15, parent), m_catalogue(addFigure(u"catalogue"_s, u"Catalogue"_s)),
      m_marge(addFigure(u"marge"_s, u"Marge potentielle"_s, &AppColorsData::success)),
      m_taux(addFigure(u"taux"_s, u"Taux"_s, &AppColorsData::gold)) {}

void _MargeSummary::show(const QList<OptionAdditionnelle>& options) {
    double catalogue = 0;
    double marge = 0;
    for (const OptionAdditionnelle& o : options) {
        catalogue += o.prixClient;
        marge += o.prixClient - o.cout;
    }
    // The rate of the sums, not the mean of each option's rate: prices 1000 and 3000 with costs
    // 600 and 1400 give 2000 / 4000, so 50 %. With no option, or prices adding up to 0, it is 0
    // instead of a division by zero.
    const double taux = catalogue > 0 ? marge / catalogue * 100 : 0;
    m_catalogue->setText(fcfa(catalogue));
    m_marge->setText(fcfa(marge));
    m_taux->setText(whole(taux) + u'%');
    // A loss is drawn as one.
    const bool loss = isLoss(marge);
    // Both colours are set on every call, so they come back once the total is no longer a loss.
    // The margin decides for the rate too: -30 on 10000 shows 0% in the error colour.
    setFigureColor(m_marge, loss ? &AppColorsData::error : &AppColorsData::success);
    setFigureColor(m_taux, loss ? &AppColorsData::error : &AppColorsData::gold);
}

// The base class is initialised first, so the title reads existante before it is moved into
// m_existante; from then on only the member may be read.
_OptionForm::_OptionForm(std::optional<OptionAdditionnelle> existante, QWidget* parent)
    : SheetScaffold(existante ? u"Modifier l'option"_s : u"Nouvelle option"_s, parent),
      m_existante(std::move(existante)), m_nom(iconLineEdit(u"nom"_s, kLabel)),
      m_prix(iconLineEdit(u"prix"_s, kSell)), m_cout(iconLineEdit(u"cout"_s, kPayments)),
      m_categorie(new DropDown(u"categorie"_s, u"Catégorie"_s)) {
    setObjectName(u"optionForm"_s);
    m_nom->setPlaceholderText(u"Nom de l'option"_s);
    column()->addWidget(textLabel(u"Nom de l'option"_s, TextStyle::BodySmall));
    column()->addWidget(m_nom);
    // The label is what the user reads; the name kept as the item's data is what _save turns back
    // into a category.
    for (const CategorieOptionInfo& info : categorieOptionInfos())
        m_categorie->addItem(info.label, info.name);
    column()->addWidget(textLabel(u"Catégorie"_s, TextStyle::BodySmall));
    column()->addWidget(m_categorie);
    auto* prices = new QHBoxLayout;
    prices->setSpacing(10);
    // An empty cost is none (0): its placeholder says so.
    for (auto [edit, caption, placeholder] : {std::tuple{m_prix, u"Prix client"_s, u"Prix client"_s},
                                              std::tuple{m_cout, u"Coût (optionnel)"_s, u"0 si vide"_s}}) {
        acceptAmount(edit);
        edit->setPlaceholderText(placeholder);
        prices->addWidget(new CaptionedField(caption, edit), 1, Qt::AlignTop);
    }
    column()->addLayout(prices);
    const CategorieOption categorie = m_existante ? m_existante->categorie : CategorieOption::traiteur;
    m_categorie->setCurrentIndex(m_categorie->findData(option_model::categorieOptionName(categorie)));
    if (m_existante) {
        m_nom->setText(m_existante->nom);
        // As stored, centimes or a sign: saved unchanged, they stay; outside
        // the rule, said under the field.
        showStoredAmount(m_prix, m_existante->prixClient);
        // A cost of 0 is left blank so that the placeholder shows; _save reads a field without a
        // figure as 0 again.
        if (m_existante->cout != 0)
            showStoredAmount(m_cout, m_existante->cout);
    }
    auto* save = new QPushButton(u"Enregistrer"_s);
    save->setObjectName(u"enregistrer"_s);
    save->setMinimumHeight(46);
    column()->addSpacing(8);
    column()->addWidget(save);
    connect(save, &QPushButton::clicked, this, &_OptionForm::_save);
}

// Checks the fields, builds the option, starts the write and closes the sheet without waiting.
// Each check that fails returns before anything is written and leaves the sheet open.
void _OptionForm::_save() {
    // A refused price or cost is said under its field.
    if (!inputRefusal(m_prix).isEmpty() || !inputRefusal(m_cout).isEmpty())
        return;
    const QString nom = m_nom->text().trimmed();
    const double prix = amountFigureIn(m_prix).value_or(0);
    // A missing price was read as 0 above, so it is refused here with zero and negative ones.
    // Written as !(prix > 0), the test refuses a NaN too.
    if (nom.isEmpty() || !(prix > 0)) {
        showSnackBar(u"Renseignez un nom et un prix client valides."_s, SnackKind::Neutral,
                     std::chrono::seconds(4));
        return;
    }
    // No comparison with the price: a cost above it is saved, and the card then draws the margin
    // as a loss.
    const double cout = amountFigureIn(m_cout).value_or(0);
    const CategorieOption categorie =
        option_model::categorieOptionFrom(m_categorie->currentData().toString());
    const OptionAdditionnelle option = m_existante
                                           ? m_existante->copyWith(categorie, nom, cout, prix)
                                           : OptionAdditionnelle::nouvelle(categorie, nom, cout, prix);
    // The notifier and the option are passed as parameters, not captured: a coroutine keeps its
    // parameters in its own frame, while captures would go with the temporary lambda at the end of
    // the statement.
    const std::shared_ptr<OptionsNotifier> notifier = providers().read(optionsProvider.notifier());
    // Not waited for: a failed write leaves the published list as it was.
    [](std::shared_ptr<OptionsNotifier> n, OptionAdditionnelle o) -> QCoro::Task<> {
        // Nobody awaits this task, so a failure has to be told from inside it.
        try {
            co_await n->enregistrer(std::move(o));
        } catch (...) {
            showSnackBar(failureLine(u"Erreur"_s, std::current_exception()), SnackKind::Error);
        }
    }(notifier, option);
    // The sheet's result is the option's id, given before the write has ended.
    close(option.id);
}

OptionsCatalogueScreen::OptionsCatalogueScreen(QWidget* parent)
    : QWidget(parent), m_summary(new _MargeSummary), m_list(new OptionList(std::make_unique<_OptionCard>())),
      m_empty(nullptr) {
    // First, as before the frame: first in the tab order.
    m_fab =
        new FloatingButton(kAdd, u"Nouvelle option"_s, u"nouvelleOption"_s, this, FloatingButton::compact());
    connect(m_fab, &QPushButton::clicked, this, [this] { _openForm(std::nullopt); });
    const ListScreenScaffold frame(
        this, u"Ventes additionnelles"_s,
        {.margins = QMargins(0, 12, 0, 0), .spacing = 8, .retry = false, .errorName = u"erreur"_s});
    QVBoxLayout* column = frame.column();
    frame.addSummary(m_summary, 20, 20);

    QList<std::pair<std::optional<CategorieOption>, QString>> filters{{std::nullopt, u"Toutes"_s}};
    for (const CategorieOptionInfo& info : categorieOptionInfos())
        filters.append({info.categorie, info.label});
    m_chips = ListScreenScaffold::filterChips(this, "categorie", filters, &option_model::categorieOptionName,
                                              [this](std::optional<CategorieOption> c) { _select(c); });
    // The chips scroll sideways on narrow windows.
    column->addWidget(sidewaysChipRow(m_chips, this, QMargins(20, 6, 20, 6)));

    // _show relies on this stack: the list is page 0, the empty text page 1, and the stack is
    // found again as the list's parent.
    auto* listArea = new QStackedWidget;
    m_list->setObjectName(u"options"_s);
    m_list->setRowGap(10);
    // responsiveHPad: 20 at the sides, the column centred 600 wide beyond; room for the floating button.
    m_list->setPadding(QMargins(20, 4, 20, 96));
    // The 20 at each side are counted in: 640 leaves 600 for the card.
    m_list->setMaxRowWidth(640);
    m_list->model().setText([](const OptionAdditionnelle& o) { return o.nom; });
    // "menu" must be the name _OptionCard draws the dots under; a click anywhere else on the card
    // opens the form.
    connect(m_list, &ListView::rowActivated, this, [this](int row) {
        if (m_list->clickedPart(row, {u"menu"_s}) == u"menu"_s)
            _openMenu(row);
        else
            _openForm(m_list->record(row));
    });
    listArea->addWidget(m_list);
    m_empty = textLabel(u"Aucune option"_s, TextStyle::BodyMuted);
    m_empty->setObjectName(u"aucuneOption"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    listArea->addWidget(m_empty);
    column->addWidget(listArea, 1);
    m_states = frame.states();

    // Bound after the stack, the summary and m_states are in place, since _show uses them all.
    m_options.bind(this, optionsProvider,
                   [this](const AsyncValue<QList<OptionAdditionnelle>>& value) { _show(value); });
    // Comes last, as it needs the chips, the list and the binding: it checks "Toutes", clears the
    // filter and shows the value held so far.
    _select(std::nullopt);
}

void OptionsCatalogueScreen::_select(std::optional<CategorieOption> categorie) {
    m_filtre = categorie;
    // An invalid QVariant stands for "Toutes", whose chip carries no category.
    ListScreenScaffold::checkChip(m_chips, "categorie",
                                  categorie ? QVariant(option_model::categorieOptionName(*categorie))
                                            : QVariant(),
                                  [](QPushButton* chip, bool chosen) {
                                      setStyleProperty(chip, "toggleChip", chosen ? u"accent"_s : u"off"_s);
                                  });
    if (categorie)
        m_list->model().setFilter(
            [c = *categorie](const OptionAdditionnelle& o) { return o.categorie == c; });
    else
        m_list->model().setFilter({});
    // The filter may have emptied the list or filled it again, so the choice between list and
    // empty text is made anew.
    _show(m_options.value());
}

void OptionsCatalogueScreen::_show(const AsyncValue<QList<OptionAdditionnelle>>& value) {
    // value.value() is read only past this point, once showPending has let the value through.
    if (!ListScreenScaffold::showPending(m_states, value))
        return;
    // A change of filter comes through here with the same options; they are then not handed to the
    // model again.
    if (m_list->model().records() != value.value())
        m_list->model().setRecords(value.value());
    // Given the whole list, not the filtered one: choosing a category leaves the totals as they
    // are.
    m_summary->show(value.value());
    static_cast<QStackedWidget*>(m_list->parentWidget())->setCurrentIndex(m_list->count() == 0 ? 1 : 0);
    m_states->showContent();
}

void OptionsCatalogueScreen::_openMenu(int row) {
    // The QPointer turns null when a closed menu deletes itself, so only a menu that still exists
    // is dropped here.
    if (m_menu)
        m_menu->deleteLater();
    // Copied now: by the time an action is chosen, a newly published list may have put another
    // option at this row.
    const OptionAdditionnelle option = m_list->record(row);
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    const AppColorsData c = AppColors::of(this);
    QAction* edit = m_menu->addAction(materialQIcon(kEdit, c.textPrimary, 18), u"Modifier"_s);
    edit->setObjectName(u"modifier"_s);
    QAction* pos = m_menu->addAction(materialQIcon(kPointOfSale, c.textPrimary, 18), u"Ajouter au POS"_s);
    pos->setObjectName(u"ajouterPos"_s);
    QAction* remove = m_menu->addAction(materialQIcon(kDelete, c.error, 18), u"Supprimer"_s);
    remove->setObjectName(u"supprimer"_s);
    connect(edit, &QAction::triggered, this, [this, option] { _openForm(option); });
    connect(pos, &QAction::triggered, this, [this, option] { _addToPos(option); });
    connect(remove, &QAction::triggered, this, [this, id = option.id] { _supprimer(id); });
    const QRect box = m_list->rowRect(row);
    // The row's rectangle is in the viewport's coordinates, the menu's position in the screen's.
    // popup() returns at once, so the actions work through their connections.
    m_menu->popup(m_list->viewport()->mapToGlobal(QPoint(box.right() - 40, box.center().y())));
}

// The id is copied into the coroutine's parameter, because the reference may belong to a menu
// action that is gone before the deletion ends.
void OptionsCatalogueScreen::_supprimer(const QString& id) {
    const std::shared_ptr<OptionsNotifier> notifier = providers().read(optionsProvider.notifier());
    [](std::shared_ptr<OptionsNotifier> n, QString optionId) -> QCoro::Task<> {
        try {
            co_await n->supprimer(std::move(optionId));
        } catch (...) {
            showSnackBar(failureLine(u"Erreur"_s, std::current_exception()), SnackKind::Error);
        }
    }(notifier, id);
}

// Without an option the sheet creates one. The id it closes with is not used, and nothing of the
// screen is touched after the wait, so no guard is needed as in _addToPos.
QCoro::Task<> OptionsCatalogueScreen::_openForm(std::optional<OptionAdditionnelle> existante) {
    auto* sheet = new _OptionForm(std::move(existante));
    co_await sheet->openAsSheet();
}

// The check for a copy under way cannot be left to ajouter alone: it returns normally in that
// case, which would be told here as a success.
QCoro::Task<> OptionsCatalogueScreen::_addToPos(OptionAdditionnelle option) {
    // A tap while the first waits says nothing: the first's answer is told.
    if (option_to_pos::enCours(option))
        co_return;
    // The screen may be destroyed during the wait; self is then null and neither outcome is shown.
    QPointer<OptionsCatalogueScreen> self(this);
    try {
        // A refused account, an unreadable catalogue and a session set aside all come out of this
        // wait as exceptions.
        co_await option_to_pos::ajouter(option);
    } catch (...) {
        // A copy kept on the device alone would vanish at the next read of the
        // till's catalogue: the failure is told instead.
        if (self)
            showSnackBar(failureLine(u"Erreur"_s, std::current_exception()), SnackKind::Error);
        co_return;
    }
    if (self)
        showSnackBar(u"« "_s + isolated(option.nom) + u" » ajouté au catalogue POS ✓"_s, SnackKind::Success);
}
