#ifndef MEADOW_SERVER_CSV_H
#define MEADOW_SERVER_CSV_H

#include <string>

// CSV fields as the page's own export writes them (RFC 4180): a text that a spreadsheet would take
// for a formula (=, +, -, @, a tab or a carriage return first) gets an apostrophe before it; one
// with a comma, a quote or a line break goes in quotes, its quotes doubled. Numbers and yes/no go
// as they are.
namespace csv {

std::string text(const std::string &value);
inline std::string yesNo(bool value) {
    return value ? "yes" : "no";
}

}  // namespace csv

#endif
