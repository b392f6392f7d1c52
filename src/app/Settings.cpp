/*
 * Splits a command line into words once, in the constructor, and answers typed queries from the
 * resulting map. The words themselves are kept too, because the map no longer shows which were
 * malformed or repeated; ignoredWords goes through them again to explain each one that had no
 * effect. The plain getters fall back to a default on bad input, while readWholeNumber throws, and
 * readWindowSize builds on it to accept a width and height only as a pair.
 */
#include "app/Settings.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/Exception.h"

Settings::Settings(const char* commandLine) {
    const char* p = commandLine ? commandLine : "";
    while (*p == ' ') ++p;
    // Only a blank separates words, so a tab or a quote stays part of its word.
    while (*p && static_cast<int>(words_.size()) < MaxWords) {
        const char* start = p;
        while (*p && *p != ' ') ++p;
        words_.emplace_back(start, p);
        while (*p == ' ') ++p;
    }
    // Blanks after the last word are already skipped here, so they alone don't count as too many
    // words.
    tooMany_ = *p != '\0';
    for (const std::string& word : words_) {
        size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == word.size()) continue;
        // The value ends at a second '=': "a=b=c" stores "b" under "a".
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
    // sscanf stops at the first character that doesn't fit, so "60fps" gives 60; a missing key
    // scans an empty string and gives -1.
    if (std::sscanf(getString(key).c_str(), "%d", &value) != 1) return -1;
    return value;
}

bool Settings::getBool(const std::string& key) const {
    // Matched exactly, case included: "True" counts as false.
    static const char* const trueWords[] = {"true", "TRUE", "yes", "YES", "on", "ON", "1"};
    std::string value = getString(key);
    for (const char* word : trueWords)
        if (value == word) return true;
    return false;
}

std::vector<std::string> Settings::ignoredWords(const std::vector<std::string>& known) const {
    std::vector<std::string> lines;
    std::set<std::string> seen;
    for (const std::string& word : words_) {
        // Appended piece by piece: "'" + text + "'" makes GCC 12 warn of an overlapping copy (-Wrestrict).
        std::string quoted = "'";
        quoted += shownValue(word);
        quoted += '\'';
        const size_t eq = word.find('=');
        // The same test as in the constructor, so a word is called malformed here exactly when it
        // was not stored; the two must change together.
        if (eq == std::string::npos || eq == 0 || eq + 1 == word.size()) {
            // A key alone is most likely a truth word's key with the value left out.
            const std::string key = word.substr(0, eq);
            // "vsync" alone is answered with "vsync=true", an unknown word with the "showfps=true"
            // example.
            const bool isKey = !key.empty() && std::find(known.begin(), known.end(), key) != known.end();
            lines.push_back("ignored " + quoted + ": a setting is a key, '=' and a value, such as " +
                            (isKey ? key : std::string("showfps")) + "=true");
            continue;
        }
        const std::string key = word.substr(0, eq);
        if (std::find(known.begin(), known.end(), key) == known.end())
            lines.push_back("ignored " + quoted + ": there is no key '" + shownValue(key) +
                            "' (docs/watching.md lists them all)");
        else if (!seen.insert(key).second)
            lines.push_back("ignored " + quoted + ": " + key + " was given before, and the first one counts");
    }
    if (tooMany_)
        lines.push_back("ignored every word after the " + std::to_string(MaxWords) + "th: the command line takes at most " +
                        std::to_string(MaxWords));
    return lines;
}

// A key missing from this list is reported as unknown when the list is passed to ignoredWords,
// even if some code reads it.
const std::vector<std::string>& Settings::showKeys() {
    static const std::vector<std::string> keys = {
        "fullscreen", "credits",    "showcredits", "showfps",     "syncreport", "xres",  "yres",
        "bench",      "start",      "aspect",      "msaa",        "vsync",      "tight", "capture",
        "video",      "capturefps", "capturefrom", "captureto",  "controls",
    };
    return keys;
}

std::string shownValue(const std::string& value) {
    constexpr size_t longest = 200;
    if (value.size() <= longest) return value;
    // value[cut] is the first byte left out: if a two-byte letter fills bytes 199 and 200, the cut
    // moves back to 199 and drops it whole.
    size_t cut = longest;
    // Back to the first byte of a UTF-8 sequence, so no letter is shown half.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    return value.substr(0, cut) + "... (" + std::to_string(value.size()) + " characters)";
}

int64_t readWholeNumber(const Settings& settings, const std::string& key, int64_t low, int64_t high,
                        const std::string& meaning) {
    const std::string text = settings.getString(key);
    int64_t value = 0;
    // Twelve digits at most keep the sum below far from overflowing int64_t; an empty text, as
    // from a missing key, is refused too.
    bool ok = !text.empty() && text.size() <= 12;
    for (char c : text) {
        if (c < '0' || c > '9') ok = false;
        if (ok) value = value * 10 + (c - '0');
    }
    if (!ok || value < low || value > high)
        throw prcore::Exception("", key + "=" + shownValue(text) + ": expected " + meaning + ", a whole number from " +
                                        std::to_string(low) + " to " + std::to_string(high));
    return value;
}

bool readWindowSize(const Settings& settings, int32_t& width, int32_t& height) {
    // Checked however many are given, so a slip in one is told even when the other is missing.
    int64_t values[2] = {0, 0};
    const char* const keys[2] = {"xres", "yres"};
    const char* const meanings[2] = {"the window's width in pixels", "the window's height in pixels"};
    for (int i = 0; i < 2; ++i)
        if (settings.has(keys[i])) values[i] = readWholeNumber(settings, keys[i], 1, 1000000, meanings[i]);
    // True when exactly one of the two is given.
    if (settings.has("xres") != settings.has("yres")) {
        const char* given = settings.has("xres") ? "xres" : "yres";
        const char* missing = settings.has("xres") ? "yres" : "xres";
        std::fprintf(stderr, "rulo_p: ignored '%s=%s': the window's size is used only when %s is given too\n", given,
                     shownValue(settings.getString(given)).c_str(), missing);
        return false;
    }
    // Both or neither are given by now, so testing one is enough.
    if (!settings.has("xres")) return false;
    width = static_cast<int32_t>(values[0]);
    height = static_cast<int32_t>(values[1]);
    return true;
}
