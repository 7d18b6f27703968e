#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

enum class OpenFileKind { file, directory, socket, pipe, other };

constexpr std::string_view rawValue(OpenFileKind kind)
{
    switch (kind) {
    case OpenFileKind::file: return "file";
    case OpenFileKind::directory: return "directory";
    case OpenFileKind::socket: return "socket";
    case OpenFileKind::pipe: return "pipe";
    case OpenFileKind::other: return "other";
    }
    return "other";
}

// The name of the kind's icon in the symbol set.
constexpr std::string_view symbolName(OpenFileKind kind)
{
    switch (kind) {
    case OpenFileKind::file: return "doc";
    case OpenFileKind::directory: return "folder";
    case OpenFileKind::socket: return "network";
    case OpenFileKind::pipe: return "arrow.left.arrow.right";
    case OpenFileKind::other: return "questionmark.square.dashed";
    }
    return "questionmark.square.dashed";
}

template <>
struct EnumCases<OpenFileKind> {
    static constexpr std::array all{OpenFileKind::file, OpenFileKind::directory, OpenFileKind::socket,
                                    OpenFileKind::pipe, OpenFileKind::other};
};

// One open descriptor of a process.
struct OpenFileEntry {
    int32_t fd = 0;
    OpenFileKind kind = OpenFileKind::other;
    std::string description;  // a path, an address pair, or a short made-up text

    int32_t id() const { return fd; }
    friend bool operator==(const OpenFileEntry&, const OpenFileEntry&) = default;
};

}  // namespace zentrol
