#pragma once

#include <QObject>
#include <QString>
#include <optional>

// News about the data kept on the device that the user must hear of: a list or
// the whole store that could not be read. The core only reports; the window
// shows the message (once: whoever shows it takes it).
class DeviceDataEvents : public QObject {
    Q_OBJECT
public:
    enum class Loss {
        Lists, // damaged lists: their readable entries recovered, the rest kept aside
        Store, // the store file: set aside whole, the program starts from an empty one
    };

    static DeviceDataEvents& instance();
    static QString message(Loss loss);

    // Keeps the message until it is shown and announces it.
    void report(Loss loss);
    // The message reported and not yet shown; none once taken.
    std::optional<QString> takeUnshown();

signals:
    void reported();

private:
    DeviceDataEvents() = default;
    std::optional<QString> m_unshown;
};
