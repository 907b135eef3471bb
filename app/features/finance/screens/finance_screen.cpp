/*
 * Builds the finance page and keeps its three data parts (month summary, year chart, transaction
 * list) in step with one shared period, m_periode. User actions that change the month go through
 * moveTo, which stores the period, rewrites the labels and then updates the three bindings; their
 * callbacks arrive in showSummary, showYear and showTransactions, which pick the widget to show.
 * The type filter lives in m_filtre and is applied while showing the list, so changing it starts
 * from the value already held. The bindings are set up last in the constructor because their
 * callbacks touch widgets that must exist by then.
 */
#include "features/finance/screens/finance_screen.h"

#include "core/clock.h"
#include "core/errors.h"
#include "features/finance/finance_providers.h"
#include "features/finance/screens/add_transaction_sheet.h"
#include "features/finance/screens/annual_bar_chart.h"
#include "features/finance/screens/finance_icons.h"
#include "features/finance/screens/finance_widgets.h"
#include "features/finance/screens/transaction_detail_sheet.h"
#include "features/finance/screens/transaction_tile.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/styled_frame.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The box has a fixed height so that the layout around it does not collapse to the size of the
// ring. With a null parent the caller must hand the box to a container that takes ownership, as
// the year stack does through addWidget.
QWidget* spinnerBox(int height, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setFixedHeight(height);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new ProgressRing(24, 2.5, QColor(), box), 0, Qt::AlignCenter);
    return box;
}

// A month arrow: the primary text colour, the border colour while disabled,
// read from the palette when painted.
class MonthChevron : public QToolButton {
public:
    MonthChevron(char32_t icon, const QString& name, const QString& tip, QWidget* parent)
        : QToolButton(parent), m_icon(icon) {
        setObjectName(name);
        setToolTip(tip);
        setAccessibleName(tip);
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The button is given neither text nor icon, so the base class paints just the background. The
    // glyph has to come second or that background would cover it.
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event); // the hover background of the style sheet
        const AppColorsData c = AppColors::of(this);
        QPainter p(this);
        p.setPen(isEnabled() ? c.textPrimary : c.border);
        p.setFont(materialIconFont(24));
        p.drawText(rect(), Qt::AlignCenter, materialIcon(m_icon));
    }

private:
    char32_t m_icon;
};

} // namespace

