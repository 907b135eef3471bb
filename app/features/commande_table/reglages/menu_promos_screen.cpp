/*
 * Lists the promo codes as painted cards and lets the user create, switch or delete them. The
 * records come from menuPromosProvider, which is bound to show(); that fills the list, and
 * _PromoTile paints each record. A click returns through activated(), which tells the switch from
 * the bin by the part names that paint() gave them. Writes do not edit the list locally: they call
 * MenuApi and then invalidate the provider, so the reloaded records come back through show().
 * _PromoForm does the same for a new code through a Submitter.
 */
#include "features/commande_table/reglages/menu_promos_screen.h"

#include "core/format/money_formatter.h"
#include "core/json/json_text.h"
#include "features/commande_table/commande.h"
#include "features/commande_table/menu_providers.h"
#include "features/commande_table/reglages/reglages_icons.h"
#include "features/commande_table/reglages/reglages_widgets.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/read_again.h"
#include "ui/kit/submitter.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Private-use code points for the icon font, drawn by paint() for the two states of the switch.
constexpr char32_t kToggleOn = 0xe9f6;
constexpr char32_t kToggleOff = 0xe9f5;

QString promoText(const QJsonObject& promo, const QString& key) {
    return json_text::plain(promo.value(key));
}

QString promoId(const QJsonObject& promo) {
    return promoText(promo, u"id"_s);
}

// Shared by the switch, the deletion and the form, so their failures are worded and coloured
// alike.
void promoFailure(std::exception_ptr failure) {
    showSnackBar(commande::failureLine(u"Échec"_s, failure), failureKind(failure));
}

// The guard and the promo are taken by value because the coroutine needs them after it suspends.
// On success the list is invalidated first and the sheet then closes with true.
QCoro::Task<> createPromo(Submitter::Guard guard, MenuApi::PromoCreation promo) {
    MenuApi api = providers().read(menuApiProvider);
    try {
        co_await api.createPromo(promo);
    } catch (...) {
        // The exception is thrown again after this call; swallowed here, it would make the task
        // end normally, and the submitter's failure handler would not get it.
        readAgainOnceClosed(guard.page(), std::current_exception(), menuPromosProvider);
        throw;
    }
    providers().invalidate(menuPromosProvider);
    guard.closePage(true);
}

// Drops whitespace typed or pasted into the code, keeping the cursor in place.
void refuseWhitespace(QLineEdit* edit) {
    // textEdited fires for the user's edits and not for setText, so the setText below does not
    // call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        QString kept;
        int cursor = edit->cursorPosition();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isSpace()) {
                // Compared with the field's own cursor, which has not moved yet, and not with the
                // running count. For "AB CD" with the cursor at 3, the space at index 2 lowers the
                // count to 2, and the cursor lands between B and C in "ABCD".
                if (i < edit->cursorPosition())
                    --cursor;
                continue;
            }
            kept += text[i];
        }
        // Leaves the field alone when nothing was dropped: setText would move the cursor to the
        // end and clear the undo history.
        if (kept == text)
            return;
        edit->setText(kept);
        edit->setCursorPosition(std::max(0, cursor));
    });
}

// The validator that acceptAmount returns is not kept, since these rules stay fixed. The value
// field keeps its own because setType changes its rule.
QLineEdit* promoNumber(const QString& objectName, char32_t icon, const AmountRule& rule) {
    QLineEdit* edit = iconLineEdit(objectName, icon);
    acceptAmount(edit, rule);
    return edit;
}

} // namespace

bool _PromoTile::actif(const QJsonObject& promo) {
    // Only an explicit false is off; a promo without the key counts as on. _toggle uses the same
    // reading, so it asks for the opposite of what the card shows.
    return promo.value(u"actif"_s) != QJsonValue(false);
}

QString _PromoTile::badge(const QJsonObject& promo) {
    // Falls back to 0 when the value does not read as a whole number. Any type other than MONTANT,
    // a missing one included, is shown as a percentage.
    const qint64 valeur = reglages::wholeOr(promo.value(u"valeur"_s), 0);
    if (promo.value(u"type"_s).toString() == "MONTANT"_L1)
        return u"\u2212 "_s + fcfa(double(valeur));
    return u"\u2212 "_s + QString::number(valeur) + u"%"_s;
}

QString _PromoTile::details(const QJsonObject& promo) {
    QStringList parts;
    if (const qint64 min = reglages::wholeOr(promo.value(u"minCommande"_s), 0); min > 0)
        parts << u"Min "_s + fcfa(double(min));
    // With usageCount 3 and usageMax 10 this gives "Utilisé 3/10"; without a readable maximum it
    // stays "Utilisé 3".
    QString uses = u"Utilisé "_s + QString::number(reglages::wholeOr(promo.value(u"usageCount"_s), 0));
    if (const std::optional<qint64> max = reglages::whole(promo.value(u"usageMax"_s)))
        uses += u"/"_s + QString::number(*max);
    parts << uses;
    return parts.join(u" · "_s);
}

