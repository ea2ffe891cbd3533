// Reads one node's or modifier's property elements and refuses what does
// not fit: a missing element or a value that is not a finite number within
// the field's range leaves the field as it was (its default). Everything
// refused is reported together, in one log line for the owner, so a
// damaged scene file says what it lost without flooding the log.
// Depends on the property readers and the log.
#pragma once

#include <cfloat>
#include <cstddef>
#include <string>

class TiXmlElement;

class TPropertyCheck {
public:
    // who names the owner in the log line, e.g. "PointLight \"Lamp 1\"".
    TPropertyCheck(const TiXmlElement* props, std::string who);

    // True when the element was there and its value taken.
    bool Float(const char* name, float& target, float lo = -FLT_MAX, float hi = FLT_MAX);
    // Cut to capacity - 1 characters.
    bool String(const char* name, char* target, size_t capacity);
    template <size_t N>
    bool String(const char* name, char (&target)[N]) {
        return String(name, target, N);
    }

    // Writes the one log line when anything was refused; true when nothing was.
    bool Finish();
    const std::string& Refused() const { return refused; }

private:
    void Refuse(const char* name, const char* why);

    const TiXmlElement* props;
    std::string who;
    std::string refused;
};
