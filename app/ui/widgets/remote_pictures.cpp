/*
 * Keeps one entry per address in a shared hash: request() creates it and starts a coroutine that
 * fills it, while state() and filled() only look it up. The coroutine holds the hash weakly, so a
 * pending read does not keep it alive. Finished entries stay, failed ones included, so a failed
 * address is not read again.
 */
#include "ui/widgets/remote_pictures.h"

#include "core/services/network_image.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

RemotePictures::RemotePictures() : m_entries(std::make_shared<QHash<QString, Entry>>()) {}

void RemotePictures::request(const QString& address, QWidget* view) {
    const auto it = m_entries->find(address);
    if (it != m_entries->end()) {
        if (!it->done && view && !it->waiting.contains(view))
            it->waiting.append(view);
        return;
    }
    Entry& entry = (*m_entries)[address];
    if (view)
        entry.waiting.append(view);
    // The lambda captures nothing: its parameters are copied into the coroutine frame and so
    // outlive this call.
    [](std::weak_ptr<QHash<QString, Entry>> entries, QString address) -> QCoro::Task<> {
        const QImage image = co_await network_image::load(QUrl(address));
        const std::shared_ptr<QHash<QString, Entry>> alive = entries.lock();
        if (!alive)
            co_return;
        // Looked up again after the wait, because requests made meanwhile may have rehashed the
        // table and moved the entry.
        Entry& done = (*alive)[address];
        done.image = image;
        done.done = true;
        for (const QPointer<QWidget>& view : std::exchange(done.waiting, {}))
            if (view)
                view->update();
    }(m_entries, address);
}

RemotePictures::State RemotePictures::state(const QString& address) const {
    const auto it = m_entries->constFind(address);
    if (it == m_entries->cend())
        return State::NotAsked;
    if (!it->done)
        return State::Loading;
    return it->image.isNull() ? State::Failed : State::Ready;
}

QPixmap RemotePictures::filled(const QString& address, const QSize& size) const {
    const auto it = m_entries->constFind(address);
    if (it == m_entries->cend() || it->image.isNull() || size.isEmpty())
        return {};
    // One size is cached per address. A 400x200 picture asked for at 100x100 is scaled to 200x100,
    // then cropped from x = 50.
    if (it->scaled.size() != size) {
        const QImage image = it->image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QPoint corner((image.width() - size.width()) / 2, (image.height() - size.height()) / 2);
        it->scaled = QPixmap::fromImage(image.copy(QRect(corner, size)));
    }
    return it->scaled;
}
