/*
 * Builds the administrators' home page from three blocks: six figures, the platform settings and a
 * column of tiles that open other pages. Figures and settings come from two separate providers,
 * each bound to its own stack of loading, failure and data pages, so one block can fail while the
 * other shows its data. A setting row sends its change through the API, then invalidates the
 * settings provider. The answer comes back through the panel's binding, which rebuilds the rows. A
 * row can therefore be deleted while its own coroutine waits, and the coroutines hold guarded
 * pointers for what they touch afterwards.
 */
#include "features/admin/screens/admin_console_screen.h"

#include "core/format/money_formatter.h"
#include "core/providers/read_again.h"
#include "features/admin/admin_api.h"
#include "features/admin/admin_routes.h"
#include "features/admin/screens/admin_icons.h"
#include "features/admin/screens/admin_ui.h"
#include "platform/whole_match.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/toggle_switch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An empty card-coloured block: the first load.
QFrame* consolePlaceholder(QWidget* parent) {
    auto* block = new QFrame(parent);
    block->setProperty("card", u"true"_s);
    block->setMinimumHeight(120);
    return block;
}

// Starts empty; the text is set when a load fails. The colour goes through followPalette so that
// it is worked out from the palette in use, not fixed here.
QLabel* consoleErrorLabel(QWidget* parent) {
    QLabel* label = plainLabel({}, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    followPalette(label, [](const AppColorsData& c) { return u"color: %1;"_s.arg(cssColor(c.error)); });
    return label;
}

// One figure card: the code point of its icon and its caption. The figure itself is filled in
// later by showOverview().
struct ConsoleCard {
    char32_t icon;
    QString title;
};

} // namespace

// For display only: the value dialog starts from the stored text, not from this one. With type
// "number", "25000" comes out with its digits grouped, while "12.5" fails the whole-number pattern
// and is returned untouched.
QString _SettingRow::_shownValue() const {
    const QString value = admin_ui::text(m_row.value(u"value"_s));
    if (admin_ui::text(m_row.value(u"type"_s)) != u"number")
        return value;
    // A whole number is written as every amount is, its digits grouped; anything else as stored.
    static const QRegularExpression wholeNumber = wholeTextPattern(u"-?[0-9]{1,15}"_s);
    // At most 15 digits pass, which a double holds exactly, so the conversion below cannot alter
    // the figure. A longer number is shown as stored.
    if (!wholeNumber.match(value).hasMatch())
        return value;
    return moneyFormatter(QString()).format(value.toDouble()).trimmed();
}

// The type picks one of two shapes: "bool" gets a switch, anything else a value label and a
// pencil. m_switch stays null in the second shape, and mouseReleaseEvent() relies on that to know
// that a click opens the dialog.
_SettingRow::_SettingRow(QJsonObject row, QWidget* parent) : QFrame(parent), m_row(std::move(row)) {
    setObjectName(u"reglage_"_s + key());
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 10, 14, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(admin_ui::text(m_row.value(u"label"_s)), TextStyle::TitleMedium, this));
    const QString value = admin_ui::text(m_row.value(u"value"_s));
    line->addLayout(texts, 1);
    if (admin_ui::text(m_row.value(u"type"_s)) == u"bool") {
        m_switch = new ToggleSwitch(this);
        m_switch->setObjectName(u"switch"_s);
        // Only the exact text "1" counts as on; any other stored text shows the switch off. The
        // click handler writes the same two forms, "1" and "0".
        m_switch->setChecked(value == u"1");
        if (_isPause())
            m_switch->setOnColor(&AppColorsData::error);
        // Decided once, while the row is built. The warning comes and goes because the panel makes
        // new rows after each finished load, not because this row updates itself.
        if (_isPause() && value == u"1") {
            QLabel* warning =
                textLabel(u"⚠️ Les acomptes en ligne sont suspendus"_s, TextStyle::BodySmall, this);
            warning->setObjectName(u"warning"_s);
            followPalette(warning,
                          [](const AppColorsData& c) { return u"color: %1;"_s.arg(cssColor(c.error)); });
            texts->addWidget(warning);
        }
        // The switch shows the stored value until the reloaded list arrives.
        connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) {
            // With "0" stored, a click arrives with on = true: the switch is put back to off and
            // "1" is sent. If the save fails, the switch already agrees with the stored value and
            // nothing has to be undone.
            m_switch->setChecked(!on);
            _save(on ? u"1"_s : u"0"_s);
        });
        line->addWidget(m_switch);
    } else {
        QLabel* shown = plainLabel(_shownValue(), this);
        shown->setObjectName(u"value"_s);
        followPalette(shown, [](const AppColorsData& c) {
            return u"color: %1; font-weight: 700;"_s.arg(cssColor(c.gold));
        });
        line->addWidget(shown);
        // The pencil has no handler of its own; the whole row takes the click.
        line->addWidget(new IconLabel(admin_icons::edit, 18, &AppColorsData::textMuted, this));
        setCursor(Qt::PointingHandCursor);
    }
}

