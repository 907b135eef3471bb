#pragma once

// The finance screen as the accountant's "Finance" tab, which the "Plus" hub's
// "Finance" entry opens as a page too.
namespace finance_routes {
void install();
}
