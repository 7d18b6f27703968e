#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cli/CLICommand.h"
#include "core/common/Date.h"
#include "core/common/StatusLevel.h"
#include "core/history/TimelineOffender.h"
#include "core/history/TimelineSample.h"
#include "core/network/ports/ListeningSocket.h"
#include "core/health/HealthDiagnosis.h"

// The records the command-line program reports, one per command. Plain
// values; `fields` lists each record's members under their JSON keys in
// declaration order, for CLIRecordCoding to write and read them.

namespace zentrol {

struct CLIHealth {
    std::string level;  // "normal", "elevated" or "critical"
    std::string sentence;

    static CLIHealth from(const HealthDiagnosis& diagnosis);
    static std::string_view levelName(StatusLevel level);

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("level", r.level);
        field("sentence", r.sentence);
    }
    friend bool operator==(const CLIHealth&, const CLIHealth&) = default;
};

struct CLIStatusReport {
    struct CPU {
        double total = 0;  // fractions of the whole machine
        double user = 0;
        double system = 0;

        template <class Self, class F>
        static void fields(Self& r, F&& field)
        {
            field("total", r.total);
            field("user", r.user);
            field("system", r.system);
        }
        friend bool operator==(const CPU&, const CPU&) = default;
    };
    struct Memory {
        uint64_t usedBytes = 0;
        uint64_t totalBytes = 0;
        double usedFraction = 0;
        std::string pressure;
        std::optional<uint64_t> swapUsedBytes;

        template <class Self, class F>
        static void fields(Self& r, F&& field)
        {
            field("usedBytes", r.usedBytes);
            field("totalBytes", r.totalBytes);
            field("usedFraction", r.usedFraction);
            field("pressure", r.pressure);
            field("swapUsedBytes", r.swapUsedBytes);
        }
        friend bool operator==(const Memory&, const Memory&) = default;
    };
    struct Rates {
        double inPerSec = 0;  // received, or read
        double outPerSec = 0;  // sent, or written

        template <class Self, class F>
        static void fields(Self& r, F&& field)
        {
            field("inPerSec", r.inPerSec);
            field("outPerSec", r.outPerSec);
        }
        friend bool operator==(const Rates&, const Rates&) = default;
    };
    struct Battery {
        std::optional<int64_t> percent;
        bool charging = false;
        bool onPowerAdapter = false;
        std::optional<double> watts;

        template <class Self, class F>
        static void fields(Self& r, F&& field)
        {
            field("percent", r.percent);
            field("charging", r.charging);
            field("onPowerAdapter", r.onPowerAdapter);
            field("watts", r.watts);
        }
        friend bool operator==(const Battery&, const Battery&) = default;
    };
    // The volume the system runs from; its free bytes are what an ordinary
    // user may still write (df's "Available").
    struct Volume {
        std::string name;
        std::string path;
        uint64_t totalBytes = 0;
        uint64_t availableBytes = 0;

        template <class Self, class F>
        static void fields(Self& r, F&& field)
        {
            field("name", r.name);
            field("path", r.path);
            field("totalBytes", r.totalBytes);
            field("availableBytes", r.availableBytes);
        }
        friend bool operator==(const Volume&, const Volume&) = default;
    };

    Date date;
    CLIHealth health;
    std::optional<CPU> cpu;
    std::optional<Memory> memory;
    std::optional<Rates> network;
    std::optional<Rates> disk;
    std::optional<double> gpu;
    std::string thermal;
    std::optional<Battery> battery;
    int64_t processes = 0;
    int64_t restricted = 0;
    std::optional<Volume> startupVolume;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("date", r.date);
        field("health", r.health);
        field("cpu", r.cpu);
        field("memory", r.memory);
        field("network", r.network);
        field("disk", r.disk);
        field("gpu", r.gpu);
        field("thermal", r.thermal);
        field("battery", r.battery);
        field("processes", r.processes);
        field("restricted", r.restricted);
        field("startupVolume", r.startupVolume);
    }
    friend bool operator==(const CLIStatusReport&, const CLIStatusReport&) = default;
};

