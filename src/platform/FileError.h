// Why a file could not be opened, in the user's words. Windows refuses to open a folder as a file
// with "Permission denied", which would send a user looking at permissions: a folder is named as one.
#pragma once
#include <string>

namespace platform {

// `error` is the errno of the failed open of `path`.
std::string openFailureReason(const std::string& path, int error);

}  // namespace platform