QSize _PromoTile::size(const QFont& font) const {
    // The height repeats the layout of paint(): same fonts, same 14 pixel margins, a head line of
    // at least 26 and a gap of 6. Change both together or the text no longer fits its row. With a
    // code font 24 high and a small font 15 high, the row is 14 + 26 + 6 + 15 + 14 = 75.
    const int code = QFontMetrics(RowCanvas::font(font, 20, QFont::Black)).height();
    const int small = QFontMetrics(RowCanvas::font(font, 12, QFont::Normal)).height();
    return {300, 14 + std::max(code, 26) + 6 + small + 14};
}

void _PromoTile::paint(RowCanvas& canvas, const QJsonObject& promo) const {
    const AppColorsData& c = canvas.colors();
    // The layout follows the rectangle given by the canvas, not the 300 wide size returned above.
    const QRect card = canvas.rect();
    const bool on = actif(promo);
    canvas.panel(card, 14, c.card, on ? withAlpha(c.gold, 0.4) : c.border);
    const QFont base = canvas.view().font();
    const QFont codeFont = RowCanvas::font(base, 20, QFont::Black);
    const QFont badgeFont = RowCanvas::font(base, 12, QFont::Bold);
    const QFont small = RowCanvas::font(base, 12, QFont::Normal);
    const QRect inner = card.adjusted(16, 14, -10, -14);

    // The switch and the bin at the right.
    const QRect bin(inner.right() + 1 - 36, card.center().y() - 18, 36, 36);
    // This name and "actif" below are the ones activated() looks for, so renaming either here
    // breaks its click.
    canvas.icon("supprimer", bin, reglages::icon::deleteOutline, 22, c.error);
    // Placed leftwards from the bin. On a card 300 wide starting at x = 0, the bin begins at 254,
    // the switch at 200, and the texts stop at 188.
    const QRect toggle(bin.left() - 6 - 48, card.center().y() - 18, 48, 36);
    canvas.icon("actif", toggle, on ? kToggleOn : kToggleOff, 44, on ? c.gold : c.textMuted);

    const int right = toggle.left() - 12;
    const int head = std::max(QFontMetrics(codeFont).height(), 26);
    const QString badgeText = badge(promo);
    // The text plus 10 pixels of padding on each side, capped at half the text area. With that
    // area running from 16 to 188, the badge takes at most 86, and the code keeps 76 after the gap
    // of 10.
    const int badgeWidth =
        std::min((right - inner.left()) / 2, RowCanvas::textWidth(badgeFont, badgeText) + 20);
    const QRect codeBox =
        canvas.text("code", QRect(inner.left(), inner.top(), right - inner.left() - badgeWidth - 10, head),
                    promoText(promo, u"code"_s), codeFont, c.textPrimary);
    // The badge follows the code's drawn box instead of a fixed column. When that box is not
    // valid, the two tens cancel out and the badge starts at the left margin.
    const int badgeLeft = (codeBox.isValid() ? codeBox.right() : inner.left() - 10) + 10;
    const QRect badgeBox(badgeLeft, inner.top() + (head - 24) / 2, badgeWidth, 24);
    canvas.panel(badgeBox, 12, c.gold);
    canvas.text("badge", badgeBox.adjusted(10, 0, -10, 0), badgeText, badgeFont, Qt::white, Qt::AlignCenter);
    canvas.text(
        "details",
        QRect(inner.left(), inner.top() + head + 6, right - inner.left(), QFontMetrics(small).height()),
        details(promo), small, c.textMuted);
}

