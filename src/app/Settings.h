// The command line as key=value pairs: blank-separated words, first '=' splits, first key wins.
// Typed queries never throw: a missing or unreadable integer is -1, an unknown truth word false.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Settings {
public:
    explicit Settings(const char* commandLine);

    bool has(const std::string& key) const;
    std::string getString(const std::string& key) const;
    int32_t getInt(const std::string& key) const;
    bool getBool(const std::string& key) const;

    // One line for the user for each word of the command line that nothing will read: a word
    // without '=' or without a key or a value, a key not in `known`, a key given again (the first
    // one counts) and the words beyond MaxWords.
    std::vector<std::string> ignoredWords(const std::vector<std::string>& known) const;
    // Every key the show reads.
    static const std::vector<std::string>& showKeys();

    // Words beyond this many are ignored.
    static constexpr int MaxWords = 1000;

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> words_;
    bool tooMany_ = false;
};

// A value as a message quotes it: whole up to 200 characters, else cut there (never inside a
// UTF-8 letter) with "..." and the length of the whole, so that no typed value makes a message
// longer than a screen can show.
std::string shownValue(const std::string& value);

// The value of `key`, a whole decimal number from `low` to `high` and nothing else ("60fps" or
// "-5" is refused rather than half read). Raises prcore::Exception naming the key, the value and
// `meaning` otherwise.
int64_t readWholeNumber(const Settings& settings, const std::string& key, int64_t low, int64_t high,
                        const std::string& meaning);

// xres and yres: the window's size in pixels, each a whole number from 1 to 1000000 (a bad one
// raises prcore::Exception naming the key). True, with `width` and `height` set, when both are
// given; one alone is said to be ignored on stderr and leaves them as they were.
bool readWindowSize(const Settings& settings, int32_t& width, int32_t& height);