// The period starts at the current month and the filter at kToutes. Both are set before the body
// runs, because the chips, the binding keys and the closing moveTo call read them.
FinanceScreen::FinanceScreen(QWidget* parent)
    : QWidget(parent), m_periode(FinancePeriod::of(app_clock::now().date())),
      m_filtre(finance_list::kToutes) {
    setObjectName(u"FinanceScreen"_s);
    m_page = new PageScaffold(this, u"Finance"_s, {.spacing = 14});
    QVBoxLayout* column = m_page->column();

    // The bar's title: the month between its two chevrons.
    AppBar* bar = m_page->appBar();
    auto* title = new QWidget(bar);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(4);
    m_prev = new MonthChevron(finance_icons::chevronLeft, u"moisPrecedent"_s, u"Mois précédent"_s, title);
    m_next = new MonthChevron(finance_icons::chevronRight, u"moisSuivant"_s, u"Mois suivant"_s, title);
    m_monthLabel = plainLabel(QString(), title);
    m_monthLabel->setObjectName(u"moisLabel"_s);
    m_monthLabel->setProperty("sheetHeading", true);
    m_monthLabel->setMinimumWidth(130);
    m_monthLabel->setAlignment(Qt::AlignCenter);
    titleRow->addStretch();
    titleRow->addWidget(m_prev);
    titleRow->addWidget(m_monthLabel);
    titleRow->addWidget(m_next);
    titleRow->addStretch();
    // The month selector takes the place of the bar's own title in its layout. replaceWidget hands
    // back the old layout item, which the caller owns, hence the delete; the old label itself
    // stays a child of the bar and is hidden so that it does not paint over the selector.
    if (auto* barTitle = bar->findChild<QLabel*>(u"appBarTitle"_s)) {
        barTitle->hide();
        delete bar->layout()->replaceWidget(barTitle, title);
    }
    connect(m_prev, &QToolButton::clicked, this, &FinanceScreen::_prevMonth);
    connect(m_next, &QToolButton::clicked, this, &FinanceScreen::_nextMonth);

    // The month's figures.
    m_summaryStack = new QStackedWidget(this);
    // Both pages are made without a parent, and the stack becomes their owner in addWidget.
    m_skeleton = new _SummaryCardsSkeleton;
    m_cards = new _SummaryCards;
    m_summaryStack->addWidget(m_skeleton);
    m_summaryStack->addWidget(m_cards);
    // The same height as the cards and their placeholders, so switching between them does not
    // shift the year card below.
    m_summaryStack->setFixedHeight(86);
    column->addWidget(m_summaryStack);

    // The year card.
    auto [yearCard, yearColumn] =
        styledFrame<QVBoxLayout>(u"anneeCarte"_s, "card", {14, 12, 14, 10}, 8, this);
    auto* yearHeader = new QHBoxLayout;
    m_yearTitle = textLabel(QString(), TextStyle::TitleMedium, yearCard);
    m_yearTitle->setObjectName(u"anneeTitre"_s);
    m_yearTitle->setWordWrap(false);
    yearHeader->addWidget(m_yearTitle, 1);
    yearHeader->addWidget(new _LegendDot(&AppColorsData::success, u"Entrées"_s, yearCard));
    yearHeader->addSpacing(8);
    yearHeader->addWidget(new _LegendDot(&AppColorsData::error, u"Sorties"_s, yearCard));
    yearColumn->addLayout(yearHeader);
    m_yearStack = new QStackedWidget(yearCard);
    m_yearStack->setFixedHeight(160);
    m_chart = new _AnnualBarChart;
    m_yearLoading = spinnerBox(160, nullptr);
    m_yearUnavailable = textLabel(u"Données indisponibles"_s, TextStyle::BodyMuted);
    m_yearUnavailable->setObjectName(u"anneeIndisponible"_s);
    m_yearUnavailable->setAlignment(Qt::AlignCenter);
    m_yearStack->addWidget(m_yearLoading);
    m_yearStack->addWidget(m_chart);
    m_yearStack->addWidget(m_yearUnavailable);
    yearColumn->addWidget(m_yearStack);
    column->addWidget(yearCard);

    // The filter row.
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const auto& [label, value] :
         {std::pair{u"Toutes"_s, finance_list::kToutes}, std::pair{u"Entrées"_s, finance::kEntree},
          std::pair{u"Sorties"_s, finance::kSortie}}) {
        auto* chip = new _FilterChip(label, value, this);
        // The init capture copies the value into the handler, because the pair it comes from is
        // gone once the loop ends and the click comes much later.
        connect(chip, &QPushButton::clicked, this, [this, value = value] { _setFilter(value); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch();
    column->addLayout(chips);

    // The month's transactions: one of these four shows.
    m_listLoading = spinnerBox(120, this);
    m_listLoading->setObjectName(u"chargementTransactions"_s);
    m_error = new ErrorView(QString(), this);
    m_error->setObjectName(u"erreurTransactions"_s);
    setStyleProperty(m_error->retryButton(), "variant", u"outlined"_s);
    connect(m_error, &ErrorView::retry, this, &FinanceScreen::_refresh);
    m_empty = new _EmptyTransactions(this);
    m_list = new RecordList<FinanceTransaction>(std::make_unique<_TransactionTile>(), this);
    m_list->setObjectName(u"transactions"_s);
    m_list->setRowGap(8);
    m_list->setFitsRows(true);
    // The text the model gives for a row: the transaction's libelle, or kNone when it has none.
    m_list->model().setText([](const FinanceTransaction& t) { return t.libelle.value_or(finance::kNone); });
    m_list->model().setSections(&finance_list::dayOf);
    connect(m_list, &ListView::rowActivated, this,
            [this](int row) { _showTransactionDetail(m_list->record(row)); });
    // The four parts sit one under the other in the column rather than in a stack, so hidden ones
    // take no room and the page is as tall as the part shown.
    for (QWidget* part : {m_listLoading, static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_empty),
                          static_cast<QWidget*>(m_list)})
        column->addWidget(part);
    // Room at the end, so that the add button never hides the last row.
    column->addSpacing(100);
    // Takes up the spare height on a tall window, which keeps the parts at the top instead of
    // spreading them out.
    column->addStretch();

    // A child of the screen that is in no layout, so it floats over the page; resizeEvent gives it
    // its position.
    m_fab = new QPushButton(this);
    m_fab->setObjectName(u"fab"_s);
    m_fab->setProperty("fab", true);
    m_fab->setAccessibleName(u"Nouvelle transaction"_s);
    m_fab->setToolTip(u"Nouvelle transaction"_s);
    m_fab->setIcon(materialQIcon(finance_icons::add, Qt::white, 26));
    m_fab->setIconSize(QSize(26, 26));
    m_fab->setFixedSize(56, 56);
    connect(m_fab, &QPushButton::clicked, this, [this] { _showAddTransaction(); });

    // The desktop's pull-to-refresh.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &FinanceScreen::_refresh);

    // Each binding gets a function that returns its key, not a fixed key, so the same binding
    // follows the period as it changes. Summary and transactions depend on the whole period, the
    // year's figures on annee alone: going from March to April 2025 changes the first two keys and
    // leaves the year's key at 2025.
    m_summary.bind(
        this, financeSummaryProvider, [this] { return m_periode; },
        [this](const AsyncValue<FinanceSummary>& value) { showSummary(value); });
    m_year.bind(
        this, annualSummaryProvider, [this] { return m_periode.annee; },
        [this](const AsyncValue<QList<FinanceSummary>>& value) { showYear(value); });
    m_transactions.bind(
        this, financeTransactionsProvider, [this] { return m_periode; },
        [this](const AsyncValue<QList<FinanceTransaction>>& value) { showTransactions(value); });
    // Moving to the period already held fills the month label, the year title, the chips and the
    // state of the next arrow, none of which the code above has set.
    moveTo(m_periode);
}

// Reads the clock at each call, so the answer follows the date if the page stays open past the end
// of a month.
bool FinanceScreen::_isCurrentMonth() const {
    return m_periode == FinancePeriod::of(app_clock::now().date());
}

// The locale is fixed to French, so the month's name does not depend on the system's language.
// French writes month names in lower case, so the first letter is raised: "mars 2025" becomes "M"
// + "ars 2025".
QString FinanceScreen::monthLabel() const {
    const QString text = QLocale(QLocale::French, QLocale::France)
                             .toString(QDate(m_periode.annee, m_periode.mois, 1), u"MMMM yyyy"_s);
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

void FinanceScreen::_prevMonth() {
    moveTo(m_periode.previous());
}

// The current month is the last one that can be reached. The arrow is disabled there too, but this
// method is public and can be called without it, so it checks for itself.
void FinanceScreen::_nextMonth() {
    if (_isCurrentMonth())
        return;
    moveTo(m_periode.next());
}

// The one place that changes the period after construction. The assignment must come first: the
// labels, _isCurrentMonth, the binding keys and showYear all read m_periode, and would otherwise
// work with the month being left.
void FinanceScreen::moveTo(FinancePeriod period) {
    m_periode = period;
    m_monthLabel->setText(monthLabel());
    m_yearTitle->setText(u"Évolution "_s + QString::number(period.annee));
    const bool current = _isCurrentMonth();
    m_next->setEnabled(!current);
    for (_FilterChip* chip : std::as_const(m_chips))
        chip->follow(m_filtre);
    m_summary.update();
    m_year.update();
    // Another month of the same year keeps the year's figures: only its highlight moves.
    showYear(m_year.value());
    m_transactions.update();
}

// Nothing is requested here: the transactions already held are grouped again with the new filter.
// While they are loading or have failed, showTransactions shows that state again, and the filter
// takes effect once data arrives.
void FinanceScreen::_setFilter(const QString& filter) {
    m_filtre = filter;
    for (_FilterChip* chip : std::as_const(m_chips))
        chip->follow(m_filtre);
    showTransactions(m_transactions.value());
}

// Touches no widget itself. It also serves as the callback of both sheets, so a change made in
// either one leads to the same refresh as the keyboard shortcut or the retry button.
void FinanceScreen::_refresh() {
    finance_data::refresh(m_periode);
}

// An error is treated like loading: the placeholders stay, because this part has no error view of
// its own.
void FinanceScreen::showSummary(const AsyncValue<FinanceSummary>& value) {
    if (value.display() == AsyncDisplay::Data) {
        m_cards->setSummary(value.value());
        m_summaryStack->setCurrentWidget(m_cards);
    } else {
        m_summaryStack->setCurrentWidget(m_skeleton);
    }
}

// Called by the binding and also by moveTo with the value already held, since the highlighted
// month comes from m_periode and not from the data. The chart is filled before it is brought to
// the front, so it does not appear with the previous month's highlight.
void FinanceScreen::showYear(const AsyncValue<QList<FinanceSummary>>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_yearStack->setCurrentWidget(m_yearLoading);
        return;
    case AsyncDisplay::Error:
        m_yearStack->setCurrentWidget(m_yearUnavailable);
        return;
    case AsyncDisplay::Data:
        m_chart->setYear(value.value(), m_periode.mois);
        m_yearStack->setCurrentWidget(m_chart);
    }
}

// Loading and error return early with their own part; data goes on to the grouping below. The
// error text is set before its view is shown.
void FinanceScreen::showTransactions(const AsyncValue<QList<FinanceTransaction>>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        showListPart(m_listLoading);
        return;
    case AsyncDisplay::Error:
        m_error->setMessage(userMessage(value.error(), {.refusal = FailureTexts::Refusal::TextForm}));
        showListPart(m_error);
        return;
    case AsyncDisplay::Data:
        break;
    }
    // The filter works on the whole month's value, so rows can be empty either because the month
    // has no transactions or because none has the chosen type. The empty view is given the filter
    // to word the two cases differently.
    QList<FinanceTransaction> rows = finance_list::grouped(value.value(), m_filtre);
    if (rows.isEmpty()) {
        // Empties the hidden list as well, so that it does not keep the rows of the month or
        // filter shown before.
        m_list->model().setRecords({});
        m_empty->setFilter(m_filtre);
        showListPart(m_empty);
        return;
    }
    m_list->model().setRecords(std::move(rows));
    showListPart(m_list);
}

