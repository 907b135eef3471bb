#pragma once

class FakeBackend;

// The digital menu's settings and figures for the two demo spaces ("esp-1",
// "esp-2"): analytics over 7, 30 and 90 days with busy hours and best sellers,
// reviews, the pickup, loyalty and showcase settings, and promo codes.
void seedMenuSettings(FakeBackend& backend);
