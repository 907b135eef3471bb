/*
 * Shows the host's promotions as painted cards and lets the host pause, resume, delete or create
 * them. _load fetches the items, the target spaces and the offer titles together, and _body turns
 * the loading flag, the error and those lists into what is visible. Row actions go through _act,
 * which allows one write at a time and reloads after a success; the form posts by itself and
 * _openForm then reloads. The methods are coroutines that can outlive the widget, so after a wait
 * they test a QPointer to it before touching members.
 */
#include "features/promotions/screens/promotions_screen.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/models/host_summaries.h"
#include "features/promotions/promotion.h"
#include "features/promotions/screens/promotion_form.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/list_screen_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// These five code points lie in Unicode's private use area (U+E000 to U+F8FF), so they have a
// shape only in a font that assigns them one.
constexpr char32_t kTag = 0xe892;
constexpr char32_t kLocalOffer = 0xe54e;
constexpr char32_t kSchedule = 0xe8b5;
constexpr char32_t kVisibility = 0xe8f4;
constexpr char32_t kMoreVert = 0xe5d4;

const QString kConnection = u"Connexion impossible. Réessayez."_s;

// A refusal's message alone; anything else the one connection sentence.
QString promotionFailure(std::exception_ptr error) {
    return userMessage(std::move(error),
                       {.network = kConnection, .unreadable = kConnection, .other = kConnection});
}

// The list's own path with the promotion's id as one more segment; the patch in openMenu and the
// delete in _confirmDelete both use it.
QString promotionPath(const QJsonObject& p) {
    return QLatin1String(promotion::kPath) + u"/"_s + pathSegment(promotion::id(p));
}

// One promotion: the space, the state pill and the menu; the offer; the end
// and the views; "Créée par l’équipe Tavik" for the marketplace's own.
class PromotionRowPainter : public RowPainter<QJsonObject> {
public:
    // The height depends on the font alone, not on the record, so the last line is counted even
    // for a promotion that leaves it blank. The sum mirrors the steps of paint: with a small line
    // of 15 and a big one of 21 it is 12 + 26 + 6 + 21 + 6 + 15 + 6 + 15 + 12 = 119. A line added
    // to paint needs its height and gap added here too.
    QSize size(const QFont& font) const override {
        const int small = QFontMetrics(RowCanvas::font(font, 12, QFont::Bold)).height();
        const int big = QFontMetrics(RowCanvas::font(font, 17, QFont::Bold)).height();
        return {300, 12 + std::max(small, 26) + 6 + big + 6 + small + 6 + small + 12};
    }

