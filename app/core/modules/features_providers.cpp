/*
 * Exposes the organisation's switches and primary sector as providers over the organization
 * loaders, and turns their asynchronous state into the optional map that featureOn() takes.
 */
#include "core/modules/features_providers.h"

#include "core/api/api_client.h"

const FutureProvider<FeatureMap> featuresProvider{
    [](Ref) -> QCoro::Task<FeatureMap> { co_return co_await organization::loadFeatures(apiClient()); },
    {.autoDispose = true}};

const FutureProvider<QString> primarySectorProvider{
    [](Ref) -> QCoro::Task<QString> { co_return co_await organization::loadPrimarySector(apiClient()); },
    {.autoDispose = true}};

namespace feature_flags {

std::optional<FeatureMap> loaded(const AsyncValue<FeatureMap>& features) {
    // A value still held during a reload counts as none, so featureOn() uses its defaults
    // meanwhile.
    if (features.hasValue() && !features.isLoading())
        return features.value();
    return std::nullopt;
}

} // namespace feature_flags
