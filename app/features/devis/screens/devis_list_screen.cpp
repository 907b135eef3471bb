/*
 * Shows the quotes from devisProvider as a column of cards, or a pending, failed or empty state in
 * its place. Values arrive through the m_devis binding and go to _show, which loads the list's
 * model and picks the state. A status chip goes through _select, which changes the model's filter
 * and calls _show again with the bound value. The constructor therefore makes the chips, the list
 * and the binding before it calls _select. Both create buttons go through _openForm.
 */
#include "features/devis/screens/devis_list_screen.h"

#include "core/clock.h"
#include "features/devis/screens/devis_form_screen.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/chip_row.h"
#include "ui/kit/list_screen_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kAdd = 0xe145;
constexpr char32_t kDescription = 0xe873;

// The button comes back through create so that the caller can connect it. The stretches above and
// below keep the column centred vertically.
QWidget* emptyState(QPushButton*& create) {
    auto* empty = new QWidget;
    auto* layout = new QVBoxLayout(empty);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(new IconLabel(kDescription, 56, &AppColorsData::textMuted, empty), 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    QLabel* title = textLabel(u"Aucun devis"_s, TextStyle::TitleMedium, empty);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel* lines = textLabel(u"Créez un devis, envoyez-le par WhatsApp\net faites-le signer."_s,
                              TextStyle::BodyMuted, empty);
    lines->setAlignment(Qt::AlignCenter);
    layout->addWidget(lines);
    layout->addSpacing(16);
    create = new QPushButton(materialQIcon(kAdd, Qt::white, 18), u"Créer un devis"_s, empty);
    create->setObjectName(u"creerDevis"_s);
    layout->addWidget(create, 0, Qt::AlignHCenter);
    layout->addStretch();
    return empty;
}

} // namespace

// Members are initialised in the order the header declares them, so m_list exists when
// AsyncStateView receives it; declaring m_states first would pass an uninitialised pointer.
DevisListScreen::DevisListScreen(QWidget* parent)
    : QWidget(parent), m_list(new DevisList(std::make_unique<DevisCard>([] { return app_clock::now(); }))),
      m_states(new AsyncStateView(m_list, this)),
      m_fab(
          new FloatingButton(kAdd, u"Nouveau devis"_s, u"nouveauDevis"_s, this, FloatingButton::compact())) {
    connect(m_fab, &QPushButton::clicked, this, [this] { _openForm(); });
    setWindowTitle(u"Devis & contrats"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(u"Devis & contrats"_s, this));

    QList<std::pair<std::optional<DevisStatut>, QString>> filters{{std::nullopt, u"Tous"_s}};
    for (const auto& [statut, label] : devisStatutLabels())
        filters.append({statut, label});
    m_chips = ListScreenScaffold::filterChips(this, "statut", filters, &devis_statut::name,
                                              [this](std::optional<DevisStatut> statut) { _select(statut); });
    // The chips scroll sideways on narrow windows.
    layout->addWidget(sidewaysChipRow(m_chips, this, QMargins(16, 8, 16, 8)));

    // Reading the device's list again gives the same failure.
    ListScreenScaffold::setFailure(m_states, false, u"erreur"_s);
    QPushButton* create = nullptr;
    m_states->setEmptyWidget(emptyState(create));
    connect(create, &QPushButton::clicked, this, [this] { _openForm(); });

    m_list->setObjectName(u"devis"_s);
    m_list->setRowGap(12);
    // responsiveHPad: 20 at the sides, the column centred 600 wide beyond.
    m_list->setPadding(QMargins(20, 16, 20, 100));
    m_list->setMaxRowWidth(640);
    // The stated QString return type makes the lambda return an owned string even where Qt's
    // string builder turns + into a proxy referring to its operands.
    m_list->model().setText([](const Devis& d) -> QString { return d.nomEvenement + u' ' + d.clientNom; });
    connect(m_list, &ListView::rowActivated, this, [this](int row) {
        routes::open(route::devisDetail, {{u"id"_s, m_list->record(row).id}});
    });
    layout->addWidget(m_states, 1);

    m_devis.bind(this, devisProvider, [this](const AsyncValue<QList<Devis>>& value) { _show(value); });
    _select(std::nullopt);
}

// Rows count only in the content state: _show leaves the model's earlier records in place while a
// value is pending.
QList<Devis> DevisListScreen::shown() const {
    QList<Devis> rows;
    if (m_states->state() != AsyncStateView::State::Content)
        return rows;
    for (int row = 0; row < m_list->count(); ++row)
        rows << m_list->record(row);
    return rows;
}

void DevisListScreen::_select(std::optional<DevisStatut> statut) {
    m_filtre = statut;
    // No status gives an invalid QVariant, the value for "Tous". The chosen chip drops its variant
    // and the others are outlined.
    ListScreenScaffold::checkChip(
        m_chips, "statut", statut ? QVariant(devis_statut::name(*statut)) : QVariant(),
        [](QPushButton* chip, bool chosen) {
            setStyleProperty(chip, "variant", chosen ? QVariant() : QVariant(u"outlined"_s));
        });
    // The filter outlives this call, so it captures the status by value.
    if (statut)
        m_list->model().setFilter([s = *statut](const Devis& d) { return d.statut == s; });
    else
        m_list->model().setFilter({});
    // A filter can empty the list or fill it again, so the state is picked anew even though the
    // quotes are the same.
    _show(m_devis.value());
}

void DevisListScreen::_show(const AsyncValue<QList<Devis>>& value) {
    if (!ListScreenScaffold::showPending(m_states, value))
        return;
    // A chip change arrives here with unchanged quotes, and the comparison spares the model a
    // reload.
    if (m_list->model().records() != value.value())
        m_list->model().setRecords(value.value());
    // Counts the list's rows, not the quotes received: three quotes of which none has the chosen
    // status still show the empty state.
    if (m_list->count() == 0)
        m_states->showEmpty();
    else
        m_states->showContent();
}

// Does nothing without a Navigator. The form's result is dropped, as new quotes reach the list
// through the binding.
QCoro::Task<> DevisListScreen::_openForm() {
    if (Navigator* nav = Navigator::instance())
        co_await nav->pushForResult(new DevisFormScreen);
}
