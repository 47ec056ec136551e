// Replay scripts: one timed event a line ("T verb args", # comments).
// Verbs parse their arguments when the script is read, so a malformed line
// is an error before anything runs. Kept free of the rest of the engine so
// the parser can be fuzzed on its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng::script {

// Returns the work to do at the event's time, or an empty function with error set.
using VerbParser =
    std::function<std::function<void()>(const std::vector<std::string>& args, std::string& error)>;

struct Event {
    double t = 0.0;
    int line = 0;
    std::function<void()> run;
};

void registerVerb(const std::string& name, VerbParser parser);
bool hasVerb(const std::string& name);
void clearVerbs();

// Parses a script's text; false with error "NAME:LINE: why".
bool parse(const std::string& text, const std::string& name, std::vector<Event>& out, std::string& error);

// A finite decimal number, nothing else on the word.
bool parseNumber(const std::string& s, double& out);
// The text with bytes outside printable ASCII as \xNN, cut after most
// characters: safe to print in a one-line error.
std::string printable(const std::string& s, std::size_t most = 60);
// Exactly two numbers.
bool parsePoint(const std::vector<std::string>& args, float& x, float& y, std::string& error);
bool parseNone(const std::vector<std::string>& args, std::string& error);

}  // namespace eng::script
