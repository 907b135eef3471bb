/*
 * Shows activity log entries as painted cards in a list. The screen binds to the activity provider
 * under its organisation id, or under none for the whole platform; each loaded answer replaces the
 * list's records, and the tile painter draws them from the raw JSON. Retry and the page's refresh
 * both invalidate that same provider entry, and the new answer comes back through the binding.
 */
#include "features/admin/screens/admin_activity_screen.h"

#include "core/format/bidi_text.h"
#include "features/admin/admin_api.h"
#include "features/admin/screens/admin_icons.h"
#include "features/admin/screens/admin_ui.h"
#include "ui/kit/async_state_view.h"

#include <QFontMetrics>

using namespace Qt::StringLiterals;

// An action without a translation is shown under its raw name, and an empty one as "Action", so
// the line is not left blank.
QString _LogTile::_label(const QString& action) {
    static const QHash<QString, QString> labels{{u"ADMIN_IMPERSONATE"_s, u"Impersonation admin"_s},
                                                {u"CREATE"_s, u"Création"_s},
                                                {u"UPDATE"_s, u"Modification"_s},
                                                {u"DELETE"_s, u"Suppression"_s},
                                                {u"LOGIN"_s, u"Connexion"_s}};
    if (action.isEmpty())
        return u"Action"_s;
    return labels.value(action, action);
}

char32_t _LogTile::_iconFor(const QString& action) {
    static const QHash<QString, char32_t> icons{{u"ADMIN_IMPERSONATE"_s, admin_icons::visibility},
                                                {u"CREATE"_s, admin_icons::addCircle},
                                                {u"UPDATE"_s, admin_icons::edit},
                                                {u"DELETE"_s, admin_icons::delete_},
                                                {u"LOGIN"_s, admin_icons::login}};
    return icons.value(action, admin_icons::history);
}

// The user's full name is preferred and the e-mail stands in when it is empty. With type "Order"
// and user "Awa" the line reads "Order · Awa"; with neither, value(0) on the empty list gives an
// empty string.
QString _LogTile::_details(const QJsonObject& entry) {
    QStringList details;
    if (const QString type = admin_ui::text(entry.value(u"entityType"_s)); !type.isEmpty())
        details << type;
    if (const QJsonValue user = entry.value(u"user"_s); user.isObject()) {
        const QString name = admin_ui::fullName(user.toObject());
        details << (name.isEmpty() ? admin_ui::text(user.toObject().value(u"email"_s)) : name);
    }
    if (details.size() < 2)
        return details.value(0);
    return isolatedEach(details, u" · "_s);
}

// Must match the steps in paint(): 12 pixels of padding above and below, the bold line, then two
// small lines, each after a gap of 2. With a line of 18 and a small line of 14 that is 24 + 18 +
// 32 = 74.
QSize _LogTile::size(const QFont& font) const {
    const admin_ui::CardFonts f(font);
    return {300, 2 * 12 + f.line + 2 * (f.smallLine + 2)};
}

void _LogTile::paint(RowCanvas& canvas, const QJsonObject& entry) const {
    const admin_ui::CardFonts f(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    const QRect inner = admin_ui::cardPanel(canvas).adjusted(-2, -2, 2, 2);
    const QString action = admin_ui::text(entry.value(u"action"_s));
    const QRect square(inner.left(), inner.top(), 36, 36);
    canvas.panel(square, 10, admin_ui::tint(c.gold, 0.12));
    canvas.icon("icone", square, _iconFor(action), 20, c.gold);
    // QRect::right() is the last pixel inside, so for a square starting at 0 it is 35 and the text
    // starts at 48, leaving 12 pixels after the icon.
    const int left = square.right() + 13;
    const int width = inner.right() + 1 - left;
    int y = inner.top();
    canvas.text("libelle", QRect(left, y, width, f.line), _label(action), f.bold, c.textPrimary);
    y += f.line + 2;
    canvas.text("details", QRect(left, y, width, f.smallLine), _details(entry), f.body, c.textMuted);
    y += f.smallLine + 2;
    // The time written in the entry, without a change of time zone.
    if (const std::optional<QDateTime> at = admin_ui::date(entry.value(u"createdAt"_s)))
        canvas.text("date", QRect(left, y, width, f.smallLine), at->toString(u"dd/MM/yyyy · HH:mm"_s),
                    f.small, c.textMuted);
}

// m_states wraps m_list, so m_list must stay declared before it in the class: members are
// initialised in declaration order.
AdminActivityScreen::AdminActivityScreen(std::optional<QString> orgId, std::optional<QString> title,
                                         QWidget* parent)
    : QWidget(parent), m_orgId(std::move(orgId)),
      m_list(new RecordList<QJsonObject>(std::make_unique<_LogTile>())),
      m_states(new AsyncStateView(m_list, this)) {
    setObjectName(u"AdminActivityScreen"_s);
    admin_ui::pageFrame(this, title.value_or(u"Activité"_s), m_states, nullptr, [this] { reload(); });
    m_states->setObjectName(u"etats"_s);
    m_states->setEmpty(admin_icons::history, u"Aucune activité enregistrée."_s);
    connect(m_states, &AsyncStateView::retry, this, [this] { reload(); });
    m_list->setObjectName(u"journal"_s);
    admin_ui::setUpList(m_list);
    m_list->setRowGap(8);
    // Bound last, because show() uses the list and the states set up above.
    m_log.bind(
        this, adminActivityProvider, [this] { return m_orgId; },
        [this](const AsyncValue<QList<QJsonObject>>& value) { show(value); });
}

void AdminActivityScreen::reload() {
    // Drops the entry for this id alone; other organisations' logs are kept.
    providers().invalidate(adminActivityProvider(m_orgId));
}

void AdminActivityScreen::show(const AsyncValue<QList<QJsonObject>>& value) {
    admin_ui::follow(m_states, value, [this](const QList<QJsonObject>& entries) {
        // The records are replaced even when there are none, so old rows don't remain behind the
        // empty state.
        m_list->model().setRecords(entries);
        if (entries.isEmpty())
            m_states->showEmpty();
        else
            m_states->showContent();
    });
}