struct CLITopEntry {
    std::string name;
    std::optional<int32_t> pid;
    int64_t processCount = 1;
    std::optional<double> cpuPercent;  // 100 = one core, summed over an app
    std::optional<uint64_t> memoryBytes;
    std::optional<double> diskReadPerSec;
    std::optional<double> diskWritePerSec;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("name", r.name);
        field("pid", r.pid);
        field("processCount", r.processCount);
        field("cpuPercent", r.cpuPercent);
        field("memoryBytes", r.memoryBytes);
        field("diskReadPerSec", r.diskReadPerSec);
        field("diskWritePerSec", r.diskWritePerSec);
    }
    friend bool operator==(const CLITopEntry&, const CLITopEntry&) = default;
};

struct CLITopReport {
    CLITopMetric metric = CLITopMetric::cpu;
    bool grouped = true;
    std::vector<CLITopEntry> entries;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("metric", r.metric);
        field("grouped", r.grouped);
        field("entries", r.entries);
    }
    friend bool operator==(const CLITopReport&, const CLITopReport&) = default;
};

struct CLIListener {
    uint16_t port = 0;
    std::string proto;  // "tcp" or "udp"
    std::string address;
    int32_t pid = 0;
    std::string process;
    std::optional<std::string> url;  // TCP only

    static CLIListener from(const ListeningSocket& socket);

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("port", r.port);
        field("proto", r.proto);
        field("address", r.address);
        field("pid", r.pid);
        field("process", r.process);
        field("url", r.url);
    }
    friend bool operator==(const CLIListener&, const CLIListener&) = default;
};

struct CLIPortReport {
    uint16_t port = 0;
    std::vector<CLIListener> listeners;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("port", r.port);
        field("listeners", r.listeners);
    }
    friend bool operator==(const CLIPortReport&, const CLIPortReport&) = default;
};

struct CLIPortsReport {
    std::vector<CLIListener> listeners;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("listeners", r.listeners);
    }
    friend bool operator==(const CLIPortsReport&, const CLIPortsReport&) = default;
};

struct CLIProjectProcess {
    int32_t pid = 0;
    std::string name;
    std::string kind;
    std::vector<uint16_t> ports;
    std::optional<double> cpuPercent;
    std::optional<uint64_t> memoryBytes;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("pid", r.pid);
        field("name", r.name);
        field("kind", r.kind);
        field("ports", r.ports);
        field("cpuPercent", r.cpuPercent);
        field("memoryBytes", r.memoryBytes);
    }
    friend bool operator==(const CLIProjectProcess&, const CLIProjectProcess&) = default;
};

struct CLIProject {
    std::string name;
    std::string root;
    std::vector<uint16_t> ports;  // ascending, each once
    std::vector<CLIProjectProcess> processes;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("name", r.name);
        field("root", r.root);
        field("ports", r.ports);
        field("processes", r.processes);
    }
    friend bool operator==(const CLIProject&, const CLIProject&) = default;
};

struct CLIProjectsReport {
    std::vector<CLIProject> projects;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("projects", r.projects);
    }
    friend bool operator==(const CLIProjectsReport&, const CLIProjectsReport&) = default;
};

struct CLIInspectReport {
    int32_t pid = 0;
    int32_t ppid = 0;
    std::string name;
    std::optional<std::string> path;
    std::string user;
    std::optional<std::string> commandLine;  // secrets hidden
    std::optional<std::string> workingDirectory;
    std::optional<Date> started;
    std::optional<double> cpuPercent;
    std::optional<uint64_t> memoryBytes;
    std::optional<int64_t> threads;
    std::optional<int64_t> openFiles;
    std::vector<uint16_t> listeningPorts;
    std::optional<std::string> signature;
    bool restricted = false;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("pid", r.pid);
        field("ppid", r.ppid);
        field("name", r.name);
        field("path", r.path);
        field("user", r.user);
        field("commandLine", r.commandLine);
        field("workingDirectory", r.workingDirectory);
        field("started", r.started);
        field("cpuPercent", r.cpuPercent);
        field("memoryBytes", r.memoryBytes);
        field("threads", r.threads);
        field("openFiles", r.openFiles);
        field("listeningPorts", r.listeningPorts);
        field("signature", r.signature);
        field("restricted", r.restricted);
    }
    friend bool operator==(const CLIInspectReport&, const CLIInspectReport&) = default;
};

struct CLIHistoryPoint {
    Date date;
    double cpu = 0;  // fractions of the whole machine
    double cpuPeak = 0;
    double memory = 0;
    std::string pressure;  // "normal", "warning", "critical"
    std::string thermal;   // "nominal", "fair", "serious", "critical"
    double networkInPerSec = 0;
    double networkOutPerSec = 0;
    double diskReadPerSec = 0;
    double diskWritePerSec = 0;
    std::optional<double> batteryWatts;

