/*
 * Draws the profit tab of an event: net profit and margin, revenue, and the hand-entered expenses,
 * with a sheet for adding one. Two sources feed it separately: a one-time load of the linked till
 * sales and a followed list of expenses. Either one arriving, or a change of the record, leads to
 * a full redraw of the column, but nothing is drawn until the expenses have a value. Adding or
 * removing an expense does not edit the rows; it changes the stored list and invalidates
 * depensesProvider, and the binding brings the new list back.
 */
#include "features/evenement/screens/rentabilite_tab.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "features/evenement/event_icons.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace event_widgets;

namespace {

// The tint is called once here to give the icon a plain colour, then moved into the amount label,
// its last use; the move has to stay after the call. The text label takes the stretch, so amounts
// line up at the right edge.
QWidget* amountRow(const QString& name, char32_t icon, const QString& label, double amount, Tint tint) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(new IconLabel(icon, 18, tint(AppColors::of(row))));
    layout->addWidget(colourLabel(label, role(&AppColorsData::textPrimary), 14), 1);
    QLabel* value = colourLabel(fcfa(amount), std::move(tint), 14, true);
    value->setObjectName(u"montant"_s);
    layout->addWidget(value);
    return row;
}

QWidget* sectionHead(const QString& name, const QString& label, double total, Tint tint) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(colourLabel(label, tint, 16, true));
    layout->addStretch(1);
    QLabel* value = colourLabel(fcfa(total), std::move(tint), 16, true);
    value->setObjectName(u"total"_s);
    layout->addWidget(value);
    return row;
}

const QStringList kCategories{u"Sécurité"_s,    u"Nettoyage"_s, u"Décoration"_s, u"Personnel temporaire"_s,
                              u"Électricité"_s, u"Traiteur"_s,  u"Autre"_s};

} // namespace

RentabiliteTab::RentabiliteTab(const QString& reservationId, const QJsonObject& record, QWidget* parent)
    : EventTab(reservationId, record, parent) {}

void RentabiliteTab::follow() {
    _loadPOS();
    followList(m_binding, depensesProvider,
               [this](const AsyncValue<QList<DepenseEvent>>& value) { _show(value); });
}

void RentabiliteTab::_loadPOS() {
    // Set before the load begins and not reset, so one tab loads the till sales at most once
    // however often this is called; a failed load is not tried again either.
    if (m_posStarted)
        return;
    m_posStarted = true;
    // The lambda must capture nothing: it is a temporary, gone while the coroutine may still be
    // suspended, whereas parameters are copied into the coroutine frame. The id travels by value
    // for the same reason, and the QPointer turns null if the tab is deleted during the wait.
    [](QPointer<RentabiliteTab> self, QString id) -> QCoro::Task<> {
        double total = 0;
        try {
            total = co_await rentabilite_tab::loadVentesPosForReservation(id);
        } catch (...) {
            // Unreadable till lists: the figures go without them.
        }
        if (!self)
            co_return;
        // After a failed load total is still 0, so the optional is set to 0 rather than left
        // empty: redraw then drops the progress bar and shows no till row.
        self->m_ventesPos = total;
        self->redraw();
    }(this, reservationId());
}

void RentabiliteTab::_show(const AsyncValue<QList<DepenseEvent>>& value) {
    if (!showState(value))
        return;
    redraw();
    states()->showContent();
}

// Can be called before anything has loaded: missing till sales count as 0 and missing expenses as
// an empty list, so the result is provisional until both are in.
rentabilite_tab::Figures RentabiliteTab::figures() const {
    const AsyncValue<QList<DepenseEvent>>& v = m_binding.value();
    return rentabilite_tab::figures(record(), m_ventesPos.value_or(0),
                                    v.hasValue() ? v.value() : QList<DepenseEvent>());
}

