#include "platform/tools/NetworkSetupStandIn.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/common/AsciiText.h"
#include "core/common/AtomicFile.h"
#include "core/common/Numeric.h"
#include "core/common/ZentrolPaths.h"
#include "platform/linux/GSettingsListing.h"
#include "platform/linux/LinuxRouteTable.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {
namespace {

using Context = NetworkSetupStandIn::Context;
using Port = NetworkSetupStandIn::Port;
using ProxyState = NetworkSetupStandIn::ProxyState;

constexpr int etherType = 1;  // ARPHRD_ETHER
constexpr int64_t stateVersion = 1;
constexpr uint64_t maxStateBytes = 1u << 20;
constexpr std::string_view gnomeProxy = "org.gnome.system.proxy";

std::string portKind(const NetworkDevice& d)
{
    if (d.isWireless) return "Wi-Fi";
    if (d.driver == "ipheth") return "iPhone USB";
    if (d.driver == "bnep" || d.name.starts_with("bnep")) return "Bluetooth PAN";
    return "Ethernet";
}

std::vector<std::string> routedInterfaces(const SystemRoots& roots)
{
    std::vector<std::string> names;
    for (const bool v6 : {false, true})
        for (const auto& route : LinuxRouteTable::defaultRoutes(roots.proc, v6))
            if (std::find(names.begin(), names.end(), route.interface) == names.end())
                names.push_back(route.interface);
    return names;
}

// The services as -listnetworkserviceorder lists them.
std::vector<Port> orderedServices(const Context& context)
{
    return NetworkSetupStandIn::serviceOrder(
        NetworkSetupStandIn::hardwarePorts(NetworkDeviceReader::read(context.roots.sys)), routedInterfaces(context.roots));
}

StandInOutput failure(std::string_view message) { return {std::string(message), {}, 1}; }

StandInOutput listAllHardwarePorts(const std::vector<std::string>&, const Context& context)
{
    return {NetworkSetupStandIn::renderHardwarePorts(
                NetworkSetupStandIn::hardwarePorts(NetworkDeviceReader::read(context.roots.sys))),
            {}, 0};
}

StandInOutput listNetworkServiceOrder(const std::vector<std::string>&, const Context& context)
{
    return {NetworkSetupStandIn::renderServiceOrder(
                NetworkSetupStandIn::hardwarePorts(NetworkDeviceReader::read(context.roots.sys)),
                routedInterfaces(context.roots)),
            {}, 0};
}

// GNOME's proxy settings, through gsettings; none when gsettings or the
// schema is missing.
class DesktopProxy {
public:
    explicit DesktopProxy(const Context& context) : context_(context) {}

    std::optional<GSettingsListing> read() const
    {
        if (!context_.desktop) return std::nullopt;
        const ToolResult result = run({"list-recursively", std::string(gnomeProxy)});
        if (!result.succeeded()) return std::nullopt;
        auto listing = GSettingsListing::parse(result.standardOutput);
        if (!listing.contains(gnomeProxy, "mode")) return std::nullopt;
        return listing;
    }

    void set(const std::string& schema, const std::string& key, const std::string& value) const
    {
        run({"set", schema, key, value});
    }

private:
    ToolResult run(std::vector<std::string> arguments) const
    {
        ToolRequest request{"gsettings", std::move(arguments)};
        request.environment = context_.desktopEnvironment;
        request.timeoutSeconds = 2;
        request.maxOutputBytes = 1u << 20;
        return context_.desktop->run(request);
    }

