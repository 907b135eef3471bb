/*
 * Offers a newer build once per run. checkAndPrompt raises the shared g_started flag, awaits the
 * offer and passes its fields to _afficher, which has dialog build the sheet and then waits on it.
 * The forced flag travels the whole way: it swaps the "Plus tard" button for a notice and is
 * handed, inverted, to openAsDialog. Exceptions stop in checkAndPrompt, so its caller needs no
 * handling of its own.
 */
#include "features/dashboard/update_service.h"

#include "core/services/update_check.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

bool g_started = false;

constexpr char32_t kSystemUpdate = 0xe62a;
constexpr char32_t kDownload = 0xf090;

} // namespace

bool UpdateService::hasStarted() {
    return g_started;
}

void UpdateService::reset() {
    g_started = false;
}

QCoro::Task<> UpdateService::checkAndPrompt(QPointer<QWidget> context) {
    if (g_started)
        co_return;
    // Raised before the first suspension, so a second call made while the fetch is pending returns
    // at once. A failed fetch leaves it raised too: there is no retry until reset().
    g_started = true;
    try {
        const std::optional<UpdateOffer> offer =
            co_await update_check::fetchOffer(update_check::runningBuild());
        // The widget may be destroyed or hidden during the wait; the QPointer is then null, which
        // is why it is tested again here and not before the fetch.
        if (!offer || !context || !context->isVisible())
            co_return;
        co_await _afficher(offer->forced, offer->latestName, offer->notes, offer->windowsUrl);
    } catch (...) {
        // Background work: nothing is said.
    }
}

SheetScaffold* UpdateService::dialog(bool forced, const QString& latestName, const QString& notes,
                                     const QString& windowsUrl) {
    // Created without a parent; the labels below are given the sheet as theirs, so they are
    // destroyed with it.
    auto* sheet = new SheetScaffold;
    sheet->setObjectName(u"updateDialog"_s);
    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(new IconLabel(kSystemUpdate, 24, &AppColorsData::gold, sheet));
    QLabel* heading = textLabel(u"Mise à jour disponible"_s, TextStyle::TitleSmall, sheet);
    heading->setObjectName(u"updateTitle"_s);
    title->addWidget(heading, 1);
    sheet->column()->addLayout(title);
    if (!latestName.isEmpty()) {
        QLabel* version = textLabel(u"Version "_s + latestName, TextStyle::SectionTitle, sheet);
        version->setObjectName(u"updateVersion"_s);
        sheet->column()->addWidget(version);
    }
    QLabel* text =
        textLabel(notes.isEmpty() ? u"Une nouvelle version de Tavik Event est disponible."_s : notes,
                  TextStyle::BodyMuted, sheet);
    text->setObjectName(u"updateNotes"_s);
    sheet->column()->addWidget(text);
    if (forced) {
        QLabel* required =
            textLabel(u"Cette mise à jour est nécessaire pour continuer."_s, TextStyle::BodySmall, sheet);
        required->setObjectName(u"updateRequired"_s);
        required->setProperty("fieldError", true);
        sheet->column()->addWidget(required);
    } else {
        QPushButton* later = sheet->addAction(u"Plus tard"_s, u"text"_s);
        later->setObjectName(u"plusTard"_s);
        later->setProperty("tone", u"muted"_s);
        QObject::connect(later, &QPushButton::clicked, sheet, [sheet] { sheet->close(); });
    }
    // The click handler keeps its own copy of windowsUrl, because the reference ends with this
    // call. Strict parsing turns a malformed address into an invalid QUrl instead of a repaired
    // one.
    QPushButton* update = sheet->addAction(u"Mettre à jour"_s, QString());
    update->setObjectName(u"mettreAJour"_s);
    update->setIcon(materialQIcon(kDownload, AppColors::background(), 18));
    update->setProperty("tone", u"onBackground"_s);
    // Opens the download page in the browser when it is a web address; the dialog stays.
    QObject::connect(update, &QPushButton::clicked, sheet,
                     [windowsUrl] { platform::urlLauncher().openUrl(QUrl(windowsUrl, QUrl::StrictMode)); });
    return sheet;
}

QCoro::Task<> UpdateService::_afficher(bool forced, QString latestName, QString notes, QString windowsUrl) {
    SheetScaffold* sheet = dialog(forced, latestName, notes, windowsUrl);
    co_await sheet->openAsDialog(!forced);
}