// Sets the visibility of all four parts on each call, so exactly the given one remains. listState
// relies on this when it works out the state from what is hidden.
void FinanceScreen::showListPart(QWidget* part) {
    for (QWidget* w : {m_listLoading, static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_empty),
                       static_cast<QWidget*>(m_list)})
        w->setVisible(w == part);
}

QStringList FinanceScreen::dayHeaders() const {
    QStringList headers;
    // isHidden tells whether the list itself was hidden, whereas isVisible would also be false
    // while the whole page is off screen.
    if (m_list->isHidden())
        return headers;
    // A row with a null section title adds no header: titles "A", null, "B" on three rows give the
    // two headers "A" and "B".
    for (int row = 0; row < m_list->count(); ++row)
        if (const QString title = m_list->listModel()->sectionAt(row); !title.isNull())
            headers << title;
    return headers;
}

QString FinanceScreen::summaryState() const {
    return m_summaryStack->currentWidget() == m_cards ? u"cards"_s : u"skeleton"_s;
}

QString FinanceScreen::yearState() const {
    if (m_yearStack->currentWidget() == m_chart)
        return u"chart"_s;
    return m_yearStack->currentWidget() == m_yearLoading ? u"loading"_s : u"unavailable"_s;
}

// Tests the parts one after another; with the list and the empty view both hidden, only the error
// view and the spinner are left, so one more test decides between them.
QString FinanceScreen::listState() const {
    if (!m_list->isHidden())
        return u"list"_s;
    if (!m_empty->isHidden())
        return u"empty"_s;
    return m_error->isHidden() ? u"loading"_s : u"error"_s;
}