    const Context& context_;
};

std::string child(std::string_view protocol) { return std::string(gnomeProxy) + "." + std::string(protocol); }

// A service that was never set here starts from GNOME's settings when it is
// the one they belong to, so that putting it back restores them.
ServiceProxySettings fromDesktop(const GSettingsListing& listing)
{
    const bool manual = listing.string(gnomeProxy, "mode") == "manual";
    const auto slot = [&](std::string_view protocol) {
        ProxySlot s;
        s.host = listing.string(child(protocol), "host").value_or("");
        s.port = listing.integer(child(protocol), "port").value_or(0);
        s.enabled = manual && !s.host.empty() && s.port > 0;
        return s;
    };
    ServiceProxySettings settings{slot("http"), slot("https")};
    // Like a Mac's, a proxy in use that wants a password is reported, so that
    // Zentrol leaves it alone.
    settings.web.authenticated =
        settings.web.enabled && listing.boolean(child("http"), "use-authentication").value_or(false);
    return settings;
}

// One `gsettings set`: schema, key and value.
using DesktopWrite = std::array<std::string, 3>;

// GNOME has one switch for all protocols: manual while either slot is on,
// and back to the mode it had before once both are off. A slot that is off
// keeps its server there only while nothing is on. Switching back puts
// GNOME's own servers back as they were too, and the slots that are off take
// them, so that what the service reports is what GNOME has again.
std::vector<DesktopWrite> desktopWrites(const GSettingsListing& listing, ServiceProxySettings& settings,
                                        ProxyState& state)
{
    using Server = NetworkSetupStandIn::DesktopServer;
    const auto server = [&](std::string_view protocol) {
        return Server{listing.string(child(protocol), "host").value_or(""),
                      listing.integer(child(protocol), "port").value_or(0)};
    };
    const std::string mode = listing.string(gnomeProxy, "mode").value_or("none");
    const bool anyOn = settings.web.enabled || settings.secureWeb.enabled;
    std::string newMode = mode;
    std::optional<std::pair<Server, Server>> serversBack;
    if (anyOn) {
        if (mode != "manual") {
            state.desktopModeBefore = mode;
            state.desktopServersBefore = std::pair{server("http"), server("https")};
        }
        newMode = "manual";
    } else if (mode == "manual") {
        newMode = state.desktopModeBefore.value_or("none");
        serversBack = state.desktopServersBefore;
        state.desktopModeBefore.reset();
        state.desktopServersBefore.reset();
    }
    if (serversBack) {
        for (auto [slot, before] : {std::pair{&settings.web, &serversBack->first},
                                    std::pair{&settings.secureWeb, &serversBack->second}}) {
            slot->host = before->host;
            slot->port = before->port;
        }
    }
    std::vector<DesktopWrite> writes;
    for (const auto& [protocol, slot] : {std::pair{"http", &settings.web}, std::pair{"https", &settings.secureWeb}}) {
        const bool shown = slot->enabled || !anyOn;
        writes.push_back({child(protocol), "host", GSettingsListing::quoted(shown ? slot->host : std::string())});
        writes.push_back({child(protocol), "port", std::to_string(shown ? std::clamp<int64_t>(slot->port, 0, 65535) : 0)});
    }
    writes.push_back({std::string(gnomeProxy), "mode", GSettingsListing::quoted(newMode)});
    return writes;
}

struct Loaded {
    ProxyState state;
    std::optional<std::string> error;
};

Loaded loadState(const Context& context)
{
    if (context.proxyStateFile.empty()) return {{}, "** Error: Zentrol has no place for its proxy settings.\n"};
    const auto file = AtomicFile::readStored(context.proxyStateFile, maxStateBytes);
    if (!file && file.error().code == ENOENT) return {};
    if (!file) return {{}, "** Error: Zentrol couldn’t read its proxy settings file.\n"};
    auto state = ProxyState::decode(file->bytes);
    // A damaged file is left for the user to look at, never overwritten.
    if (!state) return {{}, "** Error: Zentrol’s proxy settings file is damaged.\n"};
    return {std::move(*state), std::nullopt};
}

// Whether the service exists, and whether it is the one that carries the
// default route (the first enabled one).
struct ServiceLookup {
    bool exists = false;
    bool isPrimary = false;
};

ServiceLookup lookUp(const Context& context, std::string_view service)
{
    ServiceLookup out;
    bool primaryTaken = false;
    for (const auto& port : orderedServices(context)) {
        const bool primary = port.device.isUp && !primaryTaken;
        primaryTaken = primaryTaken || port.device.isUp;
        if (port.name == service) return {true, primary};
    }
    return out;
}

ServiceProxySettings currentSettings(const ProxyState& state, const std::string& service, bool isPrimary,
                                     const std::optional<GSettingsListing>& desktop)
{
    if (const auto it = state.services.find(service); it != state.services.end()) return it->second;
    if (isPrimary && desktop) return fromDesktop(*desktop);
    return {};
}

enum class Slot { web, secureWeb };

ProxySlot& slotOf(ServiceProxySettings& settings, Slot slot)
{
    return slot == Slot::web ? settings.web : settings.secureWeb;
}

StandInOutput getProxy(Slot slot, const std::vector<std::string>& arguments, const Context& context)
{
    if (arguments.size() != 1) return failure(NetworkSetupStandIn::invalidParameters);
    const auto service = lookUp(context, arguments[0]);
    if (!service.exists) return failure(NetworkSetupStandIn::invalidParameters);
    const Loaded loaded = loadState(context);
    if (loaded.error) return failure(*loaded.error);
    const bool seeded = service.isPrimary && !loaded.state.services.contains(arguments[0]);
    const auto desktop = seeded ? DesktopProxy(context).read() : std::nullopt;
    ServiceProxySettings settings = currentSettings(loaded.state, arguments[0], service.isPrimary, desktop);
    return {NetworkSetupStandIn::renderProxy(slotOf(settings, slot)), {}, 0};
}

std::optional<bool> onOff(std::string_view text)
{
    const std::string lower = AsciiText::lowercased(text);
    if (lower == "on") return true;
    if (lower == "off") return false;
    return std::nullopt;
}

// A host the report can print on its one line.
bool isHostText(std::string_view host)
{
    return !host.empty() &&
           std::none_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

// Validates, checks for root, then changes one service and writes the state
// file before GNOME's settings follow.
StandInOutput change(const Context& context, const std::string& service,
                     const std::function<void(ServiceProxySettings&)>& edit)
{
    const auto lookup = lookUp(context, service);
    if (!lookup.exists) return failure(NetworkSetupStandIn::invalidParameters);
    if (context.demandsRoot) return failure(NetworkSetupStandIn::needsAdministrator);
    Loaded loaded = loadState(context);
    if (loaded.error) return failure(*loaded.error);

    const DesktopProxy desktop(context);
    const auto listing = lookup.isPrimary ? desktop.read() : std::nullopt;
    ServiceProxySettings settings = currentSettings(loaded.state, service, lookup.isPrimary, listing);
    edit(settings);
    const auto writes = listing ? desktopWrites(*listing, settings, loaded.state) : std::vector<DesktopWrite>();
    loaded.state.services[service] = settings;

    if (const auto folder = AtomicFile::createDirectories(ZentrolPaths::folderOf(context.proxyStateFile), 0700); !folder)
        return failure("** Error: " + folder.error().message() + "\n");
    if (const auto written = AtomicFile::write(context.proxyStateFile, loaded.state.encoded(), 0600); !written)
        return failure("** Error: " + written.error().message() + "\n");
    for (const auto& [schema, key, value] : writes) desktop.set(schema, key, value);
    return {};
}

StandInOutput setProxy(Slot slot, const std::vector<std::string>& arguments, const Context& context)
{
    // SERVICE HOST PORT [on|off [USER PASSWORD]]; the password is not kept.
    if (arguments.size() < 3 || arguments.size() > 6 || arguments.size() == 5)
        return failure(NetworkSetupStandIn::invalidParameters);
    const auto port = Numeric::parseDecimal(arguments[2]);
    const auto authenticated = arguments.size() > 3 ? onOff(arguments[3]) : std::optional<bool>(false);
    if (!isHostText(arguments[1]) || !port || *port < 1 || *port > 65535 || !authenticated)
        return failure(NetworkSetupStandIn::invalidParameters);
    return change(context, arguments[0], [&](ServiceProxySettings& settings) {
        slotOf(settings, slot) = ProxySlot{true, arguments[1], *port, *authenticated};
    });
}

StandInOutput setProxyState(Slot slot, const std::vector<std::string>& arguments, const Context& context)
{
    const auto on = arguments.size() == 2 ? onOff(arguments[1]) : std::nullopt;
    if (!on) return failure(NetworkSetupStandIn::invalidParameters);
    return change(context, arguments[0], [&](ServiceProxySettings& settings) { slotOf(settings, slot).enabled = *on; });
}

template <auto Operation, Slot Which>
StandInOutput onSlot(const std::vector<std::string>& arguments, const Context& context)
{
    return Operation(Which, arguments, context);
}

}  // namespace

const std::vector<NetworkSetupStandIn::Command>& NetworkSetupStandIn::commands()
{
    static const std::vector<Command> table = {
        {"-listallhardwareports", listAllHardwarePorts},
        {"-listnetworkserviceorder", listNetworkServiceOrder},
        {"-getwebproxy", onSlot<getProxy, Slot::web>},
        {"-getsecurewebproxy", onSlot<getProxy, Slot::secureWeb>},
        {"-setwebproxy", onSlot<setProxy, Slot::web>},
        {"-setsecurewebproxy", onSlot<setProxy, Slot::secureWeb>},
        {"-setwebproxystate", onSlot<setProxyState, Slot::web>},
        {"-setsecurewebproxystate", onSlot<setProxyState, Slot::secureWeb>},
    };
    return table;
}

StandInOutput NetworkSetupStandIn::run(const std::vector<std::string>& arguments, const Context& context)
{
    if (!arguments.empty())
        for (const auto& command : commands())
            if (arguments[0] == command.name)
                return command.run(std::vector<std::string>(arguments.begin() + 1, arguments.end()), context);
    return StandInOutput::failure(
        "Error: unknown command" + (arguments.empty() ? std::string() : " " + arguments[0]) + ".\n", 1);
}

std::vector<NetworkSetupStandIn::Port> NetworkSetupStandIn::hardwarePorts(const std::vector<NetworkDevice>& devices)
{
    std::vector<Port> ports;
    std::map<std::string, int> seen;
    for (const auto& d : devices) {
        if (!d.isPhysical || (d.type != etherType && !d.isWireless)) continue;
        const std::string kind = portKind(d);
        const int count = ++seen[kind];
        ports.push_back({count == 1 ? kind : kind + " " + std::to_string(count), d});
    }
    return ports;
}

std::string NetworkSetupStandIn::renderHardwarePorts(const std::vector<Port>& ports)
{
    std::string out = "\n";
    for (const auto& p : ports)
        out += "Hardware Port: " + p.name + "\nDevice: " + p.device.name +
               "\nEthernet Address: " + p.device.address.value_or("N/A") + "\n\n";
    out += "VLAN Configurations\n===================\n";
    return out;
}

std::vector<NetworkSetupStandIn::Port> NetworkSetupStandIn::serviceOrder(const std::vector<Port>& ports,
                                                                         const std::vector<std::string>& routedFirst)
{
    std::vector<Port> ordered = ports;
    const auto rank = [&](const Port& p) {
        const auto it = std::find(routedFirst.begin(), routedFirst.end(), p.device.name);
        return it == routedFirst.end() ? routedFirst.size() : static_cast<size_t>(it - routedFirst.begin());
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Port& a, const Port& b) { return rank(a) < rank(b); });
    return ordered;
}