    // Works downwards with y, in the steps that size() adds up. The top line is laid out from the
    // right instead, because the space's name gets the width that the menu icon and the pill leave
    // over.
    void paint(RowCanvas& canvas, const QJsonObject& p) const override {
        const AppColorsData& c = canvas.colors();
        const QRect card = canvas.rect();
        const bool running = promotion::live(p);
        canvas.panel(card, 14, c.card, running ? c.success : c.border);
        const QFont base = canvas.view().font();
        const QFont smallBold = RowCanvas::font(base, 12, QFont::Bold);
        const QFont pillFont = RowCanvas::font(base, 11, QFont::Bold);
        const QFont big = RowCanvas::font(base, 17, QFont::Bold);
        const QFont small = RowCanvas::font(base, 12, QFont::Normal);
        const QRect inner = card.adjusted(14, 12, -10, -12);
        const int head = std::max(QFontMetrics(smallBold).height(), 26);
        // QRect::right() is the last pixel inside, so one is added to get the edge. On a card 300
        // wide starting at 0, inner runs from 14 to 290; the menu takes 260 to 290 and right moves
        // to 254, which leaves a gap of 6.
        int right = inner.right() + 1;
        // The "menu" part exists on editable rows alone; the click handler in the constructor and
        // openMenu both look it up by that name.
        if (promotion::editable(p)) {
            canvas.icon("menu", QRect(right - 30, inner.top(), 30, head), kMoreVert, 20, c.textMuted);
            right -= 36;
        }
        const QString label = promotion::statusLabel(p);
        // Three cases: live is the success colour, active but not live is muted, and not active is
        // the warning colour. The card's border knows just live or not.
        const QColor tone = running ? c.success : promotion::active(p) ? c.textMuted : c.warning;
        // The 20 is 10 of padding on each side of the label. With a label 60 wide and right at
        // 254, the pill spans 174 to 254, and the space's name gets 174 - 8 - 14 = 152.
        const int pillWidth = RowCanvas::textWidth(pillFont, label) + 20;
        const QRect pill(right - pillWidth, inner.top() + (head - 22) / 2, pillWidth, 22);
        canvas.panel(pill, 11, withAlpha(tone, 0.15));
        canvas.text("statut", pill, label, pillFont, tone, Qt::AlignCenter);
        canvas.text("espace", QRect(inner.left(), inner.top(), pill.left() - 8 - inner.left(), head),
                    promotion::text(p, "targetLabel"), smallBold, c.textMuted);
        int y = inner.top() + head + 6;
        const int bigHeight = QFontMetrics(big).height();
        canvas.text("apercu", QRect(inner.left(), y, inner.width(), bigHeight), promotion::text(p, "preview"),
                    big, c.textPrimary);
        y += bigHeight + 6;
        const int line = QFontMetrics(small).height();
        canvas.icon("", QRect(inner.left(), y, 16, line), kSchedule, 15, c.textMuted);
        // Two thirds of the width at most, so that a long end text leaves room for the views: 184
        // of 276 on a card 300 wide.
        const QRect end = canvas.text("fin", QRect(inner.left() + 20, y, inner.width() * 2 / 3, line),
                                      promotion::endText(p), small, c.textMuted);
        // The views follow the end text as it was painted. The max keeps them from sliding left
        // over the clock icon when that text takes little or no width.
        const int x = std::max(end.right(), inner.left() + 20) + 14;
        canvas.icon("", QRect(x, y, 16, line), kVisibility, 15, c.textMuted);
        canvas.text("vues", QRect(x + 20, y, inner.right() - x - 20, line), promotion::views(p), small,
                    c.textMuted);
        y += line + 6;
        if (!promotion::editable(p))
            canvas.text("equipeTavik", QRect(inner.left(), y, inner.width(), line),
                        u"Créée par l’équipe Tavik"_s, small, c.info);
    }
};

// The block is returned without a parent; the constructor's layout gives it one when it is added.
// The label's name is the block's with "Texte" appended, such as "aucunEspaceTexte".
QWidget* emptyBlock(const QString& objectName, const QString& text) {
    auto* block = new QWidget;
    block->setObjectName(objectName);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 32, 0, 0);
    column->addWidget(new IconLabel(kLocalOffer, 56, &AppColorsData::textMuted, block), 0, Qt::AlignHCenter);
    QLabel* label = textLabel(text, TextStyle::BodyMuted);
    label->setObjectName(objectName + u"Texte"_s);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch();
    return block;
}

} // namespace

