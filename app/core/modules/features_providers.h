#pragma once

#include "core/modules/feature_flags.h"
#include "core/modules/organization_api.h"
#include "core/providers/provider.h"

// The organisation's module switches; never fails (a failure gives the empty
// map, every known module on). Screens that change a switch or the sectors
// invalidate it.
extern const FutureProvider<FeatureMap> featuresProvider;
// The organisation's primary sector key; "general" on any failure.
extern const FutureProvider<QString> primarySectorProvider;

namespace feature_flags {
// The switch map of `features` when it is loaded, else none.
std::optional<FeatureMap> loaded(const AsyncValue<FeatureMap>& features);
} // namespace feature_flags
