#include "core/common/StoredDamage.h"

namespace zentrol {
namespace {

std::string quoted(std::string_view text) { return "“" + std::string(text) + "”"; }

std::string opening(std::string_view what, std::string_view instead)
{
    return "Zentrol couldn’t read its " + std::string(what) + " and is " + std::string(instead) + ".";
}

}  // namespace

std::string StoredDamage::kept(std::string_view what, std::string_view instead, std::string_view keptAs)
{
    return opening(what, instead) + " It was kept as " + quoted(keptAs) + ".";
}

std::string StoredDamage::partlyKept(std::string_view what, std::string_view instead, std::string_view keptAs)
{
    return "Zentrol couldn’t read part of its " + std::string(what) + " and is " + std::string(instead) +
           ". The whole file was kept as " + quoted(keptAs) + ".";
}

std::string StoredDamage::left(std::string_view what, std::string_view path, std::string_view instead, bool plural)
{
    return "Zentrol couldn’t read its " + std::string(what) + " " + quoted(path) + " and is " + std::string(instead) +
           (plural ? ". They were left as they are." : ". It was left as it is.");
}

std::string StoredDamage::partlyLeft(std::string_view what, std::string_view path, std::string_view instead)
{
    return "Zentrol couldn’t read part of its " + std::string(what) + " " + quoted(path) + " and is " +
           std::string(instead) + ". It was left as it is.";
}

std::string StoredDamage::keptInSettings(std::string_view what, std::string_view instead, std::string_view key,
                                         bool plural, bool partly)
{
    return (partly ? "Zentrol couldn’t read part of its " + std::string(what) + " and is " + std::string(instead) + "."
                   : opening(what, instead)) +
           (plural ? " They were" : " It was") + " kept in the settings as " + quoted(key) + ".";
}

}  // namespace zentrol
