// libical read-back of produced calendar files.
#include "icalcheck.h"

namespace writer_test {

// Parsing happens once, here; m_calendar stays null when libical returns no component, and the
// deleted copy operations leave a single owner to free it.
ParsedCalendar::ParsedCalendar(const std::string& text)
    : m_calendar(icalparser_parse_string(text.c_str()))
{
}

ParsedCalendar::~ParsedCalendar()
{
    // The null check keeps a failed parse from reaching icalcomponent_free.
    if (m_calendar != nullptr) {
        icalcomponent_free(m_calendar);
    }
}

icalcomponent* ParsedCalendar::Inner(icalcomponent_kind kind) const
{
    if (m_calendar == nullptr) {
        return nullptr;
    }
    // When the root is itself of the requested kind it is returned directly, so text holding a
    // bare component works as well as a wrapped one.
    if (icalcomponent_isa(m_calendar) == kind) {
        return m_calendar;
    }
    return icalcomponent_get_first_component(m_calendar, kind);
}

std::vector<std::string> PropertyNames(icalcomponent* component)
{
    std::vector<std::string> names;
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        names.emplace_back(icalproperty_get_property_name(p));
    }
    return names;
}

std::string ExpectedPropertyName(const std::string& line)
{
    const std::size_t colon = line.find(':');
    // A line whose colon is followed by nothing or only spaces, such as "SUMMARY: ", maps to
    // libical's X-LIC-ERROR property.
    if (colon != std::string::npos && line.find_first_not_of(' ', colon + 1) == std::string::npos) {
        return "X-LIC-ERROR";
    }
    // Otherwise the name ends at the first ';' or ':', so "DTSTART;TZID=X:1" gives "DTSTART"; with
    // neither present, npos makes substr return the whole line.
    return line.substr(0, line.find_first_of(";:"));
}

std::vector<std::string> ParseErrors(icalcomponent* component)
{
    std::vector<std::string> errors;
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        errors.emplace_back(icalproperty_get_xlicerror(p));
    }
    return errors;
}

} // namespace writer_test
