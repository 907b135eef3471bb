#pragma once

// The notifications page, opened by the dashboard's bell.
namespace notifications_routes {
void install();
}
