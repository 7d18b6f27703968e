#include "Zentrol/Live/SharedModels.h"

namespace zentrol {

namespace {

std::optional<SharedModels>& slot()
{
    static std::optional<SharedModels> models;
    return models;
}

}  // namespace

const std::optional<SharedModels>& SharedModels::current() { return slot(); }

void SharedModels::set(SharedModels models)
{
    if (!slot()) slot() = models;
}

void SharedModels::clear() { slot().reset(); }

}  // namespace zentrol
