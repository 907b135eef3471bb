/*
 * Lists the customer disputes under one of two filters, in progress or closed, as painted cards,
 * and opens the one activated. Choosing a filter stores it and starts a load, which fetches the
 * matching disputes, turns them into list records and moves the state view from loading to
 * content, empty text or failure. Loads may overlap, so a shared generation counter lets only the
 * latest one fill the page. Coming back from a dispute refreshes both the host's dispute count and
 * the list.
 */
#include "features/evenement/disputes/disputes_screen.h"

#include "core/models/host_summaries.h"
#include "core/providers/provider_container.h"
#include "features/evenement/disputes/dispute_api.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/screens/event_widgets.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/icon_label.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Fonts and heights that size() and paint() both derive from the view's font, so the height
// reserved for a row is the height drawn. The order of the fields matters: line and pillHeight are
// measured from bold and pill, which must be built first.
struct DisputeMetrics {
    QFont mono, pill, bold, body;
    int line, pillHeight;
    static constexpr int kPad = 14, kGap = 4;

    explicit DisputeMetrics(const QFont& base)
        : mono(RowCanvas::font(base, TextStyle::BodySmall)), pill(RowCanvas::font(base, 11, QFont::Bold)),
          bold(RowCanvas::font(base, 15, QFont::Bold)), body(RowCanvas::font(base, TextStyle::BodySmall)),
          line(QFontMetrics(bold).height()), pillHeight(QFontMetrics(pill).height() + 6) {
        mono.setFamilies({u"Noto Sans Mono"_s, u"DejaVu Sans Mono"_s, u"monospace"_s});
        mono.setStyleHint(QFont::Monospace);
    }
    // The pill and five text rows with their gaps. With a 20 px line and a 20 px pill this is 28 +
    // 20 + 5 * 24 = 168. The deadline row is counted even when no answer is expected, so the cards
    // keep one height.
    int height() const { return 2 * kPad + pillHeight + 5 * (line + kGap); }
};

// One dispute of the list, painted: its number and status pill, the category,
// the title, two lines of description and, when an answer is expected, the
// deadline line; a warning border then. Names drawn: "number", "status",
// "category", "title", "description", "description2", "deadline".
class DisputeCard : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override { return {300, DisputeMetrics(font).height()}; }

    void paint(RowCanvas& canvas, const QJsonObject& d) const override {
        const DisputeMetrics m(canvas.view().font());
        const AppColorsData& c = canvas.colors();
        const bool expected = d.value(u"replyExpected"_s).toBool();
        const QRect card = canvas.rect();
        const QColor fill = canvas.state().pressed ? lerpColor(c.card, c.textPrimary, 0.06) : c.card;
        // An expected answer outranks hover and focus, so the warning border stays visible under
        // the pointer.
        QColor border = expected                                           ? c.warning
                        : canvas.state().hovered || canvas.state().focused ? c.gold
                                                                           : c.border;
        canvas.panel(QRectF(card).adjusted(0.75, 0.75, -0.75, -0.75), 12, fill, QColor());
        {
            QPainter& p = canvas.painter();
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(border, expected ? 1.5 : 1.0));
            p.setBrush(Qt::NoBrush);
            // The inset is half of the widest pen, 1.5, which keeps the whole stroke inside the
            // card.
            p.drawRoundedRect(QRectF(card).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
            p.restore();
        }
        const QRect inner = card.adjusted(DisputeMetrics::kPad, DisputeMetrics::kPad, -DisputeMetrics::kPad,
                                          -DisputeMetrics::kPad);

        const QColor status = c.*dispute_api::statusColour(d.value(u"status"_s).toString());
        const QString label = d.value(u"statusLabel"_s).toString();
        // The 20 px are the 10 px margins on both sides of the label. A long label stops at half
        // the inner width, 136 px on a 300 px card, so the number keeps some room.
        const int pillWidth = std::min(RowCanvas::textWidth(m.pill, label) + 20, inner.width() / 2);
        // QRect::right() is the last pixel inside, hence the + 1 that makes the pill end flush
        // with the inner edge.
        const QRect pill(inner.right() + 1 - pillWidth, inner.top(), pillWidth, m.pillHeight);
        canvas.panel(pill, 10, withAlpha(status, 0.15));
        canvas.text("status", pill.adjusted(10, 0, -10, 0), label, m.pill, status, Qt::AlignCenter);
        canvas.text("number", QRect(inner.left(), inner.top(), pill.left() - 8 - inner.left(), m.pillHeight),
                    d.value(u"number"_s).toVariant().toString(), m.mono, c.textMuted);

        int y = inner.top() + m.pillHeight + DisputeMetrics::kGap;
        // Moves y on even for an empty text, so a missing field leaves a blank row and the later
        // rows keep their place.
        const auto row = [&](const char* name, const QString& text, const QFont& font, const QColor& colour) {
            canvas.text(name, QRect(inner.left(), y, inner.width(), m.line), text, font, colour);
            y += m.line + DisputeMetrics::kGap;
        };
        row("category", d.value(u"categoryLabel"_s).toString(), m.bold, c.textPrimary);
        row("title", d.value(u"title"_s).toString(), m.body, c.textMuted);
        const auto [first, second] =
            RowCanvas::firstLine(d.value(u"description"_s).toString(), m.body, inner.width());
        row("description", first, m.body, c.textPrimary);
        row("description2", second, m.body, c.textPrimary);
        if (expected)
            row("deadline",
                d.value(u"overdue"_s).toBool()
                    ? u"⏰ Délai de réponse dépassé : répondez au plus vite"_s
                    : u"Répondez avant le "_s + disputes_screen::_fmt(d.value(u"respondBy"_s)),
                m.body, c.warning);
    }
};

} // namespace