void RentabiliteTab::redraw() {
    const AsyncValue<QList<DepenseEvent>>& v = m_binding.value();
    // recordChanged and the till load can both land here before the expenses have arrived. Nothing
    // is lost by returning: m_ventesPos is already stored, and _show redraws once the list is
    // there.
    if (!v.hasValue())
        return;
    const QList<DepenseEvent>& depenses = v.value();
    const rentabilite_tab::Figures f = figures();
    states()->clearColumn();
    QVBoxLayout* column = states()->column();

    // Break-even counts as a success: a profit of 0 is drawn in the success colour, -1 in the
    // error colour. The margin further down makes the same choice from its own sign.
    const Tint profit = role(f.benefice() >= 0 ? &AppColorsData::success : &AppColorsData::error);
    auto* summary = new TintedBox(profit, 0.10, 0.35);
    summary->setObjectName(u"resume"_s);
    auto* sum = new QVBoxLayout(summary);
    sum->setContentsMargins(16, 14, 16, 14);
    auto* net = new QHBoxLayout;
    net->addWidget(colourLabel(u"Bénéfice net"_s, role(&AppColorsData::textMuted), 14), 1);
    QLabel* benefice = colourLabel(fcfa(f.benefice()), profit, 24, true);
    benefice->setObjectName(u"benefice"_s);
    net->addWidget(benefice);
    sum->addLayout(net);
    auto* margin = new QHBoxLayout;
    margin->addWidget(colourLabel(u"Marge"_s, role(&AppColorsData::textMuted), 14), 1);
    QLabel* marge =
        colourLabel(rentabilite_tab::formatMarge(f.marge()),
                    role(f.marge() >= 0 ? &AppColorsData::success : &AppColorsData::error), 16, true);
    marge->setObjectName(u"marge"_s);
    margin->addWidget(marge);
    sum->addLayout(margin);
    column->addWidget(summary);

    column->addWidget(sectionHead(u"revenus"_s, u"Revenus"_s, f.revenus(), role(&AppColorsData::success)));
    column->addWidget(amountRow(u"reservationSalle"_s, event_icons::domain, u"Réservation salle"_s,
                                f.reservation, role(&AppColorsData::gold)));
    // Three states: an empty optional means the load is still running and shows the bar, 0 means
    // there is nothing to list and draws no row, and a positive total draws one.
    if (!m_ventesPos) {
        auto* bar = new QProgressBar;
        bar->setObjectName(u"chargementPos"_s);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        column->addWidget(bar);
    } else if (*m_ventesPos > 0) {
        column->addWidget(amountRow(u"ventesPos"_s, event_icons::pointOfSale, u"Ventes POS liées"_s,
                                    *m_ventesPos, role(&AppColorsData::info)));
    }

    auto* head = new QHBoxLayout;
    head->addWidget(sectionHead(u"depenses"_s, u"Dépenses"_s, f.depenses, role(&AppColorsData::error)), 1);
    auto* add = new QPushButton(materialQIcon(event_icons::add, AppColors::of(this).gold, 18), u"Ajouter"_s);
    add->setObjectName(u"ajouterDepense"_s);
    add->setProperty("variant", u"text"_s);
    connect(add, &QPushButton::clicked, this, &RentabiliteTab::_showAddDepense);
    head->addWidget(add, 0, Qt::AlignBottom);
    column->addLayout(head);

    if (depenses.isEmpty()) {
        QLabel* none = colourLabel(u"Aucune dépense saisie"_s, role(&AppColorsData::textMuted), 14);
        none->setObjectName(u"aucuneDepense"_s);
        column->addWidget(none);
    }
    for (const DepenseEvent& d : depenses) {
        auto* row = new QWidget;
        row->setObjectName(u"depense_"_s + d.id);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->addWidget(new IconLabel(event_icons::minus, 16, &AppColorsData::error));
        QLabel* label = colourLabel(d.label, role(&AppColorsData::textPrimary), 14);
        label->setObjectName(u"libelle"_s);
        layout->addWidget(label, 1);
        layout->addWidget(colourLabel(fcfa(d.montant), role(&AppColorsData::error), 14, true));
        auto* remove = new QToolButton;
        remove->setObjectName(u"retirer"_s);
        remove->setAutoRaise(true);
        remove->setToolTip(u"Retirer"_s);
        remove->setIcon(materialQIcon(event_icons::close, AppColors::of(this).textMuted, 16));
        // The id is copied into the handler because d refers to an element of the list held by the
        // binding, which may be replaced when the expenses reload.
        connect(remove, &QToolButton::clicked, this, [this, id = d.id] { _retirer(id); });
        layout->addWidget(remove);
        column->addWidget(row);
    }
    column->addStretch(1);
}

void RentabiliteTab::_retirer(const QString& id) {
    try {
        rentabilite_tab::retirerDepense(reservationId(), id);
    } catch (...) {
        showSnackBar(erreurMessage(std::current_exception()), SnackKind::Error);
    }
    providers().invalidate(depensesProvider(reservationId()));
}

void RentabiliteTab::_showAddDepense() {
    auto* sheet = new _AddDepenseSheet(reservationId());
    [](SheetScaffold* s) -> QCoro::Task<> { co_await s->openAsSheet(); }(sheet);
}

