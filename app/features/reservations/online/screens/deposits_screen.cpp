/*
 * Lists the deposits and sends the release or refund of a held one. The provider's value arrives
 * in show(), which fills the list and hands the state to the view that picks content, empty text
 * or failure. A click is resolved to a painted part of the row, then _action() sends the request
 * and has the provider read again, so the new state returns by the same path. The page and the
 * painter share m_running: the page changes it and asks for a repaint, the painter reads it to dim
 * the buttons.
 */
#include "features/reservations/online/screens/deposits_screen.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "core/json/json_fields.h"
#include "core/providers/read_again.h"
#include "features/reservations/online/booking_link.h"
#include "features/reservations/online/booking_link_providers.h"
#include "features/reservations/online/booking_links_api.h"
#include "features/reservations/online/screens/online_icons.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/code_text.h"
#include "ui/kit/palette_style.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_colors.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace deposits_screen {

QString _statutLabel(const QString& status) {
    return shownFor<QString>(status,
                             {{"PENDING"_L1, u"En attente de paiement"_s},
                              {"HELD"_L1, u"Détenu"_s},
                              {"RELEASED"_L1, u"Libéré"_s},
                              {"REFUNDED"_L1, u"Remboursé"_s},
                              {"FAILED"_L1, u"Échoué"_s}},
                             status);
}

// "PENDING" has no entry and takes the fallback, c.warning, as does a status the table doesn't
// know.
QColor _statutColor(const QString& status, const AppColorsData& c) {
    return shownFor<QColor>(status,
                            {{"HELD"_L1, c.info},
                             {"RELEASED"_L1, c.success},
                             {"REFUNDED"_L1, c.textMuted},
                             {"FAILED"_L1, c.error}},
                            c.warning);
}

} // namespace deposits_screen

namespace {

// A missing or non-string status counts as "PENDING", so such a card gets no buttons: paint() and
// the click handler both ask for "HELD".
QString depositStatus(const QJsonObject& deposit) {
    const QJsonValue value = deposit.value("status"_L1);
    return value.isString() ? value.toString() : u"PENDING"_s;
}

// One deposit: the customer and the state pill, the amount and the day, and
// for a held one "Libérer" and "Rembourser" (dimmed while a request runs).
class DepositCardPainter : public RowPainter<QJsonObject> {
public:
    // Keeps a reference, not a copy, so that each repaint sees the set as it is then.
    explicit DepositCardPainter(const QSet<QString>& running) : m_running(running) {}

    QSize size(const QFont& font) const override {
        const int name = QFontMetrics(RowCanvas::font(font, 15, QFont::Bold)).height();
        const int amount = QFontMetrics(RowCanvas::font(font, 20, QFont::Bold)).height();
        // The sum mirrors the steps of paint(): margin, first line, gap, amount, gap, buttons,
        // margin. With a name 18 high and an amount 24 high it is 14 + 24 + 6 + 24 + 12 + 36 + 14
        // = 130. A change to one side has to be made on the other.
        return {300, 14 + std::max(name, 24) + 6 + amount + 12 + 36 + 14};
    }

    void paint(RowCanvas& canvas, const QJsonObject& deposit) const override {
        const AppColorsData& c = canvas.colors();
        const QRect card = canvas.rect();
        const QString status = depositStatus(deposit);
        const QColor colour = deposits_screen::_statutColor(status, c);
        canvas.panel(card, 14, c.card, c.border);
        canvas.panel(QRectF(card.left(), card.top() + 10, 3, card.height() - 20), 1.5, colour);
        const QFont base = canvas.view().font();
        const QFont nameFont = RowCanvas::font(base, 15, QFont::Bold);
        const QFont pillFont = RowCanvas::font(base, 11, QFont::Bold);
        const QFont amountFont = RowCanvas::font(base, 20, QFont::Bold);
        const QFont small = RowCanvas::font(base, 12, QFont::Normal);
        const QRect inner = card.adjusted(16, 14, -14, -14);
        // The floor of 24, the same as in size(), leaves room for the 22 high pill when the name's
        // font is smaller.
        const int line = std::max(QFontMetrics(nameFont).height(), 24);

        const QString label = deposits_screen::_statutLabel(status);
        // A label 60 wide gives a pill of 80; in an inner width of 300 a long label stops at 150,
        // so the name keeps its half.
        const int pillWidth = std::min(inner.width() / 2, RowCanvas::textWidth(pillFont, label) + 20);
        // QRect::right() is left + width - 1, hence the + 1 that makes the pill end on the inner
        // edge.
        const QRect pill(inner.right() + 1 - pillWidth, inner.top() + (line - 22) / 2, pillWidth, 22);
        canvas.panel(pill, 11, withAlpha(colour, 0.14));
        canvas.text("statut", pill.adjusted(8, 0, -8, 0), label, pillFont, colour, Qt::AlignCenter);
        const QJsonValue client = deposit.value("clientNom"_L1);
        canvas.text("clientNom", QRect(inner.left(), inner.top(), pill.left() - 10 - inner.left(), line),
                    client.isString() ? client.toString() : u"—"_s, nameFont, c.textPrimary);
        int y = inner.top() + line + 6;
        const int amountHeight = QFontMetrics(amountFont).height();
        const QString day = booking_link::localDay(deposit.value("createdAt"_L1));
        canvas.text("date", QRect(inner.right() - 100, y, 100, amountHeight), day, small, c.textMuted,
                    Qt::AlignRight | Qt::AlignVCenter);
        // The 110 held back are the day's 100 and a gap of 10. An amount that can't be read shows
        // as 0.
        canvas.text("montant", QRect(inner.left(), y, inner.width() - 110, amountHeight),
                    fcfa(json::Amount().read(deposit.value("amount"_L1)).value_or(0)), amountFont, c.gold);
        // The card keeps its full height without the buttons, since size() doesn't know the
        // record.
        if (status != "HELD"_L1)
            return;
        y += amountHeight + 12;
        const bool running = m_running.contains(booking_link::id(deposit));
        // Two halves and a gap of 10: an inner width of 300 gives 145 + 10 + 145.
        const int half = (inner.width() - 10) / 2;
        const QFont button = RowCanvas::font(base, 13, QFont::DemiBold);
        const auto outlined = [&](const char* name, const QRect& box, char32_t icon, const QString& text,
                                  QColor tone) {
            if (running)
                tone = withAlpha(tone, 0.4);
            canvas.panel(box, 10, Qt::transparent, tone);
            // The 26 covers the icon and its gap, so icon and text are centred as one block: a
            // text 50 wide makes a block of 76, and from offset 24 it has 52 to itself.
            const int w = RowCanvas::textWidth(button, text) + 26;
            const QRect content(box.center().x() - w / 2, box.top(), w, box.height());
            canvas.icon("", QRect(content.left(), box.top() + 9, 18, 18), icon, 17, tone);
            canvas.text(name, content.adjusted(24, 0, 0, 0), text, button, tone);
        };
        // These part names are the ones the click handler passes to clickedPart(); renaming one
        // here alone would leave its button dead.
        outlined("liberer", QRect(inner.left(), y, half, 36), online_icons::check, u"Libérer"_s, c.success);
        outlined("rembourser", QRect(inner.right() + 1 - half, y, half, 36), online_icons::undo,
                 u"Rembourser"_s, c.error);
    }

private:
    const QSet<QString>& m_running;
};

} // namespace

