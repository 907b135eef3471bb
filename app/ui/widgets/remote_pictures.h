#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <memory>

class QWidget;

// Pictures read from their addresses (network_image: http or https only,
// size-capped) for painted tiles and thumbnails. Each address is read once;
// the views that asked for it are repainted when the read ends, whether it
// gave a picture or not. A read that ends after this object is gone is dropped.
class RemotePictures {
public:
    enum class State { NotAsked, Loading, Ready, Failed };

    RemotePictures();

    // Starts reading `address` unless it was asked for before; `view` is
    // repainted when the read ends.
    void request(const QString& address, QWidget* view);
    State state(const QString& address) const;
    // The picture centred and cropped to fill `size`, scaled once per size;
    // null unless it is ready.
    QPixmap filled(const QString& address, const QSize& size) const;

private:
    struct Entry {
        QImage image;
        bool done = false;
        QList<QPointer<QWidget>> waiting;
        mutable QPixmap scaled;
    };
    std::shared_ptr<QHash<QString, Entry>> m_entries;
};
