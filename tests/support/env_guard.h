#pragma once
// Sets environment variables for one test and puts the previous values back.
// The C library's time zone follows TZ at once, both ways.

#include <stdlib.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace lumvik::test {

class EnvGuard {
public:
    EnvGuard() = default;
    // Sets one variable right away.
    EnvGuard(const char* name, const char* value) { Set(name, value); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        ::tzset();
    }

    // nullptr unsets the variable.
    void Set(const char* name, const char* value)
    {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
        ::tzset();
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace lumvik::test