// Keeps the button 20 pixels from the right and bottom edges: in a page of 400 by 700 the 56 pixel
// button goes to x = 400 - 56 - 20 = 324 and y = 624. Raising it keeps it above its sibling
// widgets, which would otherwise cover it and take its clicks.
void FinanceScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
}

// The sheet's callback may run after the screen has been destroyed, so it holds a QPointer, which
// becomes null at that moment, and not a bare this. Nothing after the co_await reads the screen,
// for the same reason.
QCoro::Task<> FinanceScreen::_showAddTransaction() {
    QPointer<FinanceScreen> self(this);
    auto* sheet = new _AddTransactionSheet([self] {
        if (self)
            self->_refresh();
    });
    co_await sheet->openAsSheet();
}

// The transaction is taken by value: the coroutine then owns its copy, while a refresh may replace
// the list's records as the sheet stands open. That copy is moved on into the sheet, so it must
// not be read here afterwards.
QCoro::Task<> FinanceScreen::_showTransactionDetail(FinanceTransaction transaction) {
    QPointer<FinanceScreen> self(this);
    // After a deletion the list is read again, also when the sheet was closed
    // before the deletion finished.
    auto* sheet = new _TransactionDetailSheet(std::move(transaction), [self] {
        if (self)
            self->_refresh();
    });
    co_await sheet->openAsSheet();
}
