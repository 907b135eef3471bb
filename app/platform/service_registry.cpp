/*
 * Keeps the process's service names in one list built on first use; the C entry point feeds it and
 * ignores a null name.
 */
#include "platform/service_registry.h"

#include "app_entry.h"

namespace platform {

bool ServiceRegistry::add(const QString& name) {
    if (name.isEmpty() || m_names.contains(name))
        return false;
    m_names.append(name);
    return true;
}

ServiceRegistry& services() {
    static ServiceRegistry registry;
    return registry;
}

} // namespace platform

void tavik_app_register_service(const char* name) {
    if (name)
        platform::services().add(QString::fromUtf8(name));
}
