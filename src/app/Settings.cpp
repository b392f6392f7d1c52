#include "app/Settings.h"

#include <cstdio>
#include <vector>

Settings::Settings(const char* commandLine) {
    std::vector<std::string> words;
    const char* p = commandLine ? commandLine : "";
    while (*p == ' ') ++p;
    while (*p && static_cast<int>(words.size()) < MaxWords) {
        const char* start = p;
        while (*p && *p != ' ') ++p;
        words.emplace_back(start, p);
        while (*p == ' ') ++p;
    }
    for (const std::string& word : words) {
        size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == word.size()) continue;
        size_t valueEnd = word.find('=', eq + 1);
        std::string value = word.substr(eq + 1, valueEnd == std::string::npos ? std::string::npos : valueEnd - eq - 1);
        values_.emplace(word.substr(0, eq), value);  // emplace keeps the first occurrence
    }
}

bool Settings::has(const std::string& key) const { return values_.count(key) != 0; }

std::string Settings::getString(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

int32_t Settings::getInt(const std::string& key) const {
    int value = -1;
    if (std::sscanf(getString(key).c_str(), "%d", &value) != 1) return -1;
    return value;
}

bool Settings::getBool(const std::string& key) const {
    static const char* const trueWords[] = {"true", "TRUE", "yes", "YES", "on", "ON", "1"};
    std::string value = getString(key);
    for (const char* word : trueWords)
        if (value == word) return true;
    return false;
}
