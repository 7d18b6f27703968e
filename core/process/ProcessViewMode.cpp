#include "core/process/ProcessViewMode.h"

namespace zentrol {

std::string_view rawValue(ProcessViewMode mode)
{
    switch (mode) {
    case ProcessViewMode::flat: return "flat";
    case ProcessViewMode::tree: return "tree";
    case ProcessViewMode::apps: return "apps";
    }
    return "flat";
}

std::string_view title(ProcessViewMode mode)
{
    switch (mode) {
    case ProcessViewMode::flat: return "List";
    case ProcessViewMode::tree: return "Tree";
    case ProcessViewMode::apps: return "Apps";
    }
    return "List";
}

std::string_view symbolName(ProcessViewMode mode)
{
    switch (mode) {
    case ProcessViewMode::flat: return "list.bullet";
    case ProcessViewMode::tree: return "list.bullet.indent";
    case ProcessViewMode::apps: return "square.stack.3d.up";
    }
    return "list.bullet";
}

std::string_view helpText(ProcessViewMode mode)
{
    switch (mode) {
    case ProcessViewMode::flat: return "Show every process as its own row";
    case ProcessViewMode::tree: return "Group processes under their parent";
    case ProcessViewMode::apps: return "Group helper processes under the app they belong to";
    }
    return "";
}

}  // namespace zentrol
