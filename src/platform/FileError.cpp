/*
 * Checks for a directory first, without throwing; if that fails or finds none, strerror words the
 * errno.
 */
#include "platform/FileError.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

std::string openFailureReason(const std::string& path, int error) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return "it is a directory";
    return std::strerror(error);
}

}  // namespace platform
