/*
 * Manages the access requests: a card with a switch for the public form and two counts, above a
 * list of request cards or a notice when there are none. Everything shown comes from one provider
 * answer, which show() spreads over the card and the list. Writes go through _run(), which lets
 * one run at a time, then reloads that answer and waits for it before the controls are freed. The
 * flag m_busy is shared with the card painter by pointer, so painting and clicks follow the same
 * state.
 */
#include "features/admin/screens/admin_beta_screen.h"

#include "core/api/api_config.h"
#include "features/admin/admin_api.h"
#include "features/admin/screens/admin_icons.h"
#include "features/admin/screens/admin_ui.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/toggle_switch.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace admin_beta {

// The site named in the texts is the host of the API's base address.
QString siteHost() {
    return ApiConfig::baseUrl().host();
}

// Keeps the ASCII digits and puts 225 before a number of exactly ten: "01 02 03 04 05" gives
// "2250102030405". Any other length passes unchanged, so "+225 01 02 03 04 05", with thirteen
// digits, isn't prefixed twice. Text without digits gives an empty string.
QString whatsAppNumber(const QString& phone) {
    QString digits;
    for (const QChar ch : phone)
        if (ch >= u'0' && ch <= u'9')
            digits += ch;
    return digits.size() == 10 ? u"225"_s + digits : digits;
}

} // namespace admin_beta

// A status that is missing, not a string or unknown reads as still to handle; "new", which the
// menu sends, takes this path too.
QString _RequestCard::statusLabel(const QJsonValue& status) {
    const QString s = status.toString();
    if (s == u"added")
        return u"Ajouté"_s;
    if (s == u"contacted")
        return u"Contacté"_s;
    if (s == u"rejected")
        return u"Refusé"_s;
    return u"À traiter"_s;
}

// Returns a pointer to a colour member rather than a colour, so that paint() picks it from the
// theme in use at that moment. The cases must stay in step with statusLabel().
QColor AppColorsData::*_RequestCard::statusColour(const QJsonValue& status) {
    const QString s = status.toString();
    if (s == u"added")
        return &AppColorsData::success;
    if (s == u"contacted")
        return &AppColorsData::info;
    if (s == u"rejected")
        return &AppColorsData::error;
    return &AppColorsData::warning;
}

// Four small lines below the name (e-mail, phone, message, date) and 9 pixels for the dividing
// line, the same as paint() moves down. A new line there needs a change here.
QSize _RequestCard::size(const QFont& font) const {
    return admin_ui::buttonCardSize(font, 4, 9);
}