// Members are initialised in the order the class declares them. m_valeurRule and m_valeurField use
// m_valeur, so it must stay declared before both.
_PromoForm::_PromoForm()
    : SheetScaffold(u"Nouveau code promo"_s),
      m_code(iconLineEdit(u"code"_s, reglages::icon::confirmationNumber)),
      m_valeur(iconLineEdit(u"valeur"_s, reglages::icon::sell)),
      m_min(promoNumber(u"minCommande"_s, reglages::icon::shoppingCart, {})),
      m_usage(promoNumber(u"usageMax"_s, reglages::icon::repeat, {.money = false, .minimum = 1})),
      m_valeurRule(acceptAmount(m_valeur, {.money = false})),
      m_valeurField(_deco(u"Réduction (%)"_s, m_valeur)), m_numbers(new Form(this)),
      m_pourcent(new QPushButton(u"Pourcentage"_s)), m_montant(new QPushButton(u"Montant"_s)),
      m_creer(new BusyButton(u"Créer le code"_s, 48)), m_submit(new Submitter(this)) {
    setObjectName(u"_PromoForm"_s);
    QVBoxLayout* column = this->column();
    column->setSpacing(12);
    refuseWhitespace(m_code);
    // Only a hint to on-screen keyboards; _save is what puts the code in upper case.
    m_code->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    CaptionedField* codeField = _deco(u"Code (ex : BIENVENUE)"_s, m_code);
    codeField->setCheck(checks::required(m_code, u"Requis"_s));
    // The code joins the same Form as the numbers, so the single validate() in _save also refuses
    // an empty code.
    column->addWidget(m_numbers->add(codeField));

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_pourcent->setObjectName(u"pourcent"_s);
    m_pourcent->setIcon(materialQIcon(reglages::icon::percent, AppColors::textMuted(), 18));
    m_montant->setObjectName(u"montant"_s);
    m_montant->setIcon(materialQIcon(reglages::icon::payments, AppColors::textMuted(), 18));
    for (QPushButton* segment : {m_pourcent, m_montant}) {
        segment->setCursor(Qt::PointingHandCursor);
        segments->addWidget(segment, 1);
    }
    connect(m_pourcent, &QPushButton::clicked, this, [this] { setType(u"POURCENT"_s); });
    connect(m_montant, &QPushButton::clicked, this, [this] { setType(u"MONTANT"_s); });
    column->addLayout(segments);
    column->addWidget(m_valeurField);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    m_numbers->add(m_valeurField);
    // Left empty, the minimum is none and the uses are unlimited: the fields say so.
    m_min->setPlaceholderText(u"Aucun si vide"_s);
    m_usage->setPlaceholderText(u"Illimités si vide"_s);
    CaptionedField* usageField = _deco(u"Usages max"_s, m_usage);
    pair->addWidget(m_numbers->add(_deco(u"Min. commande"_s, m_min)), 1, Qt::AlignTop);
    pair->addWidget(m_numbers->add(usageField), 1, Qt::AlignTop);
    column->addLayout(pair);
    m_creer->setObjectName(u"creerCode"_s);
    m_creer->setProperty("saveButton", true);
    column->addWidget(m_creer);
    connect(m_creer, &QPushButton::clicked, this, [this] { _save(); });
    m_submit->addButton(m_creer);
    m_submit->setFailureTexts({.refusal = FailureTexts::Refusal::TextForm});
    // Receives what createPromo throws again, so a failed creation is reported like a failed
    // switch or deletion.
    m_submit->setOnFailure([](const QString&, std::exception_ptr failure) { promoFailure(failure); });
    m_submit->setReadAgain([] { providers().invalidate(menuPromosProvider); });
    // More than the whole order off is no discount the order pages could apply.
    // A discount of nothing is no code either.
    m_valeurField->setCheck([this] {
        if (m_valeur->text().trimmed().isEmpty())
            return u"Requis"_s;
        // Text that reads as no amount counts as 0 and is refused by the next test.
        const qint64 valeur = amountIn(m_valeur).value.value_or(0);
        if (valeur < 1)
            return u"Au moins 1"_s;
        // m_type is read when the check runs, not when it is set up. 150 passes as an amount and
        // is refused as a percentage, while 100 passes as either.
        const bool tropGrand = m_type == "POURCENT"_L1 && valeur > 100;
        return tropGrand ? u"Un pourcentage ne peut pas dépasser 100\u00A0%"_s : QString();
    });
    // Applies the initial type to the buttons, caption and rule. It comes after the check is
    // installed because setType ends by running it again.
    setType(m_type);
}

CaptionedField* _PromoForm::_deco(const QString& label, QLineEdit* input) {
    return new CaptionedField(label, input);
}

void _PromoForm::setType(const QString& type) {
    // Set first, because the recheck at the end reads m_type. The validator's rule must also be
    // changed before that recheck, so that the value already typed is judged by the new type.
    m_type = type;
    setStyleProperty(m_pourcent, "segment", type == "POURCENT"_L1 ? u"on"_s : u"off"_s);
    setStyleProperty(m_montant, "segment", type == "MONTANT"_L1 ? u"on"_s : u"off"_s);
    m_valeurField->caption()->setText(type == "MONTANT"_L1 ? u"Réduction (FCFA)"_s : u"Réduction (%)"_s);
    m_valeurRule->setRule({.money = type == "MONTANT"_L1});
    m_valeurField->recheck();
}

QCoro::Task<bool> _PromoForm::_save() {
    // A number that does not read as a whole one is refused under its field:
    // sent as 0 or left out, it would make a code other than the one asked for.
    if (!m_numbers->validate())
        return Submitter::refused();
    // An empty minimum is sent as 0, meaning none, and an empty maximum as no value, meaning
    // unlimited. The 0 for valeur is not reached after validation, which demands at least 1. A
    // code typed as "bienvenue" is sent as "BIENVENUE".
    MenuApi::PromoCreation promo{.code = m_code->text().trimmed().toUpper(),
                                 .type = m_type,
                                 .valeur = amountIn(m_valeur).value.value_or(0),
                                 .minCommande = amountIn(m_min).value.value_or(0),
                                 .usageMax = amountIn(m_usage).value};
    // The closure holds its own copies of the guard and the promo, so the request does not depend
    // on the fields any more.
    return m_submit->run([guard = m_submit->guard(), promo] { return createPromo(guard, promo); });
}

