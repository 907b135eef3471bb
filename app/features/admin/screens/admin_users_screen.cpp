/*
 * Searches user accounts, lists them as painted cards and acts on the card clicked. A search fills
 * m_results and hands the same records to the list's model; the card painter reads their JSON
 * fields when it draws, and a click is matched by the name of the painted part. m_loading, m_error
 * and m_results hold the view state, and refresh() turns them into the page shown, so a search
 * calls it after changing them. Both coroutines can outlive the screen, hence the QPointer each
 * one checks before it touches members after a wait.
 */
#include "features/admin/screens/admin_users_screen.h"

#include "core/format/bidi_text.h"
#include "core/providers/provider_container.h"
#include "features/admin/admin_actions.h"
#include "features/admin/admin_api.h"
#include "features/admin/screens/admin_icons.h"
#include "features/admin/screens/admin_ui.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

bool _UserCard::active(const QJsonObject& user) {
    // Only a JSON true counts as active: a missing field, null, 1 or "true" all read as suspended.
    return user.value(u"isActive"_s) == QJsonValue(true);
}

QString _UserCard::displayName(const QJsonObject& user) {
    const QString name = admin_ui::fullName(user);
    return name.isEmpty() ? admin_ui::text(user.value(u"email"_s)) : name;
}

QString _UserCard::contact(const QJsonObject& user) {
    const QString email = admin_ui::text(user.value(u"email"_s));
    const QString phone = admin_ui::text(user.value(u"phone"_s));
    if (phone.isEmpty())
        return email;
    // Isolating each part keeps right-to-left text in one from reordering the other around the
    // dot.
    return isolated(email) + u" · "_s + isolated(phone);
}

QSize _UserCard::size(const QFont& font) const {
    // The size depends on the font and not on the record, so paint() has to fit every user in the
    // same height.
    return admin_ui::buttonCardSize(font, 2, admin_ui::CardFonts::kGap);
}

void _UserCard::paint(RowCanvas& canvas, const QJsonObject& user) const {
    using admin_ui::CardFonts;
    const auto [f, c, inner] = admin_ui::startCard(canvas);
    int y = inner.top();
    const bool isActive = active(user);
    const QString state = isActive ? u"ACTIF"_s : u"SUSPENDU"_s;
    const bool admin = user.value(u"isPlatformAdmin"_s) == QJsonValue(true);
    // Width kept free for the badges, so that a long name cannot push them off the card: 16 beyond
    // each chip's text, plus 6 between the two. With texts 50 and 40 wide that is 50 + 16 + 40 +
    // 16 + 6 = 128, and an inner width of 300 leaves 300 - 128 - 8 = 164 for the name.
    const int badges = RowCanvas::textWidth(f.chip, state) + 16 +
                       (admin ? RowCanvas::textWidth(f.chip, u"ADMIN"_s) + 16 + 6 : 0);
    // Centres the chips on the name's line: a line of 20 and a chip of 16 give an offset of 2.
    const int chipY = y + (f.line - f.chipHeight) / 2;
    const QRect name = canvas.text("nom", QRect(inner.left(), y, inner.width() - badges - 8, f.line),
                                   displayName(user), f.bold, c.textPrimary);
    // The badges follow the rectangle returned for the name, not the width offered to it.
    // QRect::right() is left + width - 1, hence the + 1: a name at 16 that is 100 wide has right()
    // 115, and the first badge starts at 124. The 7 after the "ADMIN" chip is likewise that 1 plus
    // the gap of 6 counted above.
    int x = (name.isEmpty() ? inner.left() : name.right() + 1) + 8;
    if (admin)
        x = admin_ui::chip(canvas, "badgeAdmin", QPoint(x, chipY), u"ADMIN"_s, c.gold, f).right() + 7;
    admin_ui::chip(canvas, "badgeEtat", QPoint(x, chipY), state, isActive ? c.success : c.error, f);
    y += f.line + CardFonts::kGap;
    canvas.text("contact", QRect(inner.left(), y, inner.width(), f.smallLine), contact(user), f.body,
                c.textMuted);
    y += f.smallLine + CardFonts::kGap;
    const QJsonArray memberships = user.value(u"memberships"_s).toArray();
    if (!memberships.isEmpty() && memberships.first().toObject().contains(u"organization"_s))
        canvas.text("organisation", QRect(inner.left(), y, inner.width(), f.smallLine),
                    admin_ui::text(
                        memberships.first().toObject().value(u"organization"_s).toObject().value(u"name"_s)),
                    f.small, c.textMuted);
    // The organisation's line is skipped over even when nothing was drawn on it, so the buttons
    // stay at the same height on every card.
    y += f.smallLine + CardFonts::kGap * 2;
    admin_ui::accountButtons(canvas, inner, y, isActive, f);
}

