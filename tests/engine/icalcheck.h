// Reads produced calendar files back with libical, a parser independent of the writers.
#pragma once

#include <string>
#include <vector>

#include <libical/ical.h>

namespace writer_test {

class ParsedCalendar {
public:
    explicit ParsedCalendar(const std::string& text);
    ~ParsedCalendar();
    ParsedCalendar(const ParsedCalendar&) = delete;
    ParsedCalendar& operator=(const ParsedCalendar&) = delete;

    icalcomponent* Calendar() const { return m_calendar; }
    // The first inner component of this kind, or null.
    icalcomponent* Inner(icalcomponent_kind kind) const;

private:
    icalcomponent* m_calendar = nullptr;
};

// The names of a component's properties in order, libical's own error properties included.
std::vector<std::string> PropertyNames(icalcomponent* component);

// The name under which libical reads a line: up to its first ';' or ':', or its error property
// for a line whose value is blank.
std::string ExpectedPropertyName(const std::string& line);

// The texts of libical's error properties (X-LIC-ERROR) in a component.
std::vector<std::string> ParseErrors(icalcomponent* component);

} // namespace writer_test
