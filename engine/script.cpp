// The replay script reader: numbers, points and lines, strictly.
#include "engine/script.h"

#include "engine/maths.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string_view>

namespace eng::script {

namespace {
// Built on the first call, so a verb can be registered during another file's static initialisation
// without depending on link order.
std::map<std::string, VerbParser>& verbs() {
    static std::map<std::string, VerbParser> v;
    return v;
}
}  // namespace

// A name registered twice keeps only the later parser.
void registerVerb(const std::string& name, VerbParser parser) { verbs()[name] = std::move(parser); }
bool hasVerb(const std::string& name) { return verbs().count(name) != 0; }
void clearVerbs() { verbs().clear(); }

bool parseNumber(const std::string& s, double& out) {
    if (s.empty() || s.size() > 64) return false;
    // Decimal only: no blanks, hex or NUL hidden inside the word.
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
              c == 'E'))
            return false;
    // Not strtod: the same in every locale.
    return maths::parseDecimal(s, out) == std::errc() && std::isfinite(out);
}

std::string printable(const std::string& s, std::size_t most) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Tested before each byte, so an escape may overshoot: with most = 60 and 59 characters
        // written, \xNN makes 63 and the dots 66. Text of exactly 60 gets no dots.
        if (out.size() >= most) {
            out += "...";
            break;
        }
        // Unsigned, or where char is signed a byte such as 0xe9 would widen to a negative int and
        // print as ffffffe9.
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

bool parsePoint(const std::vector<std::string>& args, float& x, float& y, std::string& error) {
    double dx = 0, dy = 0;
    // The count is tested first, so args[0] and args[1] exist. Parsing into locals leaves x and y
    // untouched on failure.
    if (args.size() != 2 || !parseNumber(args[0], dx) || !parseNumber(args[1], dy) || std::fabs(dx) > 1e6 ||
        std::fabs(dy) > 1e6) {
        error = "expects two numbers X Y";
        return false;
    }
    x = static_cast<float>(dx);
    y = static_cast<float>(dy);
    return true;
}

bool parseNone(const std::vector<std::string>& args, std::string& error) {
    if (args.empty()) return true;
    error = "takes no arguments";
    return false;
}

bool parse(const std::string& text, const std::string& name, std::vector<Event>& out, std::string& error) {
    out.clear();
    // A byte-order mark, as an editor may write one (the settings reader takes one too).
    constexpr std::string_view kBom = "\xef\xbb\xbf";
    std::istringstream in(std::string_view(text).starts_with(kBom) ? text.substr(kBom.size()) : text);
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        // Cuts at the first # even inside a word, so no argument can contain one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        // Splitting on white space also drops the \r of a CRLF line end.
        for (std::string s; words >> s;) w.push_back(s);
        // Blank and comment-only lines were already counted in no, so errors and events carry the
        // line number an editor shows.
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = name + ":" + std::to_string(no) + ": " + why;
            // One bad line discards the events read before it: the caller gets the whole script or
            // nothing.
            out.clear();
            return false;
        };
        double t = 0;
        if (!parseNumber(w[0], t) || t < 0) {
            // Appended, not "..." + string: GCC 12 at -O3 warns falsely on that form.
            std::string why = "\"";
            why.append(printable(w[0])).append("\" is not a time in seconds");
            return fail(why);
        }
        if (w.size() < 2) return fail("a verb must follow the time");
        auto it = verbs().find(w[1]);
        if (it == verbs().end()) return fail("unknown verb \"" + printable(w[1]) + "\"");
        std::vector<std::string> args(w.begin() + 2, w.end());
        std::string why;
        // Only an empty function means failure; text left in why beside a usable one is ignored.
        auto work = it->second(args, why);
        if (!work) return fail(w[1] + ": " + printable(why.empty() ? "bad arguments" : why, 200));
        out.push_back({t, no, std::move(work)});
    }
    std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) { return a.t < b.t; });
    return true;
}

}  // namespace eng::script
