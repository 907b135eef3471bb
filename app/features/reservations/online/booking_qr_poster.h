#pragma once

#include "ui/documents/document.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <optional>

// The A5 poster of a booking link: the title in a pill, the space (with the
// organisation's logo when it can be read), the link's QR code and, with a
// telephone, the band to call it.
namespace booking_qr_poster {

struct Content {
    QString espaceNom;
    std::optional<QString> logoUrl;
    std::optional<QString> phone;
    QString title;
    QString url;
};
// The poster laid out with `logo` (null: without one).
Document layout(const Content& content, const QImage& logo);
// The poster's PDF, its logo fetched first; never fails because of the logo.
QCoro::Task<QByteArray> buildBookingQrPoster(Content content);

// "reservation_<space name>.pdf": spaces kept, without anything that would
// leave its folder or that a file system refuses.
QString fileName(const QString& espaceNom);

} // namespace booking_qr_poster
