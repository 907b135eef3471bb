#include "platform/url_launcher.h"

bool UrlLauncher::openUrl(const QUrl& url) {
    return isWebUrl(url) && launch(url);
}

bool UrlLauncher::isWebUrl(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool RecordingUrlLauncher::launch(const QUrl& url) {
    if (unavailable)
        return false;
    opened << url;
    return true;
}

QUrl whatsAppUrl(const QString& text, const QString& phone) {
    // Encoded as a URI component: everything but letters, digits and - _ . ! ~ * ' ( ).
    QByteArray link = "https://wa.me/" + QUrl::toPercentEncoding(phone);
    if (!text.isEmpty())
        link += "?text=" + QUrl::toPercentEncoding(text, "!~*'()");
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QUrl telUrl(const QString& phone) {
    QString number;
    for (const QChar c : phone) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c == QLatin1Char('+') && number.isEmpty()))
            number += c;
    }
    return QUrl(QStringLiteral("tel:") + number);
}
