/*
 * Shows one table's orders from the JSON answer kept in _data. The constructor builds the fixed
 * frame once, and rebuild() redraws from _data whatever depends on it. Card buttons and the
 * closing of the table send their writes through _run, which then calls _refresh to scan the token
 * again, replace _data and rebuild. m_busy lets one write through at a time. The screen can be
 * destroyed while a request is awaited, so the coroutines hold a QPointer to it and test that
 * before touching members.
 */
#include "features/commande_table/tables/table_commandes_screen.h"

#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/presentation/menu_commandes_screen.h"
#include "features/commande_table/presentation/tone_widgets.h"
#include "features/commande_table/tables/table_confirm_dialog.h"
#include "features/commande_table/tables/table_icons.h"
#include "features/commande_table/tables/table_record.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Entries that are not objects are skipped, and an answer without a "commandes" array gives an
// empty list.
QList<QJsonObject> tableOrders(const QJsonObject& answer) {
    QList<QJsonObject> orders;
    for (const QJsonValue& v : answer.value(u"commandes"_s).toArray())
        if (v.isObject())
            orders << v.toObject();
    return orders;
}

QString tableTitle(const QJsonObject& answer) {
    const QString numero = table_record::numero(answer.value(u"table"_s).toObject());
    return numero.isEmpty() ? u"Table —"_s : table_record::label(numero);
}

} // namespace

// Members are initialised in the order the class declares them, so m_bottom has to stay declared
// before m_due and m_closeAll, which take it as their parent.
TableCommandesScreen::TableCommandesScreen(QString token, QJsonObject answer, QWidget* parent)
    : QWidget(parent), m_token(std::move(token)), _data(std::move(answer)), m_cards(nullptr),
      m_bottom(new QFrame(this)), m_due(textLabel(QString(), TextStyle::HeadlineSmall, m_bottom)),
      m_closeAll(
          new ToneButton(u"Encaisser tout"_s, &AppColorsData::success, table_icons::doneAll, m_bottom)) {
    setObjectName(u"TableCommandesScreen"_s);
    // Reads _data because `answer` has already been moved from.
    auto* page = new PageScaffold(this, tableTitle(_data));
    QToolButton* refresh =
        iconToolButton(table_icons::refresh, u"Actualiser"_s, u"actualiser"_s, page->appBar());
    connect(refresh, &QToolButton::clicked, this, [this] { _refresh(); });
    page->appBar()->addAction(refresh);
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] { _refresh(); });

    auto* cards = new QWidget;
    cards->setObjectName(u"commandes"_s);
    m_cards = new QVBoxLayout(cards);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(12);
    page->column()->addWidget(cards);
    page->column()->addStretch(1);

    // The bottom bar sits under the scrolling column.
    m_bottom->setObjectName(u"basTable"_s);
    m_bottom->setProperty("infoCard", true);
    auto* bar = new QHBoxLayout(m_bottom);
    bar->setContentsMargins(20, 12, 20, 12);
    auto* due = new QVBoxLayout;
    due->setSpacing(2);
    due->addWidget(textLabel(u"Reste à régler"_s, TextStyle::BodyMuted, m_bottom));
    m_due->setObjectName(u"resteARegler"_s);
    due->addWidget(m_due);
    bar->addLayout(due, 1);
    m_closeAll->setObjectName(u"encaisserTout"_s);
    connect(m_closeAll, &QPushButton::clicked, this, [this] { _cloturer(); });
    bar->addWidget(m_closeAll);
    // The constructor sets no layout on the screen itself, so this relies on the PageScaffold
    // having been made first.
    layout()->addWidget(m_bottom);
    // Comes last because rebuild() uses m_cards and the widgets of the bottom bar.
    rebuild();
}

