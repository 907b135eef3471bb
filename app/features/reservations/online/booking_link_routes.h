#pragma once

// Registers the booking-links page (route::bookingLinks).
namespace booking_link_routes {
void install();
}