void _RequestCard::paint(RowCanvas& canvas, const QJsonObject& request) const {
    using admin_ui::CardFonts;
    // Named, not bound: the lambdas below capture them.
    const admin_ui::CardStart start = admin_ui::startCard(canvas);
    const CardFonts& f = start.f;
    const AppColorsData& c = start.c;
    const QRect inner = start.inner;
    int y = inner.top();
    const QJsonValue status = request.value(u"status"_s);
    const QString label = statusLabel(status);
    const int chipWidth = RowCanvas::textWidth(f.chip, label) + 16;
    // The chip ends at the card's right edge and is centred on the name's line. Its width is
    // worked out first because the name gets what is left, less a gap of 8.
    admin_ui::chip(canvas, "statut", QPoint(inner.right() + 1 - chipWidth, y + (f.line - f.chipHeight) / 2),
                   label, c.*statusColour(status), f);
    canvas.text("nom", QRect(inner.left(), y, inner.width() - chipWidth - 8, f.line),
                admin_ui::text(request.value(u"name"_s)), f.bold, c.textPrimary);
    y += f.line + CardFonts::kGap;
    // Draws one line and moves y down, which it captures by reference, so the order of the calls
    // is the order on the card.
    const auto contactLine = [&](const char* name, char32_t icon, const QString& text, bool copyable) {
        const QRect box(inner.left(), y, inner.width(), f.smallLine);
        canvas.icon("", QRect(box.left(), y, 18, f.smallLine), icon, 16, c.textMuted);
        // The left 24 pixels hold the icon. A copyable line also keeps 24 free on the right for
        // the 6-pixel gap and the 16-pixel copy mark.
        const QRect shown =
            canvas.text("", box.adjusted(24, 0, copyable ? -24 : 0, 0), text, f.body, c.textPrimary);
        if (copyable) {
            // The mark follows the text as drawn, not the column's edge. Text 100 pixels wide
            // covers 24 to 123 from the left, so the mark starts at 130. With nothing drawn the
            // rectangle is empty and the mark goes where the text would have begun.
            const int x = (shown.isEmpty() ? box.left() + 24 : shown.right() + 1) + 6;
            canvas.icon("", QRect(x, y, 16, f.smallLine), admin_icons::copy, 14, c.textMuted);
            // The named area runs from the icon to the end of the copy mark, so a click anywhere
            // on it counts as this line.
            canvas.area(name, QRect(box.left(), y, x + 16 - box.left(), f.smallLine), text);
        } else {
            canvas.area(name, shown, text);
        }
        y += f.smallLine + CardFonts::kGap;
    };
    contactLine("ligneEmail", admin_icons::email, admin_ui::text(request.value(u"email"_s)), true);
    contactLine("lignePhone", admin_icons::phone, admin_ui::text(request.value(u"phone"_s)), true);
    // A request without a message still takes the line's height, because size() knows nothing of
    // the record and the lines below must stay in place.
    const QJsonValue message = request.value(u"message"_s);
    if (message.isString() && !message.toString().isEmpty())
        contactLine("message", admin_icons::chatBubble, message.toString(), false);
    else
        y += f.smallLine + CardFonts::kGap;
    if (const std::optional<QDateTime> at = admin_ui::date(request.value(u"createdAt"_s)))
        canvas.text("date", QRect(inner.left(), y, inner.width(), f.smallLine),
                    at->toLocalTime().toString(u"dd/MM/yyyy · HH:mm"_s), f.small, c.textMuted);
    // Moves down whether or not a date was drawn, for the same fixed height.
    y += f.smallLine + CardFonts::kGap;
    canvas.painter().fillRect(QRect(inner.left(), y + 1, inner.width(), 1), c.border);
    y += 9;
    // Read through the pointer at each paint, so a repaint is enough to grey the buttons. Their
    // areas stay registered while busy; it is cardClicked() that ignores them.
    const bool busy = m_busy && *m_busy;
    const QColor accent = busy ? c.textMuted : c.gold;
    const QColor whatsApp = busy ? c.textMuted : QColor(0xFF25D366);
    // The 60 pixels cover the gap of 8 between the buttons, the 36-pixel menu and 16 before it. An
    // inner width of 300 gives two buttons of 120, ending at 248, with the menu from 264. From 400
    // up the width stays at 170.
    const int width = std::min(170, (inner.width() - 60) / 2);
    admin_ui::button(canvas, "copierEmail", QRect(inner.left(), y, width, f.buttonHeight), admin_icons::copy,
                     u"Copier e-mail"_s, accent, f);
    admin_ui::button(canvas, "whatsapp", QRect(inner.left() + width + 8, y, width, f.buttonHeight),
                     admin_icons::chat, u"WhatsApp"_s, whatsApp, f);
    const QRect menu(inner.right() - 35, y, 36, f.buttonHeight);
    canvas.icon("", menu, admin_icons::moreVert, 20, c.textMuted);
    canvas.area("menu", menu);
}

