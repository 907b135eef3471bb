/*
 * Shows a booking link as a QR code with an editable title and phone number, and makes a poster
 * from them. Both buttons go to _pdf(), which copies the fields, waits for the organisation's
 * branding and logo, lays out the poster and hands it to sharing or printing. m_busy is set during
 * that run, so a second click meanwhile does nothing. Branding that can't be read only costs the
 * logo, while a failed layout, share or print is reported to the user.
 */
#include "features/reservations/online/screens/booking_qr_sheet.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/models/org_branding.h"
#include "core/providers/provider_container.h"
#include "core/services/network_image.h"
#include "features/reservations/online/booking_qr_poster.h"
#include "features/reservations/online/screens/online_icons.h"
#include "platform/platform.h"
#include "platform/print_service.h"
#include "platform/share_service.h"
#include "ui/documents/qr_code.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The base class is built before the members, so isolated(espaceNom) reads the name before it is
// moved into m_espaceNom.
_BookingQrSheet::_BookingQrSheet(QString url, QString espaceNom, QWidget* parent)
    : SheetScaffold(u"QR de réservation — "_s + isolated(espaceNom), parent), m_url(std::move(url)),
      m_espaceNom(std::move(espaceNom)), m_title(iconLineEdit(u"titreAffiche"_s, online_icons::qrCode)),
      m_phone(iconLineEdit(u"numero"_s, online_icons::phone)),
      m_share(new QPushButton(materialQIcon(online_icons::share, AppColors::gold(), 18), u"Partager"_s)),
      m_download(new BusyButton(u"Télécharger"_s, u"telecharger"_s,
                                materialQIcon(online_icons::download, Qt::white, 18))) {
    setObjectName(u"qrReservation"_s);
    title()->setAlignment(Qt::AlignCenter);
    QVBoxLayout* column = this->column();
    QLabel* hint =
        textLabel(u"À afficher à l'entrée. Toutes les réservations passent par ce QR ou ce numéro."_s,
                  TextStyle::BodyMuted);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);

    auto* qr = plainLabel();
    qr->setObjectName(u"qrImage"_s);
    qr->setAlignment(Qt::AlignCenter);
    // The code is scaled to 170 px inside this 190 px label, which leaves 10 px of white on each
    // side. The white is fixed rather than taken from the theme, as a scanner needs the contrast.
    qr->setFixedSize(190, 190);
    qr->setStyleSheet(u"background: white; border-radius: 14px;"_s);
    try {
        // The fast transformation picks the nearest pixel without blending, so the squares keep
        // hard edges. If encoding throws, the label stays an empty white square and the sheet
        // still opens.
        const QImage image = QrCode::encode(m_url.toUtf8(), QrCode::Level::L).image(6, 2);
        qr->setPixmap(
            QPixmap::fromImage(image).scaled(170, 170, Qt::KeepAspectRatio, Qt::FastTransformation));
    } catch (...) {
        // A link too long for a code: the poster's failure will say so.
    }
    column->addWidget(qr, 0, Qt::AlignHCenter);

    m_title->setText(u"Réservation en ligne"_s);
    m_title->setPlaceholderText(u"Titre de l'affiche"_s);
    m_title->setAccessibleName(u"Titre de l'affiche"_s);
    m_phone->setPlaceholderText(u"Ex : 07 00 00 00 00"_s);
    m_phone->setAccessibleName(u"Numéro à appeler (propriétaire)"_s);
    // A hint for on-screen keyboards; it doesn't filter what is typed on a physical one.
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(textLabel(u"Titre de l'affiche"_s, TextStyle::BodySmall));
    column->addWidget(m_title);
    column->addWidget(textLabel(u"Numéro à appeler (propriétaire)"_s, TextStyle::BodySmall));
    column->addWidget(m_phone);

    m_share->setObjectName(u"partager"_s);
    m_share->setProperty("variant", u"outlined"_s);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_share, 1);
    buttons->addWidget(m_download, 1);
    column->addLayout(buttons);
    connect(m_share, &QPushButton::clicked, this, [this] { _pdf(true); });
    connect(m_download, &QPushButton::clicked, this, [this] { _pdf(false); });

    // Loaded while the sheet is open, so that a poster seldom waits for it.
    m_branding.bind(this, orgBrandingProvider, [] {});
}

// m_busy holds back both buttons through the test in _pdf(), though only the download button shows
// the busy state.
void _BookingQrSheet::setBusy(bool busy) {
    m_busy = busy;
    m_download->setBusy(busy);
}

QCoro::Task<> _BookingQrSheet::_pdf(bool share) {
    if (m_busy)
        co_return;
    // Set before the first co_await, so that a click during the wait already meets the test above.
    setBusy(true);
    QPointer<_BookingQrSheet> self(this);
    booking_qr_poster::Content content;
    // The fields are read before the waits: later typing doesn't change this poster, and the sheet
    // may be gone by then.
    content.espaceNom = m_espaceNom;
    content.url = m_url;
    content.title = m_title->text().trimmed();
    // A number made of spaces alone counts as none, and content.phone stays unset.
    if (const QString phone = m_phone->text().trimmed(); !phone.isEmpty())
        content.phone = phone;
    // A poster printed before the branding has arrived still carries the logo.
    try {
        const QJsonObject branding = co_await providers().readFuture(orgBrandingProvider);
        if (const QString address = org_branding::logoUrl(branding); !address.isEmpty())
            content.logoUrl = address;
    } catch (...) {
        // No branding: a poster without a logo.
    }
    std::exception_ptr failure;
    QImage logo;
    if (content.logoUrl) {
        QCoro::Task<QImage> fetching = network_image::loadLogo(*content.logoUrl);
        logo = co_await std::move(fetching);
    }
    try {
        // The sheet may have been closed during the waits; then no poster is made and m_espaceNom
        // isn't touched.
        if (self) {
            const Document poster = booking_qr_poster::layout(content, logo);
            if (share)
                platform::share().shareDataAs(poster.toPdf(), booking_qr_poster::fileName(m_espaceNom));
            else
                platform::printer().print(poster.title(), poster.proposedLayout(), poster.drawer());
        }
    } catch (...) {
        // Kept until after the catch, where one test of self covers both the message and
        // setBusy().
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        showSnackBar(erreurMessage(failure), SnackKind::Error);
    // Reached after success and after a failure caught above, so the user can try again.
    setBusy(false);
}

void openBookingQrSheet(QString url, QString espaceNom) {
    auto* sheet = new _BookingQrSheet(std::move(url), std::move(espaceNom));
    sheet->openAsSheet();
}
