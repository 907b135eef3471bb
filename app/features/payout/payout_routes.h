#pragma once

namespace payout_routes {
// The receiving account, the wallet, the deposits and the administrators' pages.
void install();
} // namespace payout_routes
