/*
 * Edits the texts of the public download page, with one input per text and a single save for all
 * of them. Each load goes through show() to _sync(), which lays out headings and labels afresh but
 * reuses the inputs kept by key in m_fields, so typing survives a reload. Saving collects the
 * inputs, sends them together and invalidates the provider, which leads back to the same path.
 */
#include "features/admin/screens/admin_landing_screen.h"

#include "features/admin/admin_api.h"
#include "features/admin/screens/admin_icons.h"
#include "features/admin/screens/admin_ui.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Builds the frame only: the column stays empty until the first load, when _sync() fills it. The
// binding comes last because show() needs the state view and the failure label.
AdminLandingScreen::AdminLandingScreen(QWidget* parent)
    : QWidget(parent), m_content(new QWidget), m_column(new QVBoxLayout), m_failure(nullptr), m_save(nullptr),
      m_states(nullptr) {
    setObjectName(u"AdminLandingScreen"_s);
    auto* page = new QVBoxLayout(m_content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* banner = new QFrame(m_content);
    banner->setObjectName(u"bandeau"_s);
    followPalette(banner, [](const AppColorsData& c) {
        return u"QFrame#bandeau { background: %1; border: none; }"_s.arg(cssColor(withAlpha(c.gold, 0.10)));
    });
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 10, 16, 10);
    bannerRow->addWidget(new IconLabel(admin_icons::info, 20, &AppColorsData::gold, banner), 0, Qt::AlignTop);
    bannerRow->addWidget(
        textLabel(u"Modifie les textes de la page publique de téléchargement. Vide un champ pour "
                  "revenir au texte par défaut."_s,
                  TextStyle::BodyMedium, banner),
        1);
    page->addWidget(banner);

    auto* scroll = new QScrollArea(m_content);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    body->setLayout(m_column);
    m_column->setContentsMargins(20, 16, 20, 24);
    m_column->setSpacing(8);
    // Only holds the place until the first load; _sync() clears the column, this stretch included,
    // and adds its own at the end.
    m_column->addStretch();
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    auto* bottom = new QWidget(m_content);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 12);
    m_save =
        new BusyButton(u"Enregistrer"_s, u"enregistrer"_s, materialQIcon(admin_icons::save, Qt::white, 18));
    m_save->setLook(BusyButton::Look::Leading);
    connect(m_save, &QPushButton::clicked, this, [this] { _save(); });
    bottomRow->addStretch();
    bottomRow->addWidget(m_save);
    page->addWidget(bottom);

    // A failed load: the text and the failure, no retry and no save.
    auto* failed = new QWidget;
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch();
    QLabel* failedTitle = textLabel(u"Impossible de charger les textes."_s, TextStyle::BodyMuted, failed);
    failedTitle->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(failedTitle);
    m_failure = textLabel({}, TextStyle::BodySmall, failed);
    m_failure->setObjectName(u"echec"_s);
    m_failure->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(m_failure);
    failedColumn->addStretch();

    m_states = new AsyncStateView(m_content, this);
    m_states->setObjectName(u"etats"_s);
    // The empty slot is free for failures because a load that returns no rows still goes to the
    // content view.
    m_states->setEmptyWidget(failed);
    admin_ui::pageFrame(this, u"Page de téléchargement"_s, m_states, nullptr, {});
    m_rows.bind(this, adminLandingProvider,
                [this](const AsyncValue<QList<QJsonObject>>& value) { show(value); });
}

void AdminLandingScreen::show(const AsyncValue<QList<QJsonObject>>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_states->showLoading();
        return;
    case AsyncDisplay::Error:
        // Shown in the page's own failure view, which has no "Réessayer".
        m_failure->setText(value.errorMessage());
        m_states->showEmpty();
        return;
    case AsyncDisplay::Data:
        // During a reload the rows are still the previous ones, so the layout is left alone until
        // the new ones arrive.
        if (!value.isLoading())
            _sync(value.value());
        m_states->showContent();
    }
}