// Also names the row's object in the constructor, so m_row has to be set before the constructor's
// body runs, as the initialiser list does.
QString _SettingRow::key() const {
    return admin_ui::text(m_row.value(u"key"_s));
}

// The one switch whose "on" is bad news: it turns the error colour and brings the warning line
// with it.
bool _SettingRow::_isPause() const {
    return key() == u"acomptesPaused";
}

// A plain widget ignores a press and lets it go up to its parent, which would then receive the
// release instead of this row.
void _SettingRow::mousePressEvent(QMouseEvent* event) {
    event->accept(); // the release that follows opens the value dialog
}

void _SettingRow::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // A row with a switch never opens the dialog. The release must also fall inside the row, so
    // pressing and then dragging out cancels the click.
    if (!m_switch && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _editNumber();
}

// Serves each setting that has no switch, text ones included; the number rules are added only for
// type "number". What the dialog needs is read from m_row before the wait, and the row is looked
// at again only through the guarded pointer.
QCoro::Task<> _SettingRow::_editNumber() {
    QPointer<_SettingRow> self(this);
    const QString label = admin_ui::text(m_row.value(u"label"_s));
    auto* dialog = new SheetScaffold(label);
    dialog->setObjectName(u"valeurDialogue"_s);
    const QString stored = admin_ui::text(m_row.value(u"value"_s));
    auto* field = new QLineEdit(dialog);
    field->setObjectName(u"champValeur"_s);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A number setting reads as every amount of the application does: whole,
    // unsigned digits; a percentage (its label says "%") from 0 to 100.
    const bool number = admin_ui::text(m_row.value(u"type"_s)) == u"number";
    if (number) {
        // The percentage test wins: a label holding both "%" and "FCFA" is capped at 100 and not
        // treated as money. A number label with neither gets the general maximum.
        const bool percentage = label.contains(u'%');
        acceptAmount(field, {.maximum = percentage ? 100 : AmountRule::kMaximum,
                             .money = !percentage && label.contains(u"FCFA"_s)});
    }
    // The stored text is the stored decimal ("100.000" is one hundred), not
    // a figure typed under the rule: saved unchanged, it is sent as it is.
    bool decimal = false;
    // The flag tells a stored number from a text that is not one. "100.000" parses to 100 with the
    // flag set, so the field receives both the number and its original spelling. An unreadable
    // text leaves the flag false and is put in the field as it is.
    const double storedValue = stored.trimmed().toDouble(&decimal);
    if (number && decimal)
        showStored(field, storedValue, stored);
    else
        field->setText(stored);
    // A number setting has no empty value: blank is refused, never sent.
    auto* captioned = new CaptionedField(
        QString(), field, number ? checks::required(field, u"Requis"_s) : CaptionedField::Check(), dialog);
    dialog->column()->addWidget(captioned);
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    QPushButton* save = dialog->addAction(u"Enregistrer"_s, QString());
    save->setObjectName(u"enregistrer"_s);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    // Closing with a string is what marks a confirmed value; "Annuler" closes without one, and the
    // check after the wait tells them apart by type.
    connect(save, &QPushButton::clicked, dialog, [dialog, field, captioned] {
        // A refused number stays in the dialog, its refusal under the field.
        if (captioned->validate())
            dialog->close(storedIn(field) ? field->text() : amountDigits(field).trimmed());
    });
    const QVariant result = co_await dialog->openAsDialog();
    // Two ways to end here without saving: the dialog gave no string, or the row was deleted while
    // it was open, for example by a reload that rebuilt the panel.
    if (self && result.typeId() == QMetaType::QString) {
        const QString value = result.toString();
        co_await self->_save(value);
    }
}

