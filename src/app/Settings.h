// The command line as key=value pairs: blank-separated words, first '=' splits, first key wins.
// Typed queries never throw: a missing or unreadable integer is -1, an unknown truth word false.
#pragma once
#include <cstdint>
#include <map>
#include <string>

class Settings {
public:
    explicit Settings(const char* commandLine);

    bool has(const std::string& key) const;
    std::string getString(const std::string& key) const;
    int32_t getInt(const std::string& key) const;
    bool getBool(const std::string& key) const;

    // Words beyond this many are ignored.
    static constexpr int MaxWords = 1000;

private:
    std::map<std::string, std::string> values_;
};
