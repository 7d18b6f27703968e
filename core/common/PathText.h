#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// Paths as text, the way the Mac's path-string methods treat them; nothing
// here touches the file system.
struct PathText {
    // The last component; trailing slashes don't count ("/a/b/" → "b", "/" → "/").
    static std::string_view lastComponent(std::string_view path);
    // The last component without its extension; a leading dot is not one.
    static std::string fileNameWithoutExtension(std::string_view path);
    // "~" expanded (when a home is given), empty and "." components dropped,
    // ".." resolved against the preceding component in absolute paths, and no
    // trailing slash.
    static std::string standardized(std::string_view path, std::string_view home = {});
};

}  // namespace zentrol
