#include "core/cli/ZentrolCLIInstall.h"

#include <filesystem>

#include "core/common/PathText.h"
#include "core/common/TextSplit.h"
#include "core/process/ShellQuote.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;

bool existsAt(std::string_view path)
{
    std::error_code ec;
    return fs::symlink_status(fs::path(path), ec).type() != fs::file_type::not_found && !ec;
}

// A shell `case` on what the link at the path points to: `ours` for a link
// to the command inside an app, `otherwise` for anything else, nothing there
// included.
std::string byDestination(const std::string& quotedLink, std::string_view ours, std::string_view otherwise)
{
    return "case \"$(/usr/bin/readlink " + quotedLink + " 2>/dev/null)\" in *" +
           std::string(ZentrolCLIInstall::bundledToolSuffix) + ") " + std::string(ours) + " ;; *) " +
           std::string(otherwise) + " ;; esac";
}

bool inFolder(std::string_view link, std::string_view folder)
{
    return ZentrolCLIInstall::standardized(ZentrolPaths::folderOf(link)) == ZentrolCLIInstall::standardized(folder);
}

}  // namespace

std::string ZentrolCLIInstall::standardized(std::string_view path)
{
    std::string result = PathText::standardized(path, ZentrolPaths::homeFolder());
    constexpr std::string_view privatePrefix = "/private/";
    if (result.starts_with(privatePrefix)) {
        const std::string rest = result.substr(privatePrefix.size() - 1);
        if (existsAt(rest)) return rest;
    }
    return result;
}

ZentrolCLIInstall::LinkState ZentrolCLIInstall::linkState(std::string_view link, std::string_view target)
{
    std::error_code ec;
    const fs::path destination = fs::read_symlink(fs::path(link), ec);
    if (ec) return existsAt(link) ? LinkState(Foreign{}) : LinkState(Absent{});
    std::string text = destination.string();
    if (!text.starts_with('/')) text = ZentrolPaths::join(ZentrolPaths::folderOf(link), text);
    const std::string resolved = standardized(text);
    if (resolved == standardized(target)) return Installed{};
    if (resolved.ends_with(bundledToolSuffix)) return Stale{resolved};
    return Foreign{};
}

std::error_code ZentrolCLIInstall::install(std::string_view link, std::string_view target)
{
    std::error_code ec;
    fs::create_directories(fs::path(ZentrolPaths::folderOf(link)), ec);
    if (ec) return ec;
    const LinkState state = linkState(link, target);
    if (std::holds_alternative<Installed>(state)) return {};
    if (std::holds_alternative<Foreign>(state)) return std::make_error_code(std::errc::file_exists);
    if (std::holds_alternative<Stale>(state)) {
        fs::remove(fs::path(link), ec);
        if (ec) return ec;
    }
    fs::create_symlink(fs::path(target), fs::path(link), ec);
    return ec;
}

std::error_code ZentrolCLIInstall::uninstall(std::string_view link, std::string_view target)
{
    const LinkState state = linkState(link, target);
    if (!std::holds_alternative<Installed>(state) && !std::holds_alternative<Stale>(state)) return {};
    std::error_code ec;
    fs::remove(fs::path(link), ec);
    return ec;
}

std::string ZentrolCLIInstall::shellQuoted(std::string_view text) { return ShellQuote::singleQuoted(text); }

std::optional<std::string> ZentrolCLIInstall::installCommand(std::string_view link, std::string_view target,
                                                             std::string_view systemFolder)
{
    if (!inFolder(link, systemFolder)) return std::nullopt;
    const std::string quotedLink = shellQuoted(link);
    const std::string quotedTarget = shellQuoted(target);
    // Only a link of ours is replaced. Otherwise the link is made without
    // force, so whatever appeared at the path since the check (a file, a
    // folder, another link) makes ln fail rather than be overwritten.
    const std::string link_ = byDestination(quotedLink, "/bin/ln -sfn " + quotedTarget + " " + quotedLink,
                                            "/bin/ln -sT " + quotedTarget + " " + quotedLink);
    return "/bin/mkdir -p " + shellQuoted(ZentrolPaths::folderOf(link)) + " && " + link_;
}

std::optional<std::string> ZentrolCLIInstall::uninstallCommand(std::string_view link, std::string_view systemFolder)
{
    if (!inFolder(link, systemFolder)) return std::nullopt;
    const std::string quotedLink = shellQuoted(link);
    return byDestination(quotedLink, "/bin/rm -f " + quotedLink, ":");
}

bool ZentrolCLIInstall::isOnPath(std::string_view folder, const std::optional<std::string>& path)
{
    const std::string wanted = standardized(folder);
    const std::string value = path.value_or("");
    for (const auto piece : TextSplit::split(value, ":", TextSplit::Empty::drop))
        if (standardized(piece) == wanted) return true;
    return false;
}

}  // namespace zentrol