// The value is taken by copy because the coroutine outlives the caller's statement: the switch
// handler passes a temporary and does not wait. After the request is sent, no member of the row
// may be used, only the locals gathered before it.
QCoro::Task<> _SettingRow::_save(QString value) {
    // The console page: the row may be rebuilt (and deleted) before the answer.
    QPointer<QWidget> page;
    // Climbs to the nearest enclosing console screen and stops there. The message is attached to
    // that page since it survives a rebuild of the rows. Outside a console screen the pointer
    // stays null.
    for (QWidget* w = parentWidget(); w && !page; w = w->parentWidget())
        if (qobject_cast<AdminConsoleScreen*>(w))
            page = w;
    // Copied before the wait, as key() reads m_row and the row may be gone by then.
    const QString settingKey = key();
    try {
        AdminApi api = providers().read(adminApiProvider);
        co_await api.setSetting(settingKey, value);
        // Comes only after the write has succeeded. It starts the reload that replaces this row
        // with one built from the new value.
        providers().invalidate(adminSettingsProvider);
        if (admin_ui::shown(page))
            showSnackBar(u"Réglage enregistré"_s, SnackKind::Success, kSnackDuration, page);
    } catch (...) {
        // Failures end here. The switch handler drops the task it gets, so an exception let
        // through would reach nobody who could show it.
        readAgainAfterWrite(std::current_exception(), adminSettingsProvider);
        admin_ui::showFailure(page, std::current_exception());
    }
}