std::string NetworkSetupStandIn::renderServiceOrder(const std::vector<Port>& ports,
                                                    const std::vector<std::string>& routedFirst)
{
    std::string out = "An asterisk (*) denotes that a network service is disabled.\n";
    int number = 0;
    for (const auto& p : serviceOrder(ports, routedFirst)) {
        out += (p.device.isUp ? "(" + std::to_string(++number) + ") " : std::string("(*) ")) + p.name + "\n";
        out += "(Hardware Port: " + p.name + ", Device: " + p.device.name + ")\n\n";
    }
    return out;
}

std::string NetworkSetupStandIn::renderProxy(const ProxySlot& slot)
{
    return fmt::format("Enabled: {}\nServer: {}\nPort: {}\nAuthenticated Proxy Enabled: {}\n",
                       slot.enabled ? "Yes" : "No", slot.host, slot.port, slot.authenticated ? 1 : 0);
}

std::string NetworkSetupStandIn::ProxyState::encoded() const
{
    nlohmann::json servicesJSON = nlohmann::json::object();
    for (const auto& [name, settings] : services) servicesJSON[name] = settings;
    nlohmann::json j{{"version", stateVersion}, {"services", std::move(servicesJSON)}};
    if (desktopModeBefore) j["desktopModeBefore"] = *desktopModeBefore;
    if (desktopServersBefore) {
        const auto server = [](const DesktopServer& s) { return nlohmann::json{{"host", s.host}, {"port", s.port}}; };
        j["desktopServersBefore"] = {{"http", server(desktopServersBefore->first)},
                                     {"https", server(desktopServersBefore->second)}};
    }
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<NetworkSetupStandIn::ProxyState> NetworkSetupStandIn::ProxyState::decode(std::string_view bytes)
{
    try {
        const auto j = nlohmann::json::parse(bytes);
        if (j.at("version") != stateVersion || !j.at("services").is_object()) return std::nullopt;
        ProxyState state;
        for (const auto& [name, settings] : j.at("services").items())
            state.services.emplace(name, settings.get<ServiceProxySettings>());
        if (const auto mode = j.find("desktopModeBefore"); mode != j.end()) state.desktopModeBefore = mode->get<std::string>();
        if (const auto servers = j.find("desktopServersBefore"); servers != j.end()) {
            const auto server = [](const nlohmann::json& s) {
                return DesktopServer{s.at("host").get<std::string>(), s.at("port").get<int64_t>()};
            };
            state.desktopServersBefore = std::pair{server(servers->at("http")), server(servers->at("https"))};
        }
        return state;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<NetworkSetupStandIn::Invoker> NetworkSetupStandIn::pkexecInvoker(const Environment& environment,
                                                                               uid_t effectiveUID)
{
    const auto it = environment.find("PKEXEC_UID");
    if (effectiveUID != 0 || it == environment.end()) return std::nullopt;
    const auto uid = Numeric::parseDecimal(it->second);
    if (!uid || *uid <= 0 || *uid > 0xFFFFFFFE) return std::nullopt;
    const passwd* user = ::getpwuid(static_cast<uid_t>(*uid));
    if (!user || !user->pw_name || !user->pw_dir) return std::nullopt;
    return Invoker{user->pw_uid, user->pw_gid, user->pw_name, user->pw_dir};
}

bool NetworkSetupStandIn::becomeInvoker(const Invoker& invoker)
{
    if (::initgroups(invoker.name.c_str(), invoker.gid) != 0) return false;
    if (::setresgid(invoker.gid, invoker.gid, invoker.gid) != 0) return false;
    if (::setresuid(invoker.uid, invoker.uid, invoker.uid) != 0) return false;
    // Root must be gone for good: getting it back has to fail.
    return ::geteuid() == invoker.uid && ::getegid() == invoker.gid && ::setuid(0) != 0;
}

NetworkSetupStandIn::Context NetworkSetupStandIn::context(const Environment& environment,
                                                          const std::optional<Invoker>& invoker)
{
    const auto value = [&](const char* name) {
        const auto it = environment.find(name);
        return it == environment.end() ? std::string() : it->second;
    };
    Context context;
    if (const std::string root = value(rootVariable); !root.empty())
        context.roots = {ZentrolPaths::join(root, "proc"), ZentrolPaths::join(root, "sys"),
                         ZentrolPaths::join(root, "etc"), ZentrolPaths::join(root, "run")};
    if (const std::string file = value(stateFileVariable); !file.empty()) context.proxyStateFile = file;
    else if (invoker)
        context.proxyStateFile = ZentrolPaths::join(ZentrolPaths::join(invoker->home, ".local/share/Zentrol"), stateFileName);
    else context.proxyStateFile = ZentrolPaths::supportFile(stateFileName);
    context.demandsRoot = value(requireRootVariable) == "1";
    context.desktop = &LinuxToolRunner::shared();
    if (invoker) {
        // pkexec leaves no session bus; gsettings needs the user's.
        const std::string runtime = fmt::format("/run/user/{}", invoker->uid);
        const std::string path = value("PATH");
        context.desktopEnvironment = std::vector<std::string>{
            "PATH=" + (path.empty() ? std::string("/usr/bin:/bin") : path), "HOME=" + invoker->home,
            "USER=" + invoker->name, "XDG_RUNTIME_DIR=" + runtime, "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus"};
    }
    return context;
}

}  // namespace zentrol