    static CLIHistoryPoint from(const TimelineSample& sample);
    // The words of the kernel's memory-pressure level and of the thermal state.
    static std::string_view pressureWord(int64_t kernelLevel);
    static std::string_view thermalWord(int64_t level);

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("date", r.date);
        field("cpu", r.cpu);
        field("cpuPeak", r.cpuPeak);
        field("memory", r.memory);
        field("pressure", r.pressure);
        field("thermal", r.thermal);
        field("networkInPerSec", r.networkInPerSec);
        field("networkOutPerSec", r.networkOutPerSec);
        field("diskReadPerSec", r.diskReadPerSec);
        field("diskWritePerSec", r.diskWritePerSec);
        field("batteryWatts", r.batteryWatts);
    }
    friend bool operator==(const CLIHistoryPoint&, const CLIHistoryPoint&) = default;
};

struct CLIHistoryApp {
    std::string name;
    double cpuPercent = 0;
    uint64_t memoryBytes = 0;
    double diskReadPerSec = 0;
    double diskWritePerSec = 0;
    double networkInPerSec = 0;
    double networkOutPerSec = 0;

    static CLIHistoryApp from(const TimelineOffender& offender);

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("name", r.name);
        field("cpuPercent", r.cpuPercent);
        field("memoryBytes", r.memoryBytes);
        field("diskReadPerSec", r.diskReadPerSec);
        field("diskWritePerSec", r.diskWritePerSec);
        field("networkInPerSec", r.networkInPerSec);
        field("networkOutPerSec", r.networkOutPerSec);
    }
    friend bool operator==(const CLIHistoryApp&, const CLIHistoryApp&) = default;
};

struct CLIHistoryReport {
    std::string kind;  // "moment" or "range"
    Date from;
    Date to;
    std::optional<CLIHistoryPoint> sample;
    std::optional<CLIHealth> health;
    std::vector<CLIHistoryPoint> samples;
    std::optional<double> peakCPU;
    std::optional<double> averageCPU;
    std::optional<double> peakMemory;
    std::vector<CLIHistoryApp> topCPU;
    std::vector<CLIHistoryApp> topMemory;
    std::vector<CLIHistoryApp> topDisk;
    std::vector<CLIHistoryApp> topNetwork;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("kind", r.kind);
        field("from", r.from);
        field("to", r.to);
        field("sample", r.sample);
        field("health", r.health);
        field("samples", r.samples);
        field("peakCPU", r.peakCPU);
        field("averageCPU", r.averageCPU);
        field("peakMemory", r.peakMemory);
        field("topCPU", r.topCPU);
        field("topMemory", r.topMemory);
        field("topDisk", r.topDisk);
        field("topNetwork", r.topNetwork);
    }
    friend bool operator==(const CLIHistoryReport&, const CLIHistoryReport&) = default;
};

struct CLIBreach {
    std::string rule;  // "cpu" or "diskWrite"
    std::string app;
    int32_t pid = 0;
    double value = 0;
    double threshold = 0;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("rule", r.rule);
        field("app", r.app);
        field("pid", r.pid);
        field("value", r.value);
        field("threshold", r.threshold);
    }
    friend bool operator==(const CLIBreach&, const CLIBreach&) = default;
};

struct CLICheckReport {
    std::string status;  // "ok", "warning", "critical"
    int32_t exitCode = 0;
    CLIHealth health;
    std::vector<CLIBreach> breaches;
    std::vector<std::string> notChecked;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("status", r.status);
        field("exitCode", r.exitCode);
        field("health", r.health);
        field("breaches", r.breaches);
        field("notChecked", r.notChecked);
    }
    friend bool operator==(const CLICheckReport&, const CLICheckReport&) = default;
};

struct CLIStopReport {
    int32_t pid = 0;
    std::string name;
    std::string signal;
    bool sent = false;
    std::optional<std::string> message;

    template <class Self, class F>
    static void fields(Self& r, F&& field)
    {
        field("pid", r.pid);
        field("name", r.name);
        field("signal", r.signal);
        field("sent", r.sent);
        field("message", r.message);
    }
    friend bool operator==(const CLIStopReport&, const CLIStopReport&) = default;
};

}  // namespace zentrol