void AdminLandingScreen::_sync(const QList<QJsonObject>& rows) {
    QStringList order;
    QHash<QString, QList<QJsonObject>> groups;
    for (const QJsonObject& row : rows) {
        const QString key = admin_ui::text(row.value(u"key"_s));
        // Has to be filled before the layout loop below, as _field() takes its placeholder from
        // here.
        m_defaults.insert(key, admin_ui::text(row.value(u"def"_s)));
        const QString group = admin_ui::text(row.value(u"group"_s));
        // The list keeps the groups in the order first met, which the hash alone would lose.
        if (!groups.contains(group))
            order << group;
        groups[group] << row;
    }
    // The fields stay (with what they hold); only the layout around them is redone.
    while (m_column->count() > 0) {
        QLayoutItem* item = m_column->takeAt(0);
        // Null for the spacing and the stretch, which are layout items without a widget.
        if (QWidget* w = item->widget()) {
            w->hide();
            // Headings and labels are made anew each time and can go; an input is only hidden,
            // since m_fields still points to it.
            if (!m_fields.values().contains(w))
                w->deleteLater();
        }
        // takeAt() hands the item over to the caller. Deleting it does not delete the widget it
        // held.
        delete item;
    }
    for (const QString& group : order) {
        QLabel* heading = plainLabel(group.toUpper());
        heading->setObjectName(u"groupe"_s);
        followPalette(heading, [](const AppColorsData& c) {
            return u"color: %1; font-size: 12px; font-weight: 700; letter-spacing: 1px;"_s.arg(
                cssColor(c.gold));
        });
        heading->setContentsMargins(0, 12, 0, 2);
        m_column->addWidget(heading);
        for (const QJsonObject& row : groups.value(group)) {
            QLabel* label = textLabel(admin_ui::text(row.value(u"label"_s)), TextStyle::TitleMedium);
            m_column->addWidget(label);
            QWidget* field = _field(row);
            m_column->addWidget(field);
            // Needed for a reused input: the clearing loop hid it explicitly, and adding it to a
            // layout does not undo that.
            field->show();
        }
    }
    m_column->addSpacing(72); // room under the last field
    m_column->addStretch();
}

// Creates the input on the first sight of a key and returns the same one afterwards. The row's
// value is read only at creation, so a later load refreshes the placeholder but never overwrites
// the text.
QWidget* AdminLandingScreen::_field(const QJsonObject& row) {
    const QString key = admin_ui::text(row.value(u"key"_s));
    QWidget* field = m_fields.value(key);
    if (!field) {
        const QString value = admin_ui::text(row.value(u"value"_s));
        // Only a JSON true gives the multi-line editor; a missing value, 1 or "true" gives a
        // single line.
        if (row.value(u"multiline"_s) == QJsonValue(true)) {
            auto* edit = new QPlainTextEdit(value);
            setVisibleLines(edit, 2, 8);
            field = edit;
        } else {
            field = new QLineEdit(value);
        }
        field->setObjectName(u"texte_"_s + key);
        m_fields.insert(key, field);
    }
    // The placeholder appears when the input is empty, so clearing a text shows the default it
    // returns to.
    const QString hint = m_defaults.value(key);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setPlaceholderText(hint);
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(field))
        multi->setPlaceholderText(hint);
    return field;
}

// Hides the two input types from _save(). An unknown key finds a null pointer, both casts fail on
// it, and the result is an empty string.
QString AdminLandingScreen::textOf(const QString& key) const {
    QWidget* field = m_fields.value(key);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* multi = qobject_cast<QPlainTextEdit*>(field))
        return multi->toPlainText();
    return {};
}

QCoro::Task<> AdminLandingScreen::_save() {
    // The flag is raised before the first wait, so a second click during a save stops here.
    if (m_saving)
        co_return;
    QPointer<AdminLandingScreen> self(this);
    m_saving = true;
    m_save->setBusy(true);
    m_save->setLabel(u"Enregistrement…"_s, materialQIcon(admin_icons::save, Qt::white, 18));
    QMap<QString, QString> content;
    // Sends every input, changed or not. A text of blanks only becomes "" and is still sent, since
    // an empty text is how the default is asked for.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        content.insert(it.key(), textOf(it.key()).trimmed());
    try {
        AdminApi api = providers().read(adminApiProvider);
        co_await api.saveLanding(content);
        // Done even if the page has been closed meanwhile: the provider does not belong to it.
        providers().invalidate(adminLandingProvider);
        if (admin_ui::shown(self))
            showSnackBar(u"Textes enregistrés — visibles au prochain chargement de la page."_s,
                         SnackKind::Success, kSnackDuration, self);
    } catch (...) {
        // Nothing is invalidated on failure; the inputs keep what was typed, ready for another
        // try.
        if (admin_ui::shown(self))
            showSnackBar(admin_ui::failureLine(u"Échec"_s, std::current_exception()), SnackKind::Error,
                         kSnackDuration, self);
    }
    // Success and failure both arrive here, and the lines below touch members, so a deleted page
    // must leave first.
    if (!self)
        co_return;
    m_saving = false;
    m_save->setLabel(u"Enregistrer"_s, materialQIcon(admin_icons::save, Qt::white, 18));
    m_save->setBusy(false);
}
