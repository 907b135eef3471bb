/*
 * Reads the device's stored role for watchers; at sign-in it changes the store before
 * invalidating, so that a reload finds the new role.
 */
#include "core/permissions/current_role.h"

#include "platform/platform.h"
#include "platform/preference_store.h"

const FutureProvider<std::optional<EmployeeRole>> currentRoleProvider{
    [](Ref) -> QCoro::Task<std::optional<EmployeeRole>> { co_return employee_model::loadCurrentRole(); }};

namespace current_role {

void signedIn(std::optional<EmployeeRole> role) {
    // No role removes the key, since a stored text always loads as some role.
    if (role)
        employee_model::saveCurrentRole(*role);
    else
        platform::preferences().remove(QLatin1String(employee_model::kCurrentRoleKey));
    providers().invalidate(currentRoleProvider);
}

} // namespace current_role
