/*
 * Builds two administration pages: the list of organisations and the detail of one of them. Each
 * page binds to a provider, and its show() passes the value on to admin_ui::follow, which picks
 * the error, loading or data view; loaded records go to a RecordList, whose painter draws the
 * cards. Activating a list card opens the detail route with the id and the name. On the detail
 * page a click is matched to a button area by name, then impersonates or toggles the member. A
 * successful toggle edits no card locally: it invalidates the provider, and the new state comes
 * back through show().
 */
#include "features/admin/screens/admin_organizations_screen.h"

#include "core/api/api_exception.h"
#include "core/format/bidi_text.h"
#include "core/providers/read_again.h"
#include "features/admin/admin_actions.h"
#include "features/admin/admin_api.h"
#include "features/admin/admin_routes.h"
#include "features/admin/screens/admin_icons.h"
#include "features/admin/screens/admin_ui.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using admin_ui::CardFonts;

// A name made only of blanks counts as missing and gives way to the e-mail. An owner that is not
// an object reads as an empty one, so the result is then empty.
QString orgOwner(const QJsonObject& org) {
    const QJsonObject owner = org.value(u"owner"_s).toObject();
    const QString name = admin_ui::text(owner.value(u"name"_s)).trimmed();
    return name.isEmpty() ? admin_ui::text(owner.value(u"email"_s)) : name;
}

// The chips of a list card or of the figures card, in their order.
struct OrgChip {
    // Points to a string literal. The list card uses it as the name of the drawn area, the detail
    // page as the object name of a label.
    const char* name;
    QString text;
};

// Members and bookings get a chip even at 0, the other two only above 0: counts of 3, 0, 2 and 0
// give "3 membre(s)", "0 réservation(s)" and "2 logement(s)". The order matters, since a narrow
// list card drops chips from the end.
QList<OrgChip> orgChips(qint64 members, qint64 bookings, qint64 apartments, qint64 residences) {
    QList<OrgChip> chips{{"chip_membres", admin_ui::wholeText(members) + u" membre(s)"_s},
                         {"chip_reservations", admin_ui::wholeText(bookings) + u" réservation(s)"_s}};
    if (apartments > 0)
        chips.append({"chip_logements", admin_ui::wholeText(apartments) + u" logement(s)"_s});
    if (residences > 0)
        chips.append({"chip_residences", admin_ui::wholeText(residences) + u" résidence(s)"_s});
    return chips;
}

// One organisation of the list, painted: its name, city and chevron, its
// owner, then its chips. Names drawn: "nom", "ville", "proprietaire",
// "chip_membres", "chip_reservations", "chip_logements", "chip_residences".
class _OrgCard : public RowPainter<QJsonObject> {
public:
    // The height must add up the same steps that paint() walks down. With a title line of 20, a
    // small line of 18 and chips of 20, it is 28 + 20 + 6 + 18 + 6 + 20 = 98. A line added in
    // paint() has to be added here too, or the chips run past the panel.
    QSize size(const QFont& font) const override {
        const CardFonts f(font);
        return {300, 2 * CardFonts::kPad + f.line + CardFonts::kGap + f.smallLine + CardFonts::kGap +
                         f.chipHeight};
    }

