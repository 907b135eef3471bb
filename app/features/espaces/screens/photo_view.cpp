/*
 * Fetches, decodes and caches pictures by URL for the whole program, and paints them in views. A
 * view asks `picture()`, which answers at once with a state and, for an unknown web address,
 * starts a download; when that ends, `changed` makes the views of this URL repaint and ask again.
 * Failures are cached too, so a broken picture is not requested on each paint. `paintEvent()` goes
 * through the same call, so a picture dropped from the cache is loaded again when it is next
 * painted.
 */
#include "features/espaces/screens/photo_view.h"

#include "core/api/network_access.h"
#include "features/espaces/espace_types.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

// Created on first use and not deleted, so a view destroyed late in the shutdown still finds it.
PhotoPictures& PhotoPictures::instance() {
    static PhotoPictures* pictures = new PhotoPictures;
    return *pictures;
}

PhotoPictures::PhotoPictures() : m_network(new NetworkAccess(this)) {}

// Downloads under way are not stopped. When one ends it finds no entry and its picture is dropped,
// but `changed` is still emitted, so a view still on that URL asks for it again.
void PhotoPictures::clear() {
    m_pictures.clear();
    m_requests = 0;
}

QImage PhotoPictures::decodeBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size is asked for before the pixels are decoded; a picture whose size cannot be told is
    // refused. The product is computed in 64 bits because 65536 × 65536 = 4294967296 does not fit
    // an `int`.
    const QSize size = reader.size();
    // Refused before decoding: a few bytes can claim a picture too large to hold.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPixels)
        return {};
    return reader.read();
}

// Takes what follows the last comma, a character base64 does not use: "data:image/png;base64,iVBO"
// gives "iVBO". The declared type is not read. The length is checked before decoding to bound the
// memory used, and one invalid character rejects the whole payload.
QImage PhotoPictures::decodeDataUrl(const QString& url) {
    const qsizetype comma = url.lastIndexOf(QLatin1Char(','));
    const QStringView payload = comma >= 0 ? QStringView(url).mid(comma + 1) : QStringView(url);
    if (payload.size() > kMaxDataUrlChars)
        return {};
    const auto decoded =
        QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return decodeBytes(*decoded);
}

PhotoPictures::Picture PhotoPictures::picture(const QString& url) {
    if (const auto it = m_pictures.constFind(url); it != m_pictures.constEnd())
        return *it;
    // Tested before the insertion, so the cache holds at most 301 entries; the next new URL
    // empties it and starts over at 1.
    if (m_pictures.size() > 300)
        m_pictures.clear(); // a long session does not keep every picture it saw
    Picture picture;
    if (url.startsWith(QLatin1String("data:"))) {
        picture.image = decodeDataUrl(url);
        picture.state = picture.image.isNull() ? State::Broken : State::Ready;
    } else {
        const QUrl address(url, QUrl::StrictMode);
        const QString scheme = address.scheme().toLower();
        // An address without a host, such as "/photos/1.jpg", or with another scheme is marked
        // broken without a request.
        if (address.isValid() && !address.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            picture.state = State::Loading;
            // Stored before the download starts: further calls then find the loading entry instead
            // of sending a second request, and the end of the download needs the entry to store
            // its result.
            m_pictures.insert(url, picture);
            fetch(url);
            return picture;
        }
        picture.state = State::Broken;
    }
    m_pictures.insert(url, picture);
    return picture;
}

void PhotoPictures::fetch(const QString& url) {
    ++m_requests;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(30000);
    // Follows redirects except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    // `total` is -1 when the server gives no length, so the bytes received are checked as well.
    // Aborting ends in `finished` with an error, which marks the picture broken.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxDownloadBytes || total > kMaxDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        Picture picture;
        if (reply->error() == QNetworkReply::NoError) {
            // Reading one byte past the limit tells a body of exactly the allowed size from a
            // longer one, which is refused.
            const QByteArray bytes = reply->read(kMaxDownloadBytes + 1);
            if (bytes.size() <= kMaxDownloadBytes)
                picture.image = decodeBytes(bytes);
        }
        picture.state = picture.image.isNull() ? State::Broken : State::Ready;
        // The entry is gone if the cache was emptied meanwhile; the late picture is then not put
        // back.
        if (m_pictures.contains(url))
            m_pictures.insert(url, picture);
        emit changed(url);
    });
}

PhotoView::PhotoView(const QString& url, Fit fit, int radius, QWidget* parent)
    : TapFrame(parent), m_url(url), m_fit(fit), m_radius(radius) {
    connect(&PhotoPictures::instance(), &PhotoPictures::changed, this, [this](const QString& changed) {
        if (changed == m_url)
            update();
    });
    PhotoPictures::instance().picture(m_url); // starts loading now
}

// Each photo starts at its fitted size. A late answer for the former URL no longer equals `m_url`
// and causes no repaint.
void PhotoView::setUrl(const QString& url) {
    m_url = url;
    m_zoom = 1.0;
    PhotoPictures::instance().picture(m_url);
    update();
}

// Not a plain read: if the picture has left the cache, this call starts loading it again.
PhotoPictures::State PhotoView::state() const {
    return PhotoPictures::instance().picture(m_url).state;
}

void PhotoView::setStar(bool star) {
    m_star = star;
    update();
}

// 1 is the size that `m_fit` gives, so the picture cannot be made smaller than that, nor larger
// than four times it.
void PhotoView::setZoom(double zoom) {
    m_zoom = std::clamp(zoom, 1.0, 4.0);
    update();
}

void PhotoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const AppColorsData& c = AppColors::of();
    const PhotoPictures::Picture picture = PhotoPictures::instance().picture(m_url);
    QPainterPath clip;
    clip.addRoundedRect(rect(), m_radius, m_radius);
    p.setClipPath(clip);
    if (picture.state == PhotoPictures::State::Ready) {
        // For a 400 × 200 picture in a 100 × 100 view, `Cover` draws 200 × 100 from x = -50 and
        // the clip cuts both sides; `Contain` draws 100 × 50 from y = 25. The zoom enlarges that
        // size around the centre.
        const QSize imageSize = picture.image.size();
        QSize drawn = imageSize.scaled(size(), m_fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding
                                                                   : Qt::KeepAspectRatio);
        drawn *= m_zoom;
        const QRect target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(),
                           drawn.height());
        p.drawImage(target, picture.image);
    } else if (m_fit == Fit::Cover || picture.state == PhotoPictures::State::Broken) {
        // A view in `Contain` mode that is still loading paints no background of its own, so what
        // lies behind it shows until the picture is ready.
        p.fillRect(rect(), c.card);
        if (picture.state == PhotoPictures::State::Broken) {
            p.setFont(materialIconFont(24));
            p.setPen(c.textMuted);
            p.drawText(rect(), Qt::AlignCenter, materialIcon(espace_icons::brokenImage));
        }
    }
    if (m_star) {
        // An 18-pixel disc set 4 pixels from the top and right edges: in a view 100 wide it runs
        // from x = 78 to 96.
        const QRect disc(width() - 4 - 18, 4, 18, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(c.gold);
        p.drawEllipse(disc);
        p.setFont(materialIconFont(12));
        p.setPen(Qt::black);
        p.drawText(disc, Qt::AlignCenter, materialIcon(0xe838)); // star
    }
}
