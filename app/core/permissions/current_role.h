#pragma once

#include "core/permissions/employee_role.h"
#include "core/providers/provider.h"

#include <optional>

// The role of the signed-in account as stored on the device; none for the
// organisation's own account. Kept until the session changes.
extern const FutureProvider<std::optional<EmployeeRole>> currentRoleProvider;

namespace current_role {

// A new session's role is known (none: the organisation's own account): it is
// stored, and the role is read afresh by whatever shows it.
void signedIn(std::optional<EmployeeRole> role);

} // namespace current_role
