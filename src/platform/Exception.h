// The one error type of resource code: a function name, a message, a source file and a line.
// Only the message is ever shown to the user.
#pragma once
#include <string>

namespace prcore {

class Exception {
public:
    Exception(std::string function, std::string message, std::string file = {}, int line = 0)
        : function_(std::move(function)), message_(std::move(message)), file_(std::move(file)), line_(line) {}
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string& function() const { return function_; }
    const std::string& message() const { return message_; }
    const std::string& file() const { return file_; }
    int line() const { return line_; }

private:
    std::string function_;
    std::string message_;
    std::string file_;
    int line_ = 0;
};

}  // namespace prcore

// Raises a prcore::Exception by value carrying the current source location.
#define PRCORE_THROW(msg) throw ::prcore::Exception(__func__, (msg), __FILE__, __LINE__)
