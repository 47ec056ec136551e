// Runner hooks of the bridge: the Java calls in every dump, and script verbs
// that call the exported callbacks the way the Java side would, from a
// thread of their own.
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/KorvoBridge.h"
#include "engine/jni.h"
#include "engine/runner.h"

namespace {

// The returned parser looks the export up when the verb is parsed, and the function it hands back
// makes the call when it runs. It keeps the exportName pointer, not a copy of the text, so the
// name must outlive the parser. An error text with an empty function means the verb was refused.
eng::runner::VerbParser fixed(const char* exportName) {
    return [exportName](const std::vector<std::string>& args, std::string& error) -> std::function<void()> {
        if (!args.empty()) {
            error = "takes no arguments";
            return {};
        }
        const ExportedCallback* cb = findExportedCallback(exportName);
        return [cb] { callFromNewThread(*cb); };
    };
}

std::function<void()> parseCallback(const std::vector<std::string>& args, std::string& error) {
    if (args.empty() || args.size() > 2) {
        error = "usage: callback NAME [true|false]";
        return {};
    }
    const ExportedCallback* cb = findExportedCallback(args[0].c_str());
    if (cb == nullptr) {
        error = "unknown exported function " + args[0];
        return {};
    }
    // Without a second word the callback gets 0, the same as for false: "callback NAME" and
    // "callback NAME false" make the same call, and true passes 1.
    jint arg = 0;
    if (args.size() == 2) {
        if (!cb->takesArg) {
            error = args[0] + " takes no argument";
            return {};
        }
        if (args[1] == "true") {
            arg = 1;
        } else if (args[1] != "false") {
            error = "expected true or false, got " + args[1];
            return {};
        }
    }
    return [cb, arg] { callFromNewThread(*cb, arg); };
}

nlohmann::json javaCalls() {
    // Starts as an explicit array, so a run with no Java calls dumps [] and not null.
    nlohmann::json out = nlohmann::json::array();
    for (const eng::jni::CallRecord& r : eng::jni::calls()) {
        out.push_back({{"class", r.classPath},
                       {"method", r.method},
                       {"signature", r.signature},
                       {"args", r.args},
                       {"reached_java", r.reachedJava}});
    }
    return out;
}

}  // namespace

void bridge_register_runner_hooks() {
    eng::runner::registerDumpField("java_calls", &javaCalls);
    // fixed() runs once here for each verb; the export itself is looked up later, when a script
    // line uses the verb.
    eng::runner::registerVerb("reward", fixed(kGiveRewardCallback));
    eng::runner::registerVerb("no-reward", fixed(kNoRewardCallback));
    eng::runner::registerVerb("callback", &parseCallback);
}