// m_list is declared before m_running and so is initialised first: the painter may bind its
// reference here but must not read the set yet.
DepositsScreen::DepositsScreen(QWidget* parent)
    : QWidget(parent), m_list(new RecordList<QJsonObject>(std::make_unique<DepositCardPainter>(m_running))),
      m_states(new AsyncStateView(m_list, this)) {
    setWindowTitle(u"Séquestres d'acompte"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(u"Séquestres d'acompte"_s, this));
    // Reopening the page reads again; offline, "Réessayer" too.
    m_states->setRetry(AsyncStateView::Retry::WhenUnanswered);
    connect(m_states, &AsyncStateView::retry, this, [] { providers().invalidate(depositsProvider); });
    m_states->setEmpty(online_icons::savings, u"Aucun acompte"_s,
                       u"Activez « Demander un acompte » sur un lien de réservation pour que vos clients "
                       "bloquent leur date en payant."_s);
    m_list->setObjectName(u"acomptes"_s);
    m_list->setRowGap(10);
    m_list->setPadding(QMargins(16, 12, 16, 24));
    m_list->setMaxRowWidth(760);
    connect(m_list, &ListView::rowActivated, this, [this](int row) {
        const QJsonObject deposit = m_list->record(row);
        // The row is activated by clicks outside the buttons too, so the state is checked before
        // looking for a part.
        if (depositStatus(deposit) != "HELD"_L1)
            return;
        const QString part = m_list->clickedPart(row, {u"liberer"_s, u"rembourser"_s});
        if (part == "liberer"_L1)
            _action(booking_link::id(deposit), u"release"_s);
        else if (part == "rembourser"_L1)
            _action(booking_link::id(deposit), u"refund"_s);
    });
    layout->addWidget(m_states, 1);
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this,
            [] { providers().invalidate(depositsProvider); });
    m_value.bind(this, depositsProvider, [this](const AsyncValue<QList<QJsonObject>>& v) { show(v); });
}

void DepositsScreen::show(const AsyncValue<QList<QJsonObject>>& value) {
    // An error returns before the model is touched, so rows already read stay in it.
    if (value.display() == AsyncDisplay::Error) {
        m_states->showFailure(erreurMessage(value.error()), value.error());
        return;
    }
    if (value.display() == AsyncDisplay::Data)
        m_list->model().setRecords(value.value());
    m_states->follow<QList<QJsonObject>>(value, &QList<QJsonObject>::isEmpty);
}

QCoro::Task<> DepositsScreen::_action(QString id, QString action) {
    // The money moves once: a second press while the first runs does nothing.
    if (m_running.contains(id))
        co_return;
    // Marked before the first suspension, so a second press already finds the id.
    m_running.insert(id);
    m_list->viewport()->update();
    // The page may be destroyed while the request runs; after the co_await its members are reached
    // only through this pointer.
    QPointer<DepositsScreen> self(this);
    std::exception_ptr failure;
    try {
        BookingLinksApi api(apiClient());
        QCoro::Task<> acting = api.depositAction(id, action);
        co_await std::move(acting);
    } catch (...) {
        // Kept rather than handled here, so that success and failure share the steps below; a null
        // pointer means success.
        failure = std::current_exception();
    }
    // Released or refunded, or perhaps so: the cards show the deposit as the backend holds it.
    readAgainAfterWrite(failure, depositsProvider);
    // Money that may have moved is told even once the page has been left
    // meanwhile.
    const bool uncertain = uncertainWrite(failure);
    // The id is taken out after a failure too, which gives the buttons back. With the page gone, a
    // failure that is certain ends silently; a success or an uncertain one goes on to the snack
    // bar.
    if (self) {
        m_running.remove(id);
        m_list->viewport()->update();
    } else if (failure && !uncertain) {
        co_return;
    }
    if (failure) {
        showSnackBar(erreurMessage(failure), failureKind(failure));
        co_return;
    }
    showSnackBar(action == "release"_L1 ? u"Acompte libéré ✓"_s : u"Acompte remboursé ✓"_s,
                 SnackKind::Success);
}