    void paint(RowCanvas& canvas, const QJsonObject& org) const override {
        const auto [f, c, inner] = admin_ui::startCard(canvas);
        int y = inner.top();
        canvas.icon("", QRect(inner.right() - 20, y, 20, f.line), admin_icons::chevronRight, 20, c.textMuted);
        const QString city = admin_ui::text(org.value(u"city"_s));
        // The city takes the width of its text, but at most a third of the box, so that a long one
        // leaves room for the name: 90 pixels in a box of 272.
        const int cityWidth =
            city.isEmpty() ? 0 : std::min(RowCanvas::textWidth(f.small, city), inner.width() / 3);
        // Only an absent or null name becomes "Sans nom"; an empty string is drawn as it is.
        const QString name = org.contains(u"name"_s) && !org.value(u"name"_s).isNull()
                                 ? admin_ui::text(org.value(u"name"_s))
                                 : u"Sans nom"_s;
        // The 28 pixels are the chevron's 20 and a gap of 8; the other 8 separate the name from
        // the city. In a box of 272 with a city of 60, the name gets 272 - 28 - 60 - 8 = 176.
        // QRect::right() is the last pixel inside, hence the + 9 below for a gap of 8.
        const QRect title =
            canvas.text("nom", QRect(inner.left(), y, inner.width() - 28 - cityWidth - 8, f.line), name,
                        f.bold, c.textPrimary);
        if (!city.isEmpty())
            canvas.text("ville", QRect(title.right() + 9, y, cityWidth, f.line), city, f.small, c.textMuted);
        y += f.line + CardFonts::kGap;
        // Without an owner the line stays blank but y still moves on, which keeps the chips at the
        // same height on every card and agrees with the fixed size().
        if (org.value(u"owner"_s).isObject())
            canvas.text("proprietaire", QRect(inner.left(), y, inner.width(), f.smallLine), orgOwner(org),
                        f.body, c.textMuted);
        y += f.smallLine + CardFonts::kGap;
        int x = inner.left();
        for (const OrgChip& chip : orgChips(
                 admin_ui::whole(org.value(u"members"_s)), admin_ui::whole(org.value(u"bookings"_s)),
                 admin_ui::whole(org.value(u"apartments"_s)), admin_ui::whole(org.value(u"residences"_s)))) {
            // The 16 is the side padding that chip() adds to its text, and right() + 1 is the
            // first pixel outside the box. With inner.right() at 285 and x at 200, a text of 70
            // just fits (286) and one of 71 ends the loop. Later, shorter chips are not tried
            // either.
            if (x + RowCanvas::textWidth(f.chip, chip.text) + 16 > inner.right() + 1)
                break; // no room left on the card's line
            // right() is inclusive, so + 7 leaves 6 blank pixels before the next chip.
            x = admin_ui::chip(canvas, chip.name, QPoint(x, y), chip.text, c.gold, f).right() + 7;
        }
    }
};

} // namespace

// m_states wraps m_list, so the list must be built first. Members are initialised in the order the
// class declares them, not in the order written here: swapping the two declarations would hand
// over an unset pointer.
AdminOrganizationsScreen::AdminOrganizationsScreen(QWidget* parent)
    : QWidget(parent), m_list(new RecordList<QJsonObject>(std::make_unique<_OrgCard>())),
      m_states(new AsyncStateView(m_list, this)) {
    setObjectName(u"AdminOrganizationsScreen"_s);
    admin_ui::pageFrame(this, u"Organisations"_s, m_states, nullptr,
                        [] { providers().invalidate(adminOrganizationsProvider); });
    m_states->setObjectName(u"etats"_s);
    connect(m_states, &AsyncStateView::retry, this,
            [] { providers().invalidate(adminOrganizationsProvider); });
    m_list->setObjectName(u"organisations"_s);
    admin_ui::setUpList(m_list);
    // The name travels with the id, so the detail page has its title before its own data is
    // loaded. The fallback here is "Organisation", not the card's "Sans nom".
    connect(m_list, &ListView::rowActivated, this, [this](int row) {
        const QJsonObject org = m_list->record(row);
        const QJsonValue name = org.value(u"name"_s);
        routes::open(
            route::adminOrgDetail,
            {{u"id"_s, admin_ui::text(org.value(u"id"_s))},
             {u"name"_s, name.isUndefined() || name.isNull() ? u"Organisation"_s : admin_ui::text(name)}});
    });
    // Bound last, once the list and the states view are set up for whatever show() receives.
    m_orgs.bind(this, adminOrganizationsProvider,
                [this](const AsyncValue<QList<QJsonObject>>& value) { show(value); });
}

void AdminOrganizationsScreen::show(const AsyncValue<QList<QJsonObject>>& value) {
    // An empty result gets no special view: the list is shown without rows.
    admin_ui::follow(m_states, value, [this](const QList<QJsonObject>& orgs) {
        m_list->model().setRecords(orgs);
        m_states->showContent();
    });
}