// The error label and the retry button are children of m_failure, so m_failure must stay declared
// before them in the class: members are initialised in declaration order.
_SettingsPanel::_SettingsPanel(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_failure(new QWidget(this)),
      m_error(consoleErrorLabel(m_failure)), m_retry(new QPushButton(u"Réessayer"_s, m_failure)),
      m_groups(new QWidget(this)) {
    setObjectName(u"reglages"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_error->setObjectName(u"reglagesErreur"_s);
    // Offline, the settings are read again on demand; a refusal offers nothing
    // ("Actualiser" reads both blocks again).
    m_retry->setObjectName(u"reessayerReglages"_s);
    m_retry->setProperty("variant", u"outlined"_s);
    // Reads only the settings again; the figures above keep what they show.
    connect(m_retry, &QPushButton::clicked, this, [] { providers().invalidate(adminSettingsProvider); });
    auto* failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->addWidget(m_error);
    failure->addWidget(m_retry, 0, Qt::AlignHCenter);
    failure->addStretch();
    // Takes index 0, which show() selects by number while loading. The other two pages are
    // selected by pointer.
    m_stack->addWidget(consolePlaceholder(this));
    m_stack->addWidget(m_failure);
    m_stack->addWidget(m_groups);
    new QVBoxLayout(m_groups);
    m_groups->layout()->setContentsMargins(0, 0, 0, 0);
    // Bound last, because show() works on the pages and labels built above.
    m_settings.bind(this, adminSettingsProvider,
                    [this](const AsyncValue<QList<QJsonObject>>& value) { show(value); });
}

QString _SettingsPanel::errorText() const {
    // The label keeps its last message after a later load succeeds, so the text counts only while
    // the failure page is the current one.
    return m_stack->currentWidget() == m_failure ? m_error->text() : QString();
}

// Rebuilds the rows from scratch on each finished load instead of updating them, so a row never
// has to follow a changed value.
void _SettingsPanel::show(const AsyncValue<QList<QJsonObject>>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_stack->setCurrentIndex(0);
        return;
    case AsyncDisplay::Error:
        m_error->setText(u"Réglages indisponibles : "_s + value.errorMessage());
        m_retry->setVisible(failureUnanswered(value.error()));
        m_stack->setCurrentWidget(m_failure);
        return;
    case AsyncDisplay::Data:
        break;
    }
    if (value.isLoading())
        return; // a reload keeps the rows shown
    // Out of the tree at once (a switch may still be running its click), deleted later.
    for (QWidget* old : m_groups->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        // Losing its parent also takes the card out of the group layout and out of what rows()
        // finds, so old and new rows are never listed together.
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The hash has no order of its own, so this list keeps the groups as first met. Rows of groups
    // A, B, A give a card A with two rows, then a card B with one.
    QStringList order;
    QHash<QString, QList<QJsonObject>> groups;
    for (const QJsonObject& row : value.value()) {
        // Only a missing or null group falls under "Autres"; an empty string is not replaced.
        const QString group = row.contains(u"group"_s) && !row.value(u"group"_s).isNull()
                                  ? admin_ui::text(row.value(u"group"_s))
                                  : u"Autres"_s;
        if (!groups.contains(group))
            order << group;
        groups[group] << row;
    }
    for (const QString& group : order) {
        auto* card = new QFrame(m_groups);
        card->setProperty("card", u"true"_s);
        card->setObjectName(u"groupe"_s);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(0, 10, 0, 4);
        column->setSpacing(0);
        QLabel* header = plainLabel(group.toUpper(), card);
        header->setObjectName(u"groupeTitre"_s);
        header->setProperty("settingsHeading", true);
        header->setContentsMargins(14, 0, 14, 4);
        column->addWidget(header);
        for (const QJsonObject& row : groups.value(group))
            column->addWidget(new _SettingRow(row, card));
        m_groups->layout()->addWidget(card);
    }
    m_stack->setCurrentWidget(m_groups);
}

// Sections are added from top to bottom in reading order. Both stacks start on their placeholder,
// and the figures are bound at the very end, once the cards exist.
AdminConsoleScreen::AdminConsoleScreen(QWidget* parent)
    : QWidget(parent), m_page(new PageScaffold(this, u"Console admin"_s)),
      m_overview(new QStackedWidget(this)), m_overviewError(consoleErrorLabel(this)),
      m_settings(new _SettingsPanel(this)) {
    setObjectName(u"AdminConsoleScreen"_s);
    m_page->appBar()->addAction(refreshButton(this, [this] { _refresh(); }));

    m_page->addSection(u"Vue d'ensemble"_s);
    m_overview->setObjectName(u"apercu"_s);
    // showOverview() selects these pages by number, so the order of insertion matters: 0
    // placeholder, 1 error, 2 cards.
    m_overview->addWidget(consolePlaceholder(this));
    auto* error = new QWidget(this);
    auto* errorColumn = new QVBoxLayout(error);
    m_overviewError->setObjectName(u"apercuErreur"_s);
    errorColumn->addWidget(m_overviewError);
    auto* retry = new QPushButton(u"Réessayer"_s, error);
    retry->setObjectName(u"reessayer"_s);
    retry->setProperty("variant", u"text"_s);
    connect(retry, &QPushButton::clicked, this, [] { providers().invalidate(adminOverviewProvider); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    m_overview->addWidget(error);

    auto* cards = new QWidget(this);
    auto* grid = new QGridLayout(cards);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    // The order is shared with the list of texts in showOverview(): card i receives text i. A card
    // added or moved here needs the same change there, and in both loops' count of six.
    const ConsoleCard kinds[] = {
        {admin_icons::business, u"Organisations"_s},        {admin_icons::people, u"Utilisateurs"_s},
        {admin_icons::howToReg, u"Membres actifs"_s},       {admin_icons::fiberNew, u"Nouveaux (30j)"_s},
        {admin_icons::trendingUp, u"Chiffre d'affaires"_s}, {admin_icons::monetization, u"Commission"_s}};
    for (int i = 0; i < 6; ++i) {
        const bool highlighted = i == 5;
        auto* card = new QFrame(cards);
        card->setObjectName(u"carte_%1"_s.arg(i));
        card->setAttribute(Qt::WA_StyledBackground);
        followPalette(card, [highlighted, i](const AppColorsData& c) {
            // The rule names this card's own object because QLabel is a QFrame too: a bare QFrame
            // rule would also draw the border around the labels inside.
            return u"QFrame#carte_%1 { background: %2; border: 1px solid %3; border-radius: 16px; }"_s.arg(
                QString::number(i), cssColor(c.card), cssColor(highlighted ? c.gold : c.border));
        });
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(4);
        column->addWidget(new IconLabel(
            kinds[i].icon, 20, highlighted ? &AppColorsData::gold : &AppColorsData::textMuted, card));
        auto* value = new admin_ui::ElidedLabel(card);
        value->setObjectName(u"valeur"_s);
        setTextStyle(value, TextStyle::TitleLarge);
        column->addWidget(value);
        column->addWidget(textLabel(kinds[i].title, TextStyle::BodySmall, card));
        card->setProperty("index", i);
        // Fills two columns row by row: card 3 lands in row 1, column 1.
        grid->addWidget(card, i / 2, i % 2);
        // showOverview() casts these back to ElidedLabel without a check, so nothing else may be
        // added to the list.
        m_values << value;
    }
    m_overview->addWidget(cards);
    m_page->column()->addWidget(m_overview);

    m_page->addSection(u"Réglages plateforme"_s);
    m_page->column()->addWidget(m_settings);

    m_page->addSection(u"Gestion"_s);
    // The accent is a pointer to a palette member, not a colour, so the tile can look it up in
    // whichever palette applies.
    struct Tile {
        char32_t icon;
        QString title, subtitle, route;
        QColor AppColorsData::*accent;
    };
    const Tile tiles[] = {
        {admin_icons::business, u"Organisations"_s, u"Tous les comptes et leurs métriques"_s,
         route::adminOrganizations, &AppColorsData::gold},
        {admin_icons::people, u"Utilisateurs"_s, u"Rechercher, suspendre, réactiver"_s, route::adminUsers,
         &AppColorsData::info},
        {admin_icons::payments, u"Retraits & commissions"_s, u"Exécuter les retraits + revenus"_s,
         route::walletAdmin, &AppColorsData::success},
        {admin_icons::history, u"Journal d'activité"_s, u"Toutes les actions de la plateforme"_s,
         route::adminActivity, &AppColorsData::warning},
        {admin_icons::language, u"Page de téléchargement"_s, u"Modifier les textes de la landing"_s,
         route::adminLanding, &AppColorsData::info},
        {admin_icons::howToReg, u"Demandes d'accès"_s, u"Inscrits + afficher ou masquer le formulaire"_s,
         route::adminBeta, &AppColorsData::gold},
    };
    for (const Tile& t : tiles) {
        auto* tile = new ActionTile(t.icon, t.title, t.subtitle, {.field = t.accent, .fixed = {}},
                                    admin_icons::chevronRight, this);
        tile->setObjectName(u"tuile_"_s + t.route);
        // Copied for the handler: the tile array is local and gone by the time of a click.
        const QString name = t.route;
        connect(tile, &ActionTile::activated, this, [name] { routes::open(name); });
        // The payouts page belongs to another feature: offered once it is there.
        tile->setVisible(routes::has(t.route));
        m_page->column()->addWidget(tile);
    }
    m_page->column()->addStretch();

    m_overviewValue.bind(this, adminOverviewProvider,
                         [this](const AsyncValue<QJsonObject>& value) { showOverview(value); });
}

void AdminConsoleScreen::_refresh() {
    providers().invalidate(adminOverviewProvider);
    providers().invalidate(adminSettingsProvider);
}

// Unlike the settings panel, this also runs through the data branch during a reload: rewriting six
// labels loses nothing, whereas rebuilding rows would.
void AdminConsoleScreen::showOverview(const AsyncValue<QJsonObject>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_overview->setCurrentIndex(0);
        return;
    case AsyncDisplay::Error:
        m_overviewError->setText(u"Erreur : "_s + value.errorMessage());
        m_overview->setCurrentIndex(1);
        return;
    case AsyncDisplay::Data:
        break;
    }
    const QJsonObject overview = value.value();
    // A missing section becomes an empty object, so its amounts fall back to 0 and the page still
    // shows.
    const QJsonObject totals = overview.value(u"totals"_s).toObject();
    const QJsonObject recent = overview.value(u"last30Days"_s).toObject();
    const QJsonObject finances = overview.value(u"finances"_s).toObject();
    const MoneyFormatter money = moneyFormatter(u"FCFA"_s);
    const auto count = [](const QJsonObject& o, const QString& key) {
        return admin_ui::wholeText(admin_ui::whole(o.value(key)));
    };
    // Same order as the cards. The fourth joins two counts: 3 organisations and 12 users read "3
    // org · 12 u".
    const QStringList shown{
        count(totals, u"organizations"_s),
        count(totals, u"users"_s),
        count(totals, u"activeMembers"_s),
        count(recent, u"newOrganizations"_s) + u" org · "_s + count(recent, u"newUsers"_s) + u" u"_s,
        money.format(finances.value(u"totalRevenue"_s).toDouble(0)),
        money.format(finances.value(u"commissionEarned"_s).toDouble(0)),
    };
    for (int i = 0; i < 6; ++i)
        static_cast<admin_ui::ElidedLabel*>(m_values[i])->setFullText(shown[i]);
    // Shown once the texts are in, so the cards do not first appear blank.
    m_overview->setCurrentIndex(2);
}