// Builds the fixed parts and then starts the first load. _load must stay the last step: it calls
// _body at once, before any answer, and _body uses m_states, the two empty blocks and the list.
PromotionsScreen::PromotionsScreen(QWidget* parent)
    : QWidget(parent),
      m_noTargets(emptyBlock(u"aucunEspace"_s,
                             u"Aucun espace à promouvoir.\nSeul le propriétaire des espaces peut "
                             "créer des promotions."_s)),
      m_noItems(emptyBlock(
          u"aucunePromotion"_s,
          u"Aucune promotion pour l’instant.\nTouchez « Nouvelle promotion » pour en créer une."_s)),
      m_list(new RecordList<QJsonObject>(std::make_unique<PromotionRowPainter>())) {
    // Reopening the page reads again.
    const ListScreenScaffold frame(this, u"Promotions Tavikplace"_s,
                                   {.margins = QMargins(16, 12, 16, 0), .spacing = 10, .retry = false});
    QVBoxLayout* column = frame.column();
    QLabel* info =
        textLabel(u"Vos offres s’affichent sur la fiche de votre espace sur Tavikplace (site et "
                  "application) et dans les résultats, avec un compte à rebours. Elles doivent être "
                  "réellement accordées aux clients qui réservent pendant la période."_s,
                  TextStyle::BodyMuted);
    info->setProperty("infoBox", true);
    column->addWidget(info);
    // The two blocks and the list have the same stretch because _body shows exactly one of the
    // three as content, and that one takes the free height.
    column->addWidget(m_noTargets, 1);
    column->addWidget(m_noItems, 1);
    m_list->setObjectName(u"promotions"_s);
    m_list->setRowGap(10);
    m_list->setPadding(QMargins(0, 4, 0, 96)); // the floating button covers no row
    m_list->model().setText([](const QJsonObject& p) { return promotion::text(p, "preview"); });
    // A click elsewhere on the row does nothing. The test on editable comes first, since other
    // rows have no menu to open.
    connect(m_list, &ListView::rowActivated, this, [this](int row) {
        if (promotion::editable(m_list->record(row)) && m_list->clickedPart(row, {u"menu"_s}) == "menu"_L1)
            openMenu(row);
    });
    column->addWidget(m_list, 1);
    m_states = frame.states();

    // A child of the screen but not in the column, so it floats over the list. It stays hidden
    // until a load has found at least one space to promote.
    m_fab = new FloatingButton(kTag, u"Nouvelle promotion"_s, u"nouvellePromotion"_s, this);
    m_fab->hide();
    connect(m_fab, &QPushButton::clicked, this, [this] { _openForm(); });
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this, [this] { _load(); });
    connect(m_states, &AsyncStateView::retry, this, [this] { _load(); });
    _load();
}

// Loading wins over an error, and an error over content, so a reload replaces an earlier failure
// with the loading state. With no targets the "aucunEspace" block shows even if there are items;
// with targets and no items, "aucunePromotion" does.
void PromotionsScreen::_body() {
    if (m_loading) {
        m_states->showLoading();
        return;
    }
    if (m_error) {
        m_states->showFailure(*m_error, m_failure);
        return;
    }
    m_noTargets->setVisible(m_targets.isEmpty());
    m_noItems->setVisible(!m_targets.isEmpty() && m_items.isEmpty());
    m_list->setVisible(!m_targets.isEmpty() && !m_items.isEmpty());
    m_list->model().setRecords(m_items);
    m_states->showContent();
}

// Clears the last error, shows the loading state, then replaces the three lists together. They are
// assigned after the answer has been parsed, so a failed load leaves the previous lists and the
// button's visibility as they were, behind the failure view.
QCoro::Task<> PromotionsScreen::_load() {
    m_loading = true;
    m_error.reset();
    m_failure = nullptr;
    _body();
    QPointer<PromotionsScreen> self(this);
    try {
        const QueryParams query = promotion::listQuery();
        const QJsonValue answer = co_await apiClient().get(QLatin1String(promotion::kPath), query);
        if (!self)
            co_return;
        // Thrown inside the try, so an answer of the wrong shape ends in the same catch as a
        // failed request.
        if (!answer.isObject())
            throw FormatError(u"Réponse inattendue du serveur"_s);
        const promotion::Lists lists = promotion::lists(answer.toObject());
        m_items = lists.items;
        m_targets = lists.targets;
        m_titles = lists.titles;
        m_fab->setVisible(!m_targets.isEmpty());
    } catch (...) {
        // The request can also fail after the screen is gone, so the check is repeated here before
        // any member is written.
        if (!self)
            co_return;
        m_failure = std::current_exception();
        m_error = promotionFailure(m_failure);
    }
    m_loading = false;
    _body();
}

void PromotionsScreen::_toast(const QString& message, bool error) {
    showSnackBar(message, error ? SnackKind::Error : SnackKind::Success);
}

