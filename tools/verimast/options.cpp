#include "options.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "verimast/address.h"

using namespace NVerimast;

namespace {

[[noreturn]] void BadValue(const std::string& message) {
    throw CLI::ValidationError(message, CLI::ExitCodes::ValidationError);
}

// Help as every subcommand shows it: the usage line first, then what the
// command does, its arguments and options by group, and its exit status.
class ToolFormatter : public CLI::Formatter {
public:
    struct Texts {
        std::string usage, about;
    };
    std::map<const CLI::App*, Texts> texts;

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        if (mode == CLI::AppFormatMode::Sub) return Formatter::make_help(app, name, mode);
        std::stringstream out;
        auto it = texts.find(app);
        if (it != texts.end())
            out << "usage: " << name << " " << it->second.usage << "\n" << it->second.about;
        else
            out << make_usage(app, name) << make_description(app);
        out << make_positionals(app) << make_groups(app, mode) << make_subcommands(app, mode) << "\n"
            << make_footer(app);
        // One blank line between the parts, however each part ends.
        std::string text = out.str();
        for (size_t at; (at = text.find("\n\n\n")) != std::string::npos;) text.erase(at, 1);
        return text;
    }
    // The value's name only: which options exclude which is said in words.
    std::string make_option_opts(const CLI::Option* opt) const override {
        if (opt->get_positional() || opt->get_type_size() == 0) return "";
        return opt->get_type_name().empty() ? "" : " " + opt->get_type_name();
    }
};

std::shared_ptr<ToolFormatter> Formatter(CLI::App& tool) {
    auto f = std::dynamic_pointer_cast<ToolFormatter>(tool.get_formatter());
    if (f) return f;
    f = std::make_shared<ToolFormatter>();
    f->label("Usage", "usage");
    f->label("OPTIONS", "options");
    f->label("SUBCOMMAND", "COMMAND");
    f->label("Positionals", "arguments");
    f->column_width(26);
    tool.formatter(f);
    return f;
}

std::vector<std::pair<CLI::App*, std::function<int()>>>& Commands() {
    static std::vector<std::pair<CLI::App*, std::function<int()>>> commands;
    return commands;
}

// CLI11's words for a missing value name the count it wanted; ours say what
// to do.
std::string UsageMessage(const CLI::ParseError& e) {
    std::string text = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        size_t colon = text.find(':');
        if (colon != std::string::npos) return text.substr(0, colon) + " needs a value (try --help)";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        // "The following argument(s) were not expected: A B": the first says it.
        size_t colon = text.find(": ");
        std::string first = colon == std::string::npos ? "" : text.substr(colon + 2);
        first = first.substr(0, first.find(' '));
        if (!first.empty())
            return (first[0] == '-' ? "unknown option '" : "unexpected argument '") + first + "' (try --help)";
    }
    if (dynamic_cast<const CLI::ValidationError*>(&e)) return text;
    return text + " (try --help)";
}

}  // namespace

int Fail(const char* command, const char* format, ...) {
    std::fprintf(stderr, "verimast %s: ", command);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    return kExitFailure;
}

CLI::App* AddCommand(CLI::App& tool, const char* name, const char* summary, const char* usage, const char* about,
                     const char* exitStatus, std::function<int()> run) {
    auto formatter = Formatter(tool);
    CLI::App* app = tool.add_subcommand(name, summary);
    app->group("commands");
    app->get_help_ptr()->group("options");
    app->footer(exitStatus);
    formatter->texts[app] = {usage, about};
    Commands().emplace_back(app, std::move(run));
    return app;
}

