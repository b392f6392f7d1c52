/*
 * Turns the viewer's settings into WatchOptions, checking each value strictly. A key is looked at
 * only when present, so the struct's own defaults stand for the rest. The first bad value ends the
 * reading through refuse(), which throws, so the caller gets either a complete set of options or
 * none.
 */
#include "app/WatchOptions.h"

#include <string>

#include "app/Settings.h"
#include "platform/Exception.h"
#include "show/ShowParts.h"

namespace {

// Does not return, so the code after a call can rely on the value having been accepted.
[[noreturn]] void refuse(const std::string& key, const std::string& value, const std::string& expected) {
    throw prcore::Exception("", key + "=" + shownValue(value) + ": expected " + expected);
}

// Digits only, so that "90s" or "-5" is refused instead of half read.
bool readDigits(const std::string& text, int64_t& value) {
    // Twelve digits at most keep the multiplication below far from overflowing an int64_t.
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // "205" goes 2, 20, 205. When a later character is refused, `value` keeps the digits read
        // so far ("90s" leaves 90), so callers use it only on true.
        value = value * 10 + (c - '0');
    }
    return true;
}

// Tells a deliberate "no" from a mistyped word, which a plain bool from getBool() cannot. The
// match is exact: "False" is not among the spellings.
bool isFalseWord(const std::string& text) {
    return text == "false" || text == "FALSE" || text == "no" || text == "NO" || text == "off" || text == "OFF" ||
           text == "0";
}

}  // namespace

int64_t showLengthMs() {
    int64_t total = 0;
    for (int32_t duration : partDurations) total += duration;
    return total;
}

WatchOptions readWatchOptions(const Settings& settings) {
    WatchOptions options;
    if (settings.has("start")) {
        const std::string text = settings.getString("start");
        // At the show's length the schedule is over: there would be nothing left to watch.
        const int64_t last = showLengthMs() - 1;
        int64_t ms = 0;
        // For a show of 300000 ms, 299999 is the last start taken. `ms` is compared only once the
        // digits have been read.
        if (!readDigits(text, ms) || ms > last)
            refuse("start", text,
                   "a show time in milliseconds from 0 to " + std::to_string(last) + " (the show lasts " +
                       std::to_string(last + 1) + " ms)");
        // start=0 is not the same as no start: startShow() tests for 0 or more, and the default is
        // -1.
        options.startMs = ms;
    }
    if (settings.has("aspect")) {
        const std::string text = settings.getString("aspect");
        // "stretch" is accepted but sets nothing, being the default already.
        if (text == "keep")
            options.keepAspect = true;
        else if (text != "stretch")
            refuse("aspect", text, "keep (the 4:3 picture with black bars) or stretch (over the whole window)");
    }
    if (settings.has("msaa")) {
        const std::string text = settings.getString("msaa");
        int64_t samples = 0;
        if (!readDigits(text, samples) || (samples != 0 && samples != 2 && samples != 4 && samples != 8))
            refuse("msaa", text, "0, 2, 4 or 8 samples per pixel");
        // The narrowing loses nothing, as only 0, 2, 4 and 8 get here.
        options.samples = static_cast<int>(samples);
    }
    if (settings.has("vsync")) {
        const std::string text = settings.getString("vsync");
        // Three outcomes are kept apart: a true word, a false word, and anything else, which is
        // refused. Without the key the interval stays -1.
        if (settings.getBool("vsync"))
            options.swapInterval = 1;
        else if (isFalseWord(text))
            options.swapInterval = 0;
        else
            refuse("vsync", text, "true or false");
    }
    if (settings.has("tight")) {
        const std::string text = settings.getString("tight");
        // A true word needs no assignment, since the option starts out true; controls below works
        // the same way.
        if (isFalseWord(text))
            options.tightSprites = false;
        else if (!settings.getBool("tight"))
            refuse("tight", text, "on (sprites cut to what can show) or off (their whole squares)");
    }
    if (settings.has("controls")) {
        const std::string text = settings.getString("controls");
        if (isFalseWord(text))
            options.controls = false;
        else if (!settings.getBool("controls"))
            refuse("controls", text, "true (the keys pause and seek) or false (only Escape acts)");
    }
    return options;
}