// The painter gets the address of m_busy, so the flag must remain a member that lives as long as
// the list. m_states starts null because it wraps the content, which is put together in the body.
AdminBetaScreen::AdminBetaScreen(QWidget* parent)
    : QWidget(parent), m_switch(new ToggleSwitch), m_subtitle(textLabel({}, TextStyle::BodySmall)),
      m_total(plainLabel()), m_pending(plainLabel()), m_empty(new QWidget), m_activate(nullptr),
      m_list(new RecordList<QJsonObject>(std::make_unique<_RequestCard>(&m_busy))), m_states(nullptr) {
    setObjectName(u"AdminBetaScreen"_s);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* cardHost = new QWidget(content);
    auto* hostLayout = new QVBoxLayout(cardHost);
    hostLayout->setContentsMargins(16, 12, 16, 0);
    auto* card = new QFrame(cardHost);
    card->setProperty("card", u"true"_s);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 12, 14, 12);
    auto* switchRow = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(textLabel(u"Afficher le formulaire sur le site"_s, TextStyle::TitleMedium, card));
    m_subtitle->setObjectName(u"formulaireSousTitre"_s);
    texts->addWidget(m_subtitle);
    switchRow->addLayout(texts, 1);
    m_switch->setObjectName(u"formulaire"_s);
    // The switch shows the loaded position and moves when the reloaded answer arrives.
    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) {
        // Undoes the click's own change at once, so a failed write leaves the switch on the loaded
        // position without further work.
        m_switch->setChecked(!on);
        _run([on]() -> QCoro::Task<> {
            AdminApi api = providers().read(adminApiProvider);
            co_await api.setBetaSettings(on);
        });
    });
    switchRow->addWidget(m_switch);
    cardColumn->addLayout(switchRow);
    auto* counts = new QHBoxLayout;
    const auto stat = [&](QLabel* number, const QString& name, const QString& word) {
        number->setObjectName(name);
        setTextStyle(number, TextStyle::TitleLarge);
        counts->addWidget(number);
        counts->addWidget(textLabel(word, TextStyle::BodyMuted, card));
        counts->addSpacing(16);
    };
    stat(m_total, u"nbDemandes"_s, u"demandes"_s);
    stat(m_pending, u"nbATraiter"_s, u"à traiter"_s);
    counts->addStretch();
    cardColumn->addLayout(counts);
    hostLayout->addWidget(card);
    column->addWidget(cardHost);

    auto* lower = new QStackedWidget(content);
    m_list->setObjectName(u"demandes"_s);
    admin_ui::setUpList(m_list);
    connect(m_list, &ListView::rowActivated, this, &AdminBetaScreen::cardClicked);
    lower->addWidget(m_list);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    QLabel* none = textLabel(u"Aucune demande pour l'instant."_s, TextStyle::BodyMuted, m_empty);
    none->setObjectName(u"aucuneDemande"_s);
    none->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(none);
    m_activate =
        textLabel(u"Activez le formulaire ci-dessus : il apparaîtra sur "_s + admin_beta::siteHost() + u"."_s,
                  TextStyle::BodyMuted, m_empty);
    m_activate->setObjectName(u"activez"_s);
    m_activate->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_activate);
    emptyColumn->addStretch();
    lower->addWidget(m_empty);
    column->addWidget(lower, 1);
    // The list and the notice swap on each model reset, so this must be connected before the first
    // records arrive.
    connect(m_list->listModel(), &QAbstractItemModel::modelReset, lower, [this, lower] {
        lower->setCurrentWidget(m_list->count() > 0 ? static_cast<QWidget*>(m_list) : m_empty);
    });

    m_states = new AsyncStateView(content, this);
    m_states->setObjectName(u"etats"_s);
    connect(m_states, &AsyncStateView::retry, this,
            [] { providers().invalidate(adminBetaRequestsProvider); });
    admin_ui::pageFrame(this, u"Demandes d'accès"_s, m_states, nullptr,
                        [] { providers().invalidate(adminBetaRequestsProvider); });
    // Bound after all widgets exist, since show() reaches the labels, the switch, the list and the
    // states.
    m_answer.bind(this, adminBetaRequestsProvider,
                  [this](const AsyncValue<QJsonObject>& value) { show(value); });
}

void AdminBetaScreen::show(const AsyncValue<QJsonObject>& value) {
    admin_ui::follow(m_states, value, [this](const QJsonObject& answer) {
        _toggleCard(answer);
        QList<QJsonObject> items;
        for (const QJsonValue& item : answer.value(u"items"_s).toArray())
            items << item.toObject();
        m_list->model().setRecords(items);
        // Content is shown even without requests, so that the switch stays within reach; the
        // notice belongs to the lower part alone.
        m_states->showContent();
    });
}

void AdminBetaScreen::_toggleCard(const QJsonObject& answer) {
    // Compared with a JSON true, so a missing value, null or the string "true" counts as off.
    const bool on = answer.value(u"settings"_s).toObject().value(u"enabled"_s) == QJsonValue(true);
    m_switch->setChecked(on);
    m_subtitle->setText(on ? u"Visible sur "_s + admin_beta::siteHost() +
                                 u" (section « Recevez l'application »)"_s
                           : u"Masqué : les visiteurs ne voient pas le formulaire"_s);
    m_total->setText(admin_ui::wholeText(answer.value(u"items"_s).toArray().size()));
    // Taken from the answer's own field and not counted from the items, unlike the total above.
    const qint64 pending = admin_ui::whole(answer.value(u"pending"_s));
    m_pending->setText(admin_ui::wholeText(pending));
    // The number to handle takes the accent colour while there is any.
    setStyleProperty(m_pending, "priceLabel", pending > 0);
}

void AdminBetaScreen::setBusy(bool busy) {
    m_busy = busy;
    m_switch->setEnabled(!busy);
    // The cards have no widgets of their own to disable, so they are repainted to pick up the new
    // flag.
    m_list->viewport()->update();
}