void TableCommandesScreen::rebuild() {
    setWindowTitle(tableTitle(_data));
    if (auto* bar = findChild<AppBar*>())
        bar->setTitle(tableTitle(_data));
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. For the spacing above the empty message widget() is null, and deleting null does
    // nothing.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<QJsonObject> orders = tableOrders(_data);
    if (orders.isEmpty()) {
        QLabel* none = textLabel(u"Aucune commande sur cette table."_s, TextStyle::BodyMuted);
        none->setObjectName(u"aucuneCommande"_s);
        none->setAlignment(Qt::AlignCenter);
        m_cards->addSpacing(80);
        m_cards->addWidget(none);
    }
    bool unpaid = false;
    QPointer<TableCommandesScreen> self(this);
    for (const QJsonObject& order : orders) {
        unpaid = unpaid || !commande::isPaid(order);
        const QString id = commande::id(order);
        // The callbacks hold the id by value and the screen by QPointer: they run long after the
        // loop's `order` is gone, and perhaps after the screen is too.
        auto* card = new CommandeCard(
            order,
            [self, id](const QString& statut) {
                if (self)
                    self->_run([id, statut]() -> QCoro::Task<> {
                        // The action captures only values and never the screen, so a write already
                        // sent can finish after the screen closes.
                        MenuApi api = providers().read(menuApiProvider);
                        co_await api.setCommandeStatut(id, statut);
                    });
            },
            [self, id] {
                if (self)
                    self->_run([id]() -> QCoro::Task<> {
                        MenuApi api = providers().read(menuApiProvider);
                        co_await api.payerCommande(id);
                    });
            },
            [self] {
                if (self)
                    self->_refresh();
            });
        m_cards->addWidget(card);
    }
    // One unpaid order is enough to show the bar. The amount is the answer's own "totalARegler",
    // not a sum over the cards.
    m_bottom->setVisible(unpaid);
    m_due->setText(fcfa(commande::number(_data, u"totalARegler"_s)));
    // During a write this runs from _refresh while m_busy is still true, so the button stays
    // disabled until _run ends.
    m_closeAll->setEnabled(!m_busy);
}

// Only the closing button is greyed out; taps on the cards are stopped by the m_busy test in _run.
void TableCommandesScreen::setBusy(bool busy) {
    m_busy = busy;
    m_closeAll->setEnabled(!busy);
}

QCoro::Task<> TableCommandesScreen::_refresh() {
    QPointer<TableCommandesScreen> self(this);
    MenuApi api = providers().read(menuApiProvider);
    try {
        const QJsonObject answer = co_await api.scan(m_token);
        // `this` may have been destroyed during the wait, so nothing of the screen is touched
        // before this test.
        if (!self)
            co_return;
        _data = answer;
        rebuild();
    } catch (...) {
        // The screen keeps what it shows.
    }
}

// `action` is taken by value so that it lives in this coroutine's frame: a lambda coroutine reads
// its captures from the lambda object, which must outlive the co_await below. _refresh handles its
// own failure, so a failed reload after a successful write shows no "Échec".
QCoro::Task<> TableCommandesScreen::_run(std::function<QCoro::Task<>()> action) {
    // A tap while a write waits would go out under a key of its own.
    if (m_busy)
        co_return;
    QPointer<TableCommandesScreen> self(this);
    setBusy(true);
    try {
        co_await action();
        if (self)
            co_await self->_refresh();
    } catch (...) {
        if (self)
            showSnackBar(commande::failureLine(u"Échec"_s, std::current_exception()), SnackKind::Error,
                         kSnackDuration, self);
    }
    // Reached after success and failure alike, so a failed write does not leave the screen locked.
    // The early return above skips it, since the flag then belongs to the other run.
    if (self)
        self->setBusy(false);
}

// Asks first, then closes the table through _run, so the busy test applies after the answer is
// given and not while the dialog is open.
QCoro::Task<> TableCommandesScreen::_cloturer() {
    QPointer<TableCommandesScreen> self(this);
    QCoro::Task<bool> asking = askTableConfirmation(
        u"clotureTable"_s, u"Clôturer la table ?"_s,
        u"Toutes les commandes en cours seront marquées payées et la table sera libérée."_s,
        new ToneButton(u"Encaisser tout"_s, &AppColorsData::success));
    const bool answer = co_await std::move(asking);
    if (!self || !answer)
        co_return;
    // Without a table in the answer there is nothing to close: the table is read again.
    const QString id = commande::id(_data.value(u"table"_s).toObject());
    if (id.isEmpty()) {
        co_await _refresh();
        co_return;
    }
    // Made outside the co_await: GCC 12 may destroy a temporary of an awaited call twice.
    QCoro::Task<> closing = _run([id]() -> QCoro::Task<> {
        MenuApi api = providers().read(menuApiProvider);
        co_await api.cloturerTable(id);
    });
    co_await std::move(closing);
}