namespace {

// One member of an organisation, painted: name and role chip, e-mail, last
// sign-in, and (with a user id) the "voirComme" and "basculer" buttons.
// Other names drawn: "nom", "role", "email", "connexion".
class _MemberCard : public RowPainter<QJsonObject> {
public:
    // Only an explicit false means suspended; an absent, null or non-boolean value counts as
    // active. The button's label and the direction of _toggle() both rest on this test, so they
    // agree on what a click will do.
    static bool active(const QJsonObject& membership) {
        return membership.value(u"isActive"_s) != QJsonValue(false);
    }

    // Empty when the membership has no user object or the user no id. paint() then draws no
    // buttons and memberClicked() ignores the click.
    static QString userId(const QJsonObject& membership) {
        return admin_ui::text(membership.value(u"user"_s).toObject().value(u"id"_s));
    }

    // Tries the full name, then the e-mail, then the word "Membre", so that the card's title and
    // the impersonation are given some text to show.
    static QString displayName(const QJsonObject& membership) {
        const QJsonObject user = membership.value(u"user"_s).toObject();
        const QString name = admin_ui::fullName(user);
        if (!name.isEmpty())
            return name;
        const QString email = admin_ui::text(user.value(u"email"_s));
        return email.isEmpty() ? u"Membre"_s : email;
    }

    // Depends on the font alone: room for the buttons is kept even for a member without a user id,
    // whose card has none.
    QSize size(const QFont& font) const override {
        const CardFonts f(font);
        return {300, 2 * CardFonts::kPad + f.line + 2 * (f.smallLine + CardFonts::kGap) + CardFonts::kGap +
                         f.buttonHeight};
    }

    void paint(RowCanvas& canvas, const QJsonObject& membership) const override {
        const auto [f, c, inner] = admin_ui::startCard(canvas);
        const QJsonObject user = membership.value(u"user"_s).toObject();
        int y = inner.top();
        const QString role = admin_ui::text(membership.value(u"role"_s));
        int nameRight = inner.right();
        if (!role.isEmpty()) {
            // chip() is placed by its top-left corner, so the width is worked out beforehand, with
            // the same 16 pixels of padding that chip() adds.
            const int width = std::min(RowCanvas::textWidth(f.chip, role) + 16, inner.width() / 2);
            const QRect box = admin_ui::chip(
                canvas, "role", QPoint(inner.right() + 1 - width, y + (f.line - f.chipHeight) / 2), role,
                c.gold, f);
            nameRight = box.left() - 8;
        }
        canvas.text("nom", QRect(inner.left(), y, nameRight - inner.left(), f.line), displayName(membership),
                    f.bold, c.textPrimary);
        y += f.line + CardFonts::kGap;
        canvas.text("email", QRect(inner.left(), y, inner.width(), f.smallLine),
                    admin_ui::text(user.value(u"email"_s)), f.body, c.textMuted);
        y += f.smallLine + CardFonts::kGap;
        const std::optional<QDateTime> last = admin_ui::date(user.value(u"lastLoginAt"_s));
        canvas.text("connexion", QRect(inner.left(), y, inner.width(), f.smallLine),
                    last ? u"Dernière connexion : "_s + last->toString(u"dd/MM/yyyy"_s)
                         : u"Jamais connecté"_s,
                    f.small, c.textMuted);
        y += f.smallLine + CardFonts::kGap * 2;
        if (userId(membership).isEmpty())
            return;
        admin_ui::accountButtons(canvas, inner, y, active(membership), f);
    }
};

} // namespace

