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
    // The number is the path: a leading "+" means nothing else there and stays as typed.
    QByteArray link = "https://wa.me/" + QUrl::toPercentEncoding(phone, "+");
    // The text is encoded as a URI component: everything but letters, digits and - _ . ! ~ * ' ( ),
    // so a "+" in it is never read as a space.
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
