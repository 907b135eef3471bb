#pragma once

#include <QString>
#include <QStringList>

// The platform services that the program hosting the library provides, by
// name and in the order the program registered them. The program registers
// them through the library's exported registration function (app_entry.h)
// before it asks for the root, so the app can rely on the list from its first
// line on. Code run without the program (tests) starts with an empty list.
namespace platform {

// Registration names shared by the program and the library.
namespace service {
inline constexpr char kNetworkConnectivity[] = "network_connectivity";
inline constexpr char kFileChooser[] = "file_chooser";
inline constexpr char kMessagingCore[] = "messaging_core";
inline constexpr char kSecureStorage[] = "secure_storage";
inline constexpr char kPermissions[] = "permissions";
inline constexpr char kPrinting[] = "printing";
inline constexpr char kShare[] = "share";
inline constexpr char kUrlLauncher[] = "url_launcher";
} // namespace service

class ServiceRegistry {
public:
    // Appends `name`. An empty name or one already registered changes nothing
    // and gives false, so a name keeps its first position.
    bool add(const QString& name);
    bool contains(const QString& name) const { return m_names.contains(name); }
    // Every registered name, in registration order.
    const QStringList& names() const { return m_names; }
    void clear() { m_names.clear(); }

private:
    QStringList m_names;
};

// The process's one registry.
ServiceRegistry& services();

} // namespace platform