// The action is taken by value because its lambda may be a coroutine that reads its captures after
// suspending; the copy in this frame keeps them alive until it ends. A call made while another
// runs ends at once and does nothing.
QCoro::Task<> AdminBetaScreen::_run(std::function<QCoro::Task<>()> action) {
    if (m_busy)
        co_return;
    // The screen may be closed during an await, so it is reached through this pointer afterwards.
    QPointer<AdminBetaScreen> self(this);
    setBusy(true);
    try {
        co_await action();
        providers().invalidate(adminBetaRequestsProvider);
        // Waiting for the fresh answer keeps the controls blocked until the new state is there. A
        // reload that fails lands in the same catch as a failed write.
        co_await providers().readFuture(adminBetaRequestsProvider);
    } catch (...) {
        if (admin_ui::shown(self))
            showSnackBar(admin_ui::failureLine(u"Erreur"_s, std::current_exception()), SnackKind::Error,
                         kSnackDuration, self);
    }
    // Reached after success and failure alike, so an error can't leave the screen blocked.
    if (self)
        self->setBusy(false);
}

void AdminBetaScreen::_copy(const QString& label, const QString& text) {
    platform::clipboard().setText(text);
    showSnackBar(label + u" copié : "_s + text, SnackKind::Neutral, kSnackDuration, this);
}

void AdminBetaScreen::_openWhatsApp(const QString& phone) {
    if (!platform::urlLauncher().openBuiltUrl(whatsAppUrl(QString(), admin_beta::whatsAppNumber(phone))))
        showSnackBar(u"Impossible d'ouvrir WhatsApp."_s, SnackKind::Error, kSnackDuration, this);
}

QMenu* AdminBetaScreen::_menuFor(const QJsonObject& request) {
    auto* menu = new QMenu(this);
    menu->setObjectName(u"menuDemande"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Copied now, as a reload may replace the record while the menu is open.
    const QString id = admin_ui::text(request.value(u"id"_s));
    // Each second value is both the action's object name and what is sent as the status, except
    // "delete", which selects the DELETE request instead.
    const std::pair<QString, QString> entries[] = {{u"Marquer : contacté"_s, u"contacted"_s},
                                                   {u"Marquer : accès envoyé"_s, u"added"_s},
                                                   {u"Marquer : refusé"_s, u"rejected"_s},
                                                   {u"Remettre à traiter"_s, u"new"_s},
                                                   {u"Supprimer"_s, u"delete"_s}};
    for (const auto& [label, value] : entries) {
        QAction* action = menu->addAction(label);
        action->setObjectName(value);
        // The init-capture makes a plain copy of the structured binding, which C++17 doesn't let a
        // lambda capture by name. The inner lambda copies both again, as the menu and its actions
        // are gone once it closes.
        connect(action, &QAction::triggered, this, [this, id, value = value] {
            _run([id, value]() -> QCoro::Task<> {
                AdminApi api = providers().read(adminApiProvider);
                if (value == u"delete")
                    co_await api.deleteBetaRequest(id);
                else
                    co_await api.setBetaStatus(id, value);
            });
        });
    }
    return menu;
}

void AdminBetaScreen::cardClicked(int row) {
    const QJsonObject request = m_list->record(row);
    // Lists the parts that react; a click elsewhere, such as on the message or the status chip,
    // matches no branch below. The two contact lines are tested before m_busy, so copying from
    // them works during a write, while the buttons and the menu wait.
    const QString part = m_list->clickedPart(
        row, {u"ligneEmail"_s, u"lignePhone"_s, u"copierEmail"_s, u"whatsapp"_s, u"menu"_s});
    const QString email = admin_ui::text(request.value(u"email"_s));
    if (part == u"ligneEmail")
        _copy(u"E-mail"_s, email);
    else if (part == u"lignePhone")
        _copy(u"Numéro"_s, admin_ui::text(request.value(u"phone"_s)));
    else if (m_busy)
        return; // the actions wait for the running one
    else if (part == u"copierEmail")
        _copy(u"E-mail"_s, email);
    else if (part == u"whatsapp")
        _openWhatsApp(admin_ui::text(request.value(u"phone"_s)));
    else if (part == u"menu") {
        QMenu* menu = _menuFor(request);
        const QRect box = m_list->paintedRow(row).value(u"menu"_s).rect;
        // The painted box is in viewport coordinates, so it is mapped to the screen to open the
        // menu just under its icon. popup() returns at once, and the choice arrives through the
        // actions' signals.
        menu->popup(m_list->viewport()->mapToGlobal(box.bottomLeft()));
    }
}