AdminUsersScreen::AdminUsersScreen(QWidget* parent)
    : QWidget(parent), m_field(iconLineEdit(u"recherche"_s, admin_icons::search)), m_errorLabel(plainLabel()),
      m_body(new QStackedWidget), m_list(new RecordList<QJsonObject>(std::make_unique<_UserCard>())) {
    setObjectName(u"AdminUsersScreen"_s);
    auto* top = new QWidget;
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(16, 12, 16, 4);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    m_field->setPlaceholderText(u"Email, nom ou téléphone…"_s);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { _search(); });
    row->addWidget(m_field, 1);
    auto* go = new QPushButton(top);
    go->setObjectName(u"rechercher"_s);
    go->setToolTip(u"Rechercher"_s);
    go->setIcon(materialQIcon(admin_icons::arrowForward, Qt::white, 20));
    connect(go, &QPushButton::clicked, this, [this] { _search(); });
    row->addWidget(go);
    column->addLayout(row);
    m_errorLabel->setObjectName(u"erreur"_s);
    m_errorLabel->setWordWrap(true);
    followPalette(m_errorLabel,
                  [](const AppColorsData& c) { return u"color: %1;"_s.arg(cssColor(c.error)); });
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);

    m_body->setObjectName(u"corps"_s);
    auto* spinner = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinner);
    spinnerLayout->addWidget(new ProgressRing(28, 3, QColor(), spinner), 0, Qt::AlignCenter);
    // refresh() selects the pages by number, so the order of the addWidget calls matters: 0 is the
    // spinner, 1 the hint, 2 the list.
    m_body->addWidget(spinner);
    QLabel* hint = textLabel(u"Recherchez un utilisateur."_s, TextStyle::BodyMuted);
    hint->setObjectName(u"invite"_s);
    hint->setAlignment(Qt::AlignCenter);
    m_body->addWidget(hint);
    m_list->setObjectName(u"utilisateurs"_s);
    admin_ui::setUpList(m_list);
    connect(m_list, &ListView::rowActivated, this, [this](int index) {
        // A click on any other part of the card matches neither name and does nothing.
        const QString part = m_list->clickedPart(index, {u"voirComme"_s, u"basculer"_s});
        const QJsonObject user = m_list->record(index);
        if (part == u"voirComme")
            admin_actions::impersonateUser(this, admin_ui::text(user.value(u"id"_s)),
                                           _UserCard::displayName(user));
        else if (part == u"basculer")
            _toggleActive(index);
    });
    m_body->addWidget(m_list);
    admin_ui::pageFrame(this, u"Utilisateurs"_s, m_body, top, {});
    refresh();
}

void AdminUsersScreen::refresh() {
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    // Loading takes precedence over results already held. The error label is independent of the
    // page: after a failed search the earlier results come back under the message. An empty answer
    // shows the same hint as a screen not searched yet.
    if (m_loading)
        m_body->setCurrentIndex(0);
    else if (m_results.isEmpty())
        m_body->setCurrentIndex(1);
    else
        m_body->setCurrentIndex(2);
}

QCoro::Task<> AdminUsersScreen::_search() {
    const QString text = m_field->text().trimmed();
    // Counted after trimming, so " a " is refused. Returning here leaves m_searches alone, and a
    // search still running stays the current one.
    if (text.size() < 2) {
        m_error = u"Saisissez au moins 2 caractères."_s;
        refresh();
        co_return;
    }
    QPointer<AdminUsersScreen> self(this);
    // Numbers this search. If search 2 starts while 1 is waiting, 1 finds 1 != 2 on its return and
    // leaves without touching m_loading, which by then belongs to search 2.
    const quint64 search = ++m_searches;
    m_loading = true;
    m_error.reset();
    refresh();
    try {
        AdminApi api = providers().read(adminApiProvider);
        QList<QJsonObject> found = co_await api.searchUsers(text);
        // The pointer is tested first, because the comparison reads a member of the screen.
        if (!self || search != self->m_searches)
            co_return;
        m_results = std::move(found);
        m_list->model().setRecords(m_results);
    } catch (...) {
        if (!self || search != self->m_searches)
            co_return;
        m_error = admin_ui::failureText(std::current_exception());
    }
    m_loading = false;
    refresh();
}

QCoro::Task<> AdminUsersScreen::_toggleActive(int row) {
    QPointer<AdminUsersScreen> self(this);
    // Everything needed is read before the dialog opens: a search finishing meanwhile can replace
    // the rows, so after the wait the user is found again by id, never by row.
    const QJsonObject user = m_list->record(row);
    const QString id = admin_ui::text(user.value(u"id"_s));
    const bool wasActive = _UserCard::active(user);
    const QString title = wasActive ? u"Suspendre ce compte ?"_s : u"Réactiver ce compte ?"_s;
    const QString text = wasActive ? u"L'utilisateur ne pourra plus se connecter jusqu'à réactivation."_s
                                   : u"L'utilisateur pourra de nouveau se connecter."_s;
    const QString action = wasActive ? u"Suspendre"_s : u"Réactiver"_s;
    const QString variant = wasActive ? u"danger"_s : u"success"_s;
    const bool yes = co_await admin_actions::confirm(title, text, action, variant);
    if (!yes || !self)
        co_return;
    try {
        AdminApi api = providers().read(adminApiProvider);
        co_await api.setActive(id, !wasActive);
        if (!self)
            co_return;
        // The card takes the new state where it stands now; the search is not repeated.
        for (QJsonObject& shown : self->m_results)
            if (admin_ui::text(shown.value(u"id"_s)) == id)
                shown.insert(u"isActive"_s, !wasActive);
        // The edit was made in m_results, so the model is given the records again. If the user has
        // left the results, no record was changed.
        self->m_list->model().setRecords(self->m_results);
        if (admin_ui::shown(self))
            showSnackBar(wasActive ? u"Compte suspendu"_s : u"Compte réactivé"_s, SnackKind::Success,
                         kSnackDuration, self);
    } catch (...) {
        admin_ui::showFailure(self, std::current_exception());
    }
}