// Runs one write and reports it. `call` is taken by value: a lambda coroutine reads its captures
// from the lambda object, which must therefore live in this frame until its task has finished.
QCoro::Task<> PromotionsScreen::_act(std::function<QCoro::Task<>()> call, QString success) {
    // The second of two quick taps ends here, with no request and no message.
    if (m_acting)
        co_return;
    m_acting = true;
    QPointer<PromotionsScreen> self(this);
    std::exception_ptr failure;
    try {
        co_await call();
    } catch (...) {
        failure = std::current_exception();
    }
    // Reset on success and on failure alike, or one refused write would block the later ones. It
    // happens before the reload, so a new action need not wait for the list.
    if (self)
        m_acting = false;
    if (failure) {
        if (self)
            _toast(promotionFailure(failure), true);
        co_return;
    }
    // Comes before the check on self: the write has succeeded, so the provider is out of date even
    // if this screen has closed meanwhile.
    providers().invalidate(hostPromotionsProvider);
    if (!self)
        co_return;
    _toast(success);
    co_await _load();
}

// Works on a copy of the record, which the actions capture in turn, so a reload while the menu is
// open cannot make them act on another row.
void PromotionsScreen::openMenu(int row) {
    const QJsonObject p = m_list->record(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(u"menuPromotion"_s);
    // The menu's parent is the screen; without this attribute each opening would leave one more
    // menu alive until the screen goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (const std::optional<QString> toggle = promotion::toggleLabel(p)) {
        QAction* action = menu->addAction(*toggle);
        action->setData(u"toggle"_s);
        connect(action, &QAction::triggered, this, [this, p] {
            // Read once, so the value sent and the message agree: an active promotion sends
            // "active": false and then reports "Promotion suspendue."
            const bool wasActive = promotion::active(p);
            _act(
                [p, wasActive]() -> QCoro::Task<> {
                    QJsonObject body;
                    body.insert(u"active"_s, !wasActive);
                    QCoro::Task<QJsonValue> patching = apiClient().patch(promotionPath(p), body);
                    co_await std::move(patching);
                },
                wasActive ? u"Promotion suspendue."_s : u"Promotion réactivée."_s);
        });
    }
    QAction* remove = menu->addAction(u"Supprimer"_s);
    remove->setData(u"delete"_s);
    connect(remove, &QAction::triggered, this, [this, p] { _confirmDelete(p); });
    // The painted part is in the viewport's coordinates, while popup wants global ones; the menu
    // opens at the lower left corner of the icon.
    const QRect box = m_list->paintedRow(row).value(u"menu"_s).rect;
    menu->popup(m_list->viewport()->mapToGlobal(box.bottomLeft()));
}

// Takes the record by value, because a reference could dangle while the dialog waits for its
// answer.
QCoro::Task<> PromotionsScreen::_confirmDelete(QJsonObject p) {
    QPointer<PromotionsScreen> self(this);
    auto* dialog = new SheetScaffold(u"Supprimer la promotion ?"_s);
    dialog->setObjectName(u"supprimerDialogue"_s);
    dialog->column()->addWidget(textLabel(u"« "_s + isolated(promotion::text(p, "preview")) +
                                              u" » ne s’affichera plus sur Tavikplace."_s,
                                          TextStyle::BodyMedium));
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    QPushButton* confirm = dialog->addAction(u"Supprimer"_s, u"danger"_s);
    confirm->setObjectName(u"supprimer"_s);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    const QVariant answer = co_await dialog->openAsDialog();
    // Nothing but an explicit true deletes; the false of "Annuler" or an empty result ends here.
    if (!self || answer != QVariant(true))
        co_return;
    // Made outside the co_await: GCC 12 destroys a temporary argument of an awaited call twice.
    QCoro::Task<> deletion =
        _act([path = promotionPath(p)]() -> QCoro::Task<> { co_await apiClient().del(path); },
             u"Promotion supprimée."_s);
    co_await std::move(deletion);
}

QCoro::Task<> PromotionsScreen::_openForm() {
    QPointer<PromotionsScreen> self(this);
    // The form gets the lists of the last load. Any result other than true leaves the screen as it
    // is, without a reload.
    const QVariant result = co_await (new _PromotionForm(m_targets, m_titles))->openAsSheet();
    if (!self || result != QVariant(true))
        co_return;
    _toast(u"Promotion en ligne sur Tavikplace."_s);
    providers().invalidate(hostPromotionsProvider);
    co_await _load();
}
