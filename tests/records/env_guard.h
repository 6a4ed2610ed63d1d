/*
 * The first Set of a name records its earlier value, or that it was unset, and the destructor
 * writes that back. Each change is followed by tzset, so the C library's zone keeps up with TZ.
 */
#pragma once
// Sets environment variables for one test and puts the previous values back.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace lumvik::test_support {

class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) {
            if (value) qputenv(name.c_str(), *value);
            else qunsetenv(name.c_str());
        }
        tzset();
    }

    // nullptr unsets the variable.
    void Set(const char* name, const char* value) {
        // Saving again on a later Set would record the test's own value as the original.
        if (!saved_.count(name)) {
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                           : std::nullopt;
        }
        if (value) qputenv(name, value);
        else qunsetenv(name);
        tzset();
    }

private:
    std::map<std::string, std::optional<QByteArray>> saved_;
};

}  // namespace lumvik::test_support
