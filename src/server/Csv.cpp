/*
 * Guards against formulas before quoting, so that the apostrophe lands inside the quotes: =1,2
 * becomes "'=1,2".
 */
#include "Csv.h"

namespace csv {

std::string text(const std::string &value) {
    std::string out = value;
    if (!out.empty() && (out[0] == '=' || out[0] == '+' || out[0] == '-' || out[0] == '@' ||
                         out[0] == '\t' || out[0] == '\r'))
        out.insert(out.begin(), '\'');
    if (out.find_first_of("\",\r\n") == std::string::npos) return out;
    std::string quoted = "\"";
    for (const char c : out) {
        // Adds the doubling quote; the next line adds the character itself.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace csv