DisputesScreen::DisputesScreen(QWidget* parent)
    : QWidget(parent), m_list(new RecordList<QJsonObject>(std::make_unique<DisputeCard>())),
      m_states(new AsyncStateView(m_list, this)) {
    setWindowTitle(u"Litiges clients Tavikplace"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(u"Litiges clients Tavikplace"_s, this);
    bar->addAction(refreshButton(this, [this] { _load(); }));
    layout->addWidget(bar);

    auto* chips = new QWidget(this);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(16, 8, 16, 8);
    chipRow->setSpacing(8);
    for (const auto& [filter, label] : {std::pair{u"open"_s, u"En cours"_s}, {u"closed"_s, u"Clôturés"_s}}) {
        auto* chip = new event_widgets::Chip(label, event_widgets::role(&AppColorsData::gold));
        chip->setObjectName(u"filtre_"_s + filter);
        chip->setProperty("filter", filter);
        connect(chip, &QAbstractButton::clicked, this, [this, filter = filter] { _select(filter); });
        chipRow->addWidget(chip);
        m_chips << chip;
    }
    chipRow->addStretch();
    layout->addWidget(chips);

    m_states->setObjectName(u"etats"_s);
    // Choosing the other filter or refreshing tries again; offline, "Réessayer" too.
    m_states->setRetry(AsyncStateView::Retry::WhenUnanswered);
    connect(m_states, &AsyncStateView::retry, this, [this] { _load(); });
    m_list->setObjectName(u"litiges"_s);
    m_list->setRowGap(8);
    m_list->setPadding(QMargins(16, 8, 16, 24));
    m_list->setMaxRowWidth(760);
    connect(m_list, &ListView::rowActivated, this,
            [this](int row) { _open(m_list->record(row).value(u"id"_s).toVariant().toString()); });
    layout->addWidget(m_states, 1);

    // The member starts as "open", which _select would take for no change and return before
    // loading; clearing it lets the first load run.
    m_filter.clear();
    _select(u"open"_s);
}

void DisputesScreen::_select(const QString& filter) {
    // Done before the early return, so a click on the current filter leaves its chip checked
    // without loading again.
    for (QAbstractButton* chip : std::as_const(m_chips))
        chip->setChecked(chip->property("filter").toString() == filter);
    if (filter == m_filter)
        return;
    m_filter = filter;
    m_states->setEmpty(event_icons::gavel,
                       filter == u"open"
                           ? u"Aucun litige en cours.\nSi un client Tavikplace signale un problème sur une "
                             "réservation, il apparaîtra ici."_s
                           : u"Aucun litige clôturé."_s);
    _load();
}

QCoro::Task<> DisputesScreen::_load() {
    QPointer<DisputesScreen> self(this);
    // A switch to the closed disputes while load 1 still waits makes this 2; the answer to load 1
    // then finds 1 != 2 and is dropped.
    const int generation = ++m_generation;
    m_states->showLoading();
    try {
        const QJsonArray items = co_await dispute_api::lister(m_filter);
        // The screen may have been destroyed during the wait; self is tested first because the
        // members can be read only while it lives.
        if (!self || generation != self->m_generation)
            co_return;
        QList<QJsonObject> rows;
        rows.reserve(items.size());
        for (const QJsonValue& item : items)
            rows << item.toObject();
        m_list->model().setRecords(rows);
        if (rows.isEmpty())
            m_states->showEmpty();
        else
            m_states->showContent();
    } catch (...) {
        // The error of an outdated load must not cover the state of the newer one.
        if (!self || generation != self->m_generation)
            co_return;
        m_states->showFailure(dispute_api::failureText(std::current_exception()), std::current_exception());
    }
}

QCoro::Task<> DisputesScreen::_open(QString id) {
    QPointer<DisputesScreen> self(this);
    routes::Args args;
    args.insert(u"id"_s, id);
    co_await routes::openForResult(route::disputeDetail, args);
    if (!self)
        co_return;
    // The dispute may have changed while it was open, so the count is marked stale and the list
    // fetched anew, whatever the page returned.
    providers().invalidate(disputes_screen::hostDisputeCountProvider);
    _load();
}