// Chips and text field are tied through the field alone: a chip click only writes its text there,
// and textChanged then marks the matching chip. Typing a category's exact text therefore marks its
// chip too, and editing it away clears the mark.
_AddDepenseSheet::_AddDepenseSheet(QString reservationId, QWidget* parent)
    : SheetScaffold(u"Ajouter une dépense"_s, parent), m_reservationId(std::move(reservationId)),
      m_label(new QLineEdit), m_montant(new QLineEdit), m_form(new Form(this)) {
    setObjectName(u"ajoutDepense"_s);
    auto* chipsHost = new QWidget;
    auto* chips = new FlowLayout(chipsHost, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const QString& category : kCategories) {
        auto* chip = new Chip(category, role(&AppColorsData::gold));
        chip->setObjectName(u"categorie_"_s + category);
        chips->addWidget(chip);
        m_chips << chip;
        // The chip's text is a label ready to be typed over, not the start of one:
        // a label typed next replaces it rather than running on from it.
        connect(chip, &QAbstractButton::clicked, this, [this, category] {
            m_label->setText(category);
            m_label->setFocus(Qt::OtherFocusReason);
            m_label->selectAll();
            // setText emits textChanged but not textEdited, so the handler that clears this flag
            // stays quiet here; typing, or the first click in the field, clears it later.
            m_labelFromChip = true;
        });
    }
    column()->addWidget(chipsHost);
    m_label->setObjectName(u"libelle"_s);
    m_label->setPlaceholderText(u"Libellé"_s);
    column()->addWidget(m_form->field({}, m_label, checks::required(m_label, u"Libellé requis"_s)));
    m_montant->setObjectName(u"montant"_s);
    m_montant->setPlaceholderText(u"Montant (FCFA)"_s);
    acceptAmount(m_montant);
    column()->addWidget(m_form->field({}, m_montant, [this, aboveZero = checks::amountAboveZero(m_montant)] {
        // An expense of nothing is refused, as the ledger's is.
        return m_montant->text().trimmed().isEmpty() ? u"Montant requis"_s : aboveZero();
    }));
    auto* save = new QPushButton(materialQIcon(event_icons::save, Qt::white, 20), u"Enregistrer"_s);
    save->setObjectName(u"enregistrer"_s);
    save->setMinimumHeight(48);
    column()->addWidget(save);
    // The sheet is taller than its form: the room left stays below the button
    // rather than opening gaps between a field and its message.
    column()->addStretch(1);
    // The chip whose text the label holds; none while the label is empty, as
    // nothing is chosen yet.
    const auto markChosen = [this] {
        const QString text = m_label->text();
        for (QAbstractButton* chip : std::as_const(m_chips))
            chip->setChecked(!text.isEmpty() && chip->text() == text);
    };
    connect(m_label, &QLineEdit::textChanged, this, markChosen);
    connect(m_label, &QLineEdit::textEdited, this, [this] { m_labelFromChip = false; });
    m_label->installEventFilter(this);
    markChosen();
    connect(save, &QPushButton::clicked, this, [this] { _enregistrer(); });
}

// Installed on the label field by the constructor. The press has already moved the cursor and
// dropped the selection by the time the release arrives, so the release is where the whole text
// can be selected again. The event is still passed on, and the flag is cleared so that this
// happens once per chip click.
bool _AddDepenseSheet::eventFilter(QObject* watched, QEvent* event) {
    // The click that puts the cursor in the chip's text selects it all instead,
    // as the chip left it; the next click places the cursor.
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease && m_labelFromChip) {
        m_labelFromChip = false;
        m_label->selectAll();
    }
    return SheetScaffold::eventFilter(watched, event);
}

QCoro::Task<> _AddDepenseSheet::_enregistrer() {
    // What is missing or refused is said under its field.
    if (!m_form->validate())
        co_return;
    const QString label = m_label->text().trimmed();
    const std::optional<qint64> montant = amountIn(m_montant).value;
    if (label.isEmpty() || !montant)
        co_return;
    const DepenseEvent depense{QString::number(app_clock::now().toMSecsSinceEpoch()), label,
                               double(*montant)};
    // The reservation id is copied and the sheet held by a QPointer because invalidating can run
    // other code; after it, the sheet is touched only if it still exists.
    const QString id = m_reservationId;
    QPointer<_AddDepenseSheet> self(this);
    try {
        rentabilite_tab::ajouterDepense(id, depense);
    } catch (...) {
        showSnackBar(erreurMessage(std::current_exception()), SnackKind::Error);
    }
    providers().invalidate(depensesProvider(id));
    if (self)
        self->close();
}
