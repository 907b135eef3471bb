#pragma once

#include "ui/widgets/tap_frame.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QWidget>

class QNetworkAccessManager;

// The pictures of stored photo URLs, decoded or fetched once and kept.
// - "data:" (lower case, as written): the Base64 after the last comma, decoded
//   only when it is at most kMaxDataUrlChars long;
// - "http:" and "https:" addresses: fetched, at most kMaxDownloadBytes;
// - anything else (the empty text, "file:", another scheme) is never read: it
//   is a broken photo at once, without a request.
// A picture larger than kMaxPixels is broken too, before it is decoded.
class PhotoPictures : public QObject {
    Q_OBJECT
public:
    enum class State { Loading, Ready, Broken };
    struct Picture {
        State state = State::Broken;
        QImage image;
    };

    static PhotoPictures& instance();

    // The picture of `url` now; a network address starts loading on first ask.
    Picture picture(const QString& url);
    // The network requests started so far (tests).
    int requestsStarted() const { return m_requests; }
    // Forgets every picture (a new session; tests).
    void clear();

    static constexpr qsizetype kMaxDataUrlChars = 12 * 1024 * 1024;
    static constexpr qint64 kMaxDownloadBytes = 12 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 40'000'000;

    // The picture held by a data URL, or a null image when it cannot be shown.
    static QImage decodeDataUrl(const QString& url);
    static QImage decodeBytes(const QByteArray& bytes);

signals:
    void changed(const QString& url);

private:
    PhotoPictures();
    void fetch(const QString& url);

    QNetworkAccessManager* m_network;
    QHash<QString, Picture> m_pictures;
    int m_requests = 0;
};

// One stored photo drawn in its box: cropped to fill it (cover) or whole
// inside it (contain); the card colour while it loads; the card colour with a
// broken-picture icon when it cannot be shown.
class PhotoView : public TapFrame {
    Q_OBJECT
public:
    enum class Fit { Cover, Contain };
    explicit PhotoView(const QString& url, Fit fit = Fit::Cover, int radius = 8, QWidget* parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    PhotoPictures::State state() const;
    // A small accent disc with a star at the top right (the cover photo).
    void setStar(bool star);
    // Zoom factor for a contained photo (1 = fits the box).
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_url;
    Fit m_fit;
    int m_radius;
    bool m_star = false;
    double m_zoom = 1.0;
};