// The frame, its layout and the list are created without a parent and join the widget tree in the
// body. m_states stays null until the scaffold has made its states view. The body must read
// m_orgId and m_orgName, as the parameters have been moved from.
AdminOrgDetailScreen::AdminOrgDetailScreen(QString orgId, QString orgName, QWidget* parent)
    : QWidget(parent), m_orgId(std::move(orgId)), m_orgName(std::move(orgName)), m_metrics(new QFrame),
      m_metricsColumn(new QVBoxLayout),
      m_members(new RecordList<QJsonObject>(std::make_unique<_MemberCard>())), m_states(nullptr) {
    setObjectName(u"AdminOrgDetailScreen"_s);
    // One scrolling page: the figures, the activity button and the heading
    // scroll away with the members, who then have the whole height.
    auto* page = new PageScaffold(
        this, m_orgName, {.padding = PageScaffold::Padding::fixed(0, 0, 0), .states = true, .spacing = 0});
    // Shared by the app bar's button and the error view's retry, so both drop the same provider
    // entry, the one keyed by this organisation.
    const auto reload = [this] { providers().invalidate(adminOrgDetailProvider(m_orgId)); };
    page->appBar()->addAction(refreshButton(this, reload));
    QWidget* content = page->body();
    QVBoxLayout* column = page->column();
    auto* head = new QWidget(content);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(16, 12, 16, 0);
    headColumn->setSpacing(10);
    m_metrics->setParent(head);
    m_metrics->setObjectName(u"chiffres"_s);
    m_metrics->setProperty("card", u"true"_s);
    m_metrics->setAttribute(Qt::WA_StyledBackground);
    m_metrics->setLayout(m_metricsColumn);
    m_metricsColumn->setContentsMargins(14, 12, 14, 12);
    headColumn->addWidget(m_metrics);
    auto* activity = new QPushButton(u"Activité de ce compte"_s, head);
    activity->setObjectName(u"activite"_s);
    activity->setProperty("variant", u"outlined"_s);
    activity->setIcon(materialQIcon(admin_icons::history, AppColors::of(this).gold, 18));
    connect(activity, &QPushButton::clicked, this, [this] {
        // The name is isolated so that its writing direction cannot reorder the fixed words before
        // it.
        routes::open(route::adminActivity,
                     {{u"orgId"_s, m_orgId}, {u"title"_s, QString(u"Activité · "_s + isolated(m_orgName))}});
    });
    headColumn->addWidget(activity);
    auto* heading = textLabel(u"Membres"_s, TextStyle::SectionTitle, head);
    headColumn->addWidget(heading);
    column->addWidget(head);
    m_members->setObjectName(u"membres"_s);
    admin_ui::setUpList(m_members);
    m_members->setFitsRows(true);
    connect(m_members, &ListView::rowActivated, this, &AdminOrgDetailScreen::memberClicked);
    column->addWidget(m_members);
    // Takes the height left over when there are few members, which keeps the cards right under the
    // heading.
    column->addStretch();

    m_states = page->states();
    m_states->setObjectName(u"etats"_s);
    connect(m_states, &AsyncStateView::retry, this, reload);
    // Must come after m_states is set, since show() uses it. The second argument supplies the key,
    // so the page receives only its own organisation's detail.
    m_detail.bind(
        this, adminOrgDetailProvider, [this] { return m_orgId; },
        [this](const AsyncValue<QJsonObject>& value) { show(value); });
}

void AdminOrgDetailScreen::show(const AsyncValue<QJsonObject>& value) {
    admin_ui::follow(m_states, value, [this](const QJsonObject& detail) {
        _metrics(detail);
        QList<QJsonObject> members;
        // A missing array gives no members. An entry that is not an object becomes an empty one,
        // drawn as "Membre" without buttons.
        for (const QJsonValue& m : detail.value(u"memberships"_s).toArray())
            members << m.toObject();
        m_members->model().setRecords(members);
        m_states->showContent();
    });
}

