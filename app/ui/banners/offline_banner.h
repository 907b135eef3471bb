#pragma once

#include <QWidget>

class QLabel;
class QVariantAnimation;

// A full-width bar that opens (26 pixels) while the device is offline and
// closes when it is back online, its height moving over 250 ms.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget* parent = nullptr);

    static constexpr int kOpenHeight = 26;
    bool isOpen() const { return m_open; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setOpen(bool open);

    QLabel* m_text;
    QVariantAnimation* m_animation;
    bool m_open = false;
};
