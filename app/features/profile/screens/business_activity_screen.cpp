#include "features/profile/screens/business_activity_screen.h"

#include "core/api/api_client.h"
#include "core/modules/features_providers.h"
#include "features/profile/screens/business_activity_sector_card.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/palette_style.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

MonActiviteScreen::MonActiviteScreen(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_errorLabel(new QLabel(this)),
      m_saveButton(new BusyButton(QStringLiteral("Enregistrer"), 52, this)) {
    const QString title = QStringLiteral("Mon activité");
    setWindowTitle(title);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppBar(title, this));
    page->addWidget(m_stack, 1);

    auto* loading = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(28, 2.5, AppColors::of(this).gold, loading), 0,
                             Qt::AlignCenter);
    m_stack->addWidget(loading);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 28);
    column->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Quels sont vos métiers ?"), body);
    setTextStyle(heading, TextStyle::TitleLarge);
    auto* line = new QLabel(QStringLiteral("Cochez un ou plusieurs secteurs. Les fonctions de l'application "
                                           "s'activent aussitôt, sans réinstaller."),
                            body);
    line->setWordWrap(true);
    setTextStyle(line, TextStyle::BodySmall);
    column->addWidget(heading);
    column->addWidget(line);
    for (const SectorInfo& sector : sectors::all()) {
        const auto mark = sector.key == QLatin1String(sectors::kGeneral) ? SectorCard::Mark::Radio
                                                                         : SectorCard::Mark::CheckBox;
        auto* card = new SectorCard(sector, mark, body);
        connect(card, &SectorCard::tapped, this, &MonActiviteScreen::_toggle);
        m_cards.append(card);
        column->addWidget(card);
    }
    m_errorLabel->setParent(body);
    m_errorLabel->setObjectName(QStringLiteral("activityError"));
    m_errorLabel->setWordWrap(true);
    followPalette(m_errorLabel, [](const AppColorsData& c) {
        return QStringLiteral("color: %1; font-size: 13px;").arg(cssColor(c.error));
    });
    column->addWidget(m_errorLabel);
    m_saveButton->setParent(body);
    column->addWidget(m_saveButton);
    column->addStretch();
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    scroll->setWidget(body);
    m_stack->addWidget(scroll);

    refresh();
    _load();
}

void MonActiviteScreen::refresh() {
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    for (SectorCard* card : std::as_const(m_cards))
        card->setSelected(m_selected.contains(card->key()));
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_saveButton->setBusy(m_saving);
}

QCoro::Task<> MonActiviteScreen::_load() {
    QPointer<MonActiviteScreen> self(this);
    std::optional<QStringList> loaded;
    try {
        SectorsApi api(apiClient());
        const QJsonObject answer = co_await api.get();
        loaded = organization::sectorKeys(answer);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (loaded)
        m_selected = *loaded;
    else
        m_error = QStringLiteral("Impossible de charger vos secteurs.");
    m_loading = false;
    refresh();
}

void MonActiviteScreen::_toggle(const QString& key) {
    const QString general = QLatin1String(sectors::kGeneral);
    if (key == general) {
        m_selected = {general};
    } else {
        m_selected.removeAll(general);
        if (m_selected.contains(key))
            m_selected.removeAll(key);
        else
            m_selected.append(key);
    }
    refresh();
}

QCoro::Task<> MonActiviteScreen::_save() {
    if (m_saving)
        co_return;
    if (m_selected.isEmpty()) {
        m_error = QStringLiteral("Choisissez au moins un secteur.");
        refresh();
        co_return;
    }
    m_saving = true;
    m_error.reset();
    refresh();
    QPointer<MonActiviteScreen> self(this);
    const QStringList keys = m_selected;
    bool saved = false;
    try {
        SectorsApi api(apiClient());
        co_await api.set(keys);
        saved = true;
    } catch (...) {
    }
    if (saved) {
        providers().invalidate(featuresProvider);
        showSnackBar(QStringLiteral("Activité mise à jour ✓"), SnackKind::Success, kSnackDuration);
        if (self)
            if (Navigator* nav = navigatorKey(); nav && nav->currentPage() == self)
                nav->pop(true);
    }
    if (!self)
        co_return;
    if (!saved)
        m_error = QStringLiteral("Échec de l'enregistrement. Réessayez.");
    m_saving = false;
    refresh();
}