int RunTool(CLI::App& tool, int argc, char** argv) {
    Formatter(tool);
    if (argc < 2) {
        std::fputs(tool.help().c_str(), stderr);
        return kExitUsage;
    }
    const std::string first = argv[1];
    if (first == "help") {
        std::fputs(tool.help().c_str(), stdout);
        return 0;
    }
    bool known = false;
    for (const auto& c : Commands()) known = known || c.first->get_name() == first;
    if (!known && first[0] != '-') {
        std::fprintf(stderr, "verimast: unknown command '%s' (try verimast --help)\n", first.c_str());
        return kExitUsage;
    }
    try {
        tool.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(tool.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::string message = UsageMessage(e);
        if (known)
            std::fprintf(stderr, "verimast %s: %s\n", first.c_str(), message.c_str());
        else
            std::fprintf(stderr, "verimast: %s\n", message.c_str());
        return kExitUsage;
    }
    for (const auto& c : Commands())
        if (c.first->parsed()) return c.second();
    std::fputs(tool.help().c_str(), stderr);
    return kExitUsage;
}

CLI::Option* AddNumber(CLI::App* app, const std::string& name, double& out, double min, double max,
                       const std::string& help, const char* valueName) {
    auto read = [&out, name, min, max](const std::string& text) {
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end || !(v >= min && v <= max))
            BadValue(Format("%s needs a number from %g to %g, not '%s'", name.c_str(), min, max, text.c_str()));
        out = v;
    };
    return app->add_option_function<std::string>(name, read, help)->type_name(valueName);
}

CLI::Option* AddWhole(CLI::App* app, const std::string& name, long& out, long min, long max, const std::string& help,
                      const char* valueName) {
    auto read = [&out, name, min, max](const std::string& text) {
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(text.c_str(), &end, 10);
        if (errno || end == text.c_str() || *end || v < min || v > max)
            BadValue(Format("%s needs a whole number from %ld to %ld, not '%s'", name.c_str(), min, max, text.c_str()));
        out = v;
    };
    return app->add_option_function<std::string>(name, read, help)->type_name(valueName);
}

std::string Format(const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return text;
}

bool ReadRange(const std::string& text, double& low, double& high) {
    const char* s = text.c_str();
    char* mid = nullptr;
    char* end = nullptr;
    const double a = std::strtod(s, &mid);
    const double b = (mid != s && *mid == ':') ? std::strtod(mid + 1, &end) : 0;
    if (mid == s || *mid != ':' || end == mid + 1 || *end || !std::isfinite(a) || !std::isfinite(b)) return false;
    low = a;
    high = b;
    return true;
}

CLI::Option* AddRange(CLI::App* app, const std::string& name, double& low, double& high, const std::string& help,
                      const char* valueName) {
    auto read = [&low, &high, name](const std::string& text) {
        if (!ReadRange(text, low, high))
            BadValue(Format("%s needs LOW:HIGH, e.g. 24:70, not '%s'", name.c_str(), text.c_str()));
    };
    return app->add_option_function<std::string>(name, read, help)->type_name(valueName);
}

CLI::Option* AddUdp(CLI::App* app, UdpEndpoint& out, long minPort, const std::string& help) {
    auto read = [&out, minPort](const std::string& text) {
        size_t colon = text.rfind(':');
        std::string host = colon == std::string::npos ? "" : text.substr(0, colon);
        std::string portText = colon == std::string::npos ? text : text.substr(colon + 1);
        char* end = nullptr;
        errno = 0;
        long port = std::strtol(portText.c_str(), &end, 10);
        if (portText.empty() || errno || *end || port < minPort || port > 65535)
            BadValue(
                Format("--udp needs PORT or HOST:PORT with a port from %ld to 65535, e.g. %d or "
                       "127.0.0.1:%d, not '%s'",
                       minPort, VERIMAST_TOOL_UDP_PORT, VERIMAST_TOOL_UDP_PORT, text.c_str()));
        UdpEndpoint e;
        e.port = port;
        if (colon != std::string::npos) {
            e.hasHost = true;
            e.host = host;
            if (!ParseIPv4Address(host == "localhost" ? "127.0.0.1" : host.c_str(), e.address))
                BadValue(Format("'%s' is not an IPv4 address (give one like 127.0.0.1 or 192.168.1.20)", host.c_str()));
        }
        out = e;
    };
    return app->add_option_function<std::string>("--udp", read, help)->type_name("[HOST:]PORT");
}

std::string EndpointText(const UdpEndpoint& e) {
    return e.hasHost ? e.host + ":" + std::to_string(e.port) : std::to_string(e.port);
}