// Rebuilds the whole figures card at each load instead of updating labels, because the set of
// lines and chips depends on the data. The old content must go first, or each reload would add a
// second copy below.
void AdminOrgDetailScreen::_metrics(const QJsonObject& detail) {
    // takeAt() hands the layout item over to the caller, and deleting the item does not delete its
    // widget, so both are disposed of.
    while (QLayoutItem* item = m_metricsColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop; hiding at once keeps the old label from
            // showing among the new ones until then.
            w->hide();
            w->deleteLater();
        } else if (QLayout* l = item->layout())
            l->deleteLater();
        delete item;
    }
    // This title comes from the loaded detail, while the app bar keeps the name received from the
    // route.
    QLabel* title = textLabel(admin_ui::text(detail.value(u"name"_s)), TextStyle::TitleSmall, m_metrics);
    title->setObjectName(u"titre"_s);
    m_metricsColumn->addWidget(title);
    // A creation date that cannot be read shows no line rather than a wrong one.
    if (const std::optional<QDateTime> created = admin_ui::date(detail.value(u"createdAt"_s))) {
        QLabel* line =
            textLabel(u"Créé le "_s + created->toString(u"dd/MM/yyyy"_s), TextStyle::BodySmall, m_metrics);
        line->setObjectName(u"creeLe"_s);
        m_metricsColumn->addWidget(line);
    }
    auto* chips = new QWidget(m_metrics);
    auto* flow = new FlowLayout(chips, 6);
    const auto addChip = [&](const QString& name, const QString& text) {
        QLabel* chip = plainLabel(text, chips);
        chip->setObjectName(name);
        chip->setProperty("chip", u"gold"_s);
        flow->addWidget(chip);
    };
    // Members are counted from the array itself, as the list's ready-made number is not used here.
    // The final 0 suppresses the residences chip: 4 memberships, 12 bookings and no apartments
    // give two chips.
    for (const OrgChip& chip : orgChips(detail.value(u"memberships"_s).toArray().size(),
                                        admin_ui::whole(detail.value(u"bookingsCount"_s)),
                                        admin_ui::whole(detail.value(u"apartmentsCount"_s)), 0))
        addChip(QString::fromLatin1(chip.name), chip.text);
    if (const QJsonValue city = detail.value(u"city"_s); !city.isUndefined() && !city.isNull())
        addChip(u"chip_ville"_s, admin_ui::text(city));
    if (const QJsonValue type = detail.value(u"type"_s); !type.isUndefined() && !type.isNull())
        addChip(u"chip_type"_s, admin_ui::text(type));
    m_metricsColumn->addWidget(chips);
}

// The two names must match those accountButtons() records while painting. A click elsewhere on the
// card matches neither and does nothing.
void AdminOrgDetailScreen::memberClicked(int row) {
    const QJsonObject membership = m_members->record(row);
    const QString part = m_members->clickedPart(row, {u"voirComme"_s, u"basculer"_s});
    if (_MemberCard::userId(membership).isEmpty())
        return;
    if (part == u"voirComme")
        admin_actions::impersonateUser(this, _MemberCard::userId(membership),
                                       _MemberCard::displayName(membership));
    else if (part == u"basculer")
        _toggle(membership);
}

// The membership is taken by value because the coroutine outlives memberClicked(), whose local
// record would be gone after the first co_await. The caller drops the task; the body has already
// started by then and catches its own exceptions.
QCoro::Task<> AdminOrgDetailScreen::_toggle(QJsonObject membership) {
    // The page can be closed while the request is pending. After the co_await only self and the
    // copied orgId are used, not the members of this.
    QPointer<AdminOrgDetailScreen> self(this);
    const QString orgId = m_orgId;
    // Read before the request, so that the value sent and the message shown afterwards refer to
    // the same starting state.
    const bool wasActive = _MemberCard::active(membership);
    try {
        AdminApi api = providers().read(adminApiProvider);
        const QString userId = _MemberCard::userId(membership);
        co_await api.setActive(userId, !wasActive);
        // Done before the page is tested: the cached detail is out of date even if the page has
        // since been closed.
        providers().invalidate(adminOrgDetailProvider(orgId));
        if (admin_ui::shown(self))
            showSnackBar(wasActive ? u"Membre suspendu"_s : u"Membre réactivé"_s, SnackKind::Success,
                         kSnackDuration, self);
    } catch (...) {
        // The detail is read again when a lost answer may hide a switch
        // carried out; one refused or never sent changed nothing.
        readAgainAfterWrite(std::current_exception(), adminOrgDetailProvider(orgId));
        // Needs no test of its own, since showFailure() shows nothing once the page is gone.
        admin_ui::showFailure(self, std::current_exception());
    }
}