MenuPromosScreen::MenuPromosScreen(QWidget* parent)
    : QWidget(parent), m_list(new RecordList<QJsonObject>(std::make_unique<_PromoTile>())) {
    setObjectName(u"MenuPromosScreen"_s);
    setWindowTitle(u"Codes promo"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_refresh = reglages::addRefreshBar(this, layout, u"Codes promo"_s, [this] { _refresh(); });

    m_list->setObjectName(u"promos"_s);
    m_list->setRowGap(10);
    m_list->setPadding(QMargins(16, 12, 16, 96)); // the floating button covers no row
    m_list->setMaxRowWidth(720);
    m_list->model().setText([](const QJsonObject& p) { return promoText(p, u"code"_s); });
    connect(m_list, &ListView::rowActivated, this, &MenuPromosScreen::activated);
    m_states = new AsyncStateView(m_list, this);
    reglages::retryWhenOffline(m_states, [this] { _refresh(); });
    m_states->setEmpty(reglages::icon::localOffer, u"Aucun code promo"_s,
                       u"Créez un code (ex : BIENVENUE \u221210%) que vos clients saisissent sur le lien de "
                       "commande."_s);
    layout->addWidget(m_states, 1);

    m_fab = new FloatingButton(reglages::icon::add, u"Nouveau code"_s, u"nouveauCode"_s, this);
    connect(m_fab, &QPushButton::clicked, this, [this] { _showCreate(); });

    // Bound last: show() uses m_states and m_refresh, which must exist by the time a value is
    // delivered.
    m_promos.bind(this, menuPromosProvider,
                  [this](const AsyncValue<QList<QJsonObject>>& value) { show(value); });
}

void MenuPromosScreen::show(const AsyncValue<QList<QJsonObject>>& value) {
    // followLoad answers whether there are records to show; value.value() is read only past this
    // point.
    if (!reglages::followLoad(m_states, m_refresh, value))
        return;
    // The empty state has no refresh either.
    m_refresh->setVisible(!value.value().isEmpty());
    // Set even when the list is empty, so rows of deleted codes do not stay in the model.
    m_list->model().setRecords(value.value());
    if (value.value().isEmpty())
        m_states->showEmpty();
    else
        m_states->showContent();
}

void MenuPromosScreen::_refresh() {
    // Nothing is fetched here directly: the reloaded value arrives through the binding to show().
    providers().invalidate(menuPromosProvider);
}

void MenuPromosScreen::activated(int row) {
    // A click outside the two named parts matches neither branch and does nothing.
    const QString part = m_list->clickedPart(row, {u"actif"_s, u"supprimer"_s});
    if (part == "actif"_L1)
        _toggle(m_list->record(row));
    else if (part == "supprimer"_L1)
        _delete(m_list->record(row));
}

// The promo is taken by value because a reload may replace the list's records while the request is
// pending.
QCoro::Task<> MenuPromosScreen::_toggle(QJsonObject promo) {
    // The page can be destroyed during the await. Only the failure message depends on it, so the
    // provider calls run either way and self is tested just before the message.
    QPointer<MenuPromosScreen> self(this);
    MenuApi api = providers().read(menuApiProvider);
    try {
        const QString id = promoId(promo);
        const bool actif = !_PromoTile::actif(promo);
        co_await api.togglePromo(id, actif);
        providers().invalidate(menuPromosProvider);
    } catch (...) {
        readAgainAfterWrite(std::current_exception(), menuPromosProvider);
        if (self)
            promoFailure(std::current_exception());
    }
}

// Follows the same steps as _toggle: the record by value, the list invalidated on success, and the
// failure shown only while the page exists.
QCoro::Task<> MenuPromosScreen::_delete(QJsonObject promo) {
    QPointer<MenuPromosScreen> self(this);
    MenuApi api = providers().read(menuApiProvider);
    try {
        const QString id = promoId(promo);
        co_await api.deletePromo(id);
        providers().invalidate(menuPromosProvider);
    } catch (...) {
        readAgainAfterWrite(std::current_exception(), menuPromosProvider);
        if (self)
            promoFailure(std::current_exception());
    }
}

QCoro::Task<> MenuPromosScreen::_showCreate() {
    auto* form = new _PromoForm;
    // The result is not used, since createPromo has already invalidated the list when a code was
    // made.
    co_await form->openAsSheet();
}
