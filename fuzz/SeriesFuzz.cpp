// The rooms' series parser and checks with arbitrary bytes as a posted body. What it accepts must
// hold to the rules it checks: five trials whose kinds agree with their results, an average the
// score screen would show, and a canonical form that parses back to itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Series.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string body(reinterpret_cast<const char *>(data), size);
    const SeriesParse parse = parseSeries(body, 8);
    if (!parse.series) {
        if (parse.error.empty()) std::abort();  // a refusal names its reason
        return 0;
    }
    const Series &series = *parse.series;
    if (series.trials.size() != 5 || series.id.size() != 36) std::abort();
    for (const Trial &trial : series.trials) {
        if (trial.resultMs < 0 || trial.resultMs > 999) std::abort();
        if ((trial.kind == "false start") != (trial.resultMs == 999)) std::abort();
        if (trial.kind == "escape" && (trial.resultMs != 750 || trial.input != "none"))
            std::abort();
    }
    const std::int32_t average = seriesAverageOf(series);
    if (average < 0 || average > 999) std::abort();
    const std::string canonical = canonicalJson(series);
    const SeriesParse again = parseSeries(canonical, 8);
    if (!again.series || canonicalJson(*again.series) != canonical) std::abort();
    return 0;
}
