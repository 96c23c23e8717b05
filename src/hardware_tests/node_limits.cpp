#include "hardware_tests/node_limits.h"

#include <QStringList>

#include "instrument/number_text.h"

namespace marlix {

namespace {

// Kept as the text rows the hardware group hands over (name, high, low; high
// first) so that a revised table can be pasted in unchanged. Rows 0 and 2
// are raw converter counts, the rest volts, amperes or degrees Celsius.
constexpr const char* kNodeRows[] = {
    "Ground, 32800, 32750",
    "TCVCXO_TUNE, 2, 1",
    "+5V Reference, 49350, 49000",
    "+1.8VD supply, 1.9, 1.7",
    "+12V_PXI supply, 12.1, 11.5",
    "+12V_PXI current, 1.7, 1.4",
    "Carrier Temp Deg C, 70, 10",
    "+3.3V_PXI current, 0.8, 0.3",
    "+1.2VD supply, 1.3, 1.1",
    "RF bd Temp Deg C, 70, 10",
    "+22.5VA supply, 24, 21",
    "+15VA supply, 15.5, 14.5",
    "-4.2VA supply, -4, -4.4",
    "+5.4VA supply, 5.6, 5.2",
    "-6.5VA supply, -6.1, -6.9",
    "-15VA supply, -14.5, -15.5",
    "+1.2VA_GTP supply, 1.3, 1.1",
    "+3.3VD supply, 3.4, 3.1",
    "+24.5VA supply, 25.5, 23.5",
    "+16.3VA supply, 16.9, 15.7",
    "-5.1VA supply, -4.9, -5.3",
    "+6.2VA supply, 6.5, 5.9",
    "-7.5VA supply, -7.2, -7.8",
    "-16.4VA supply, -15.8, -17.2",
};
static_assert(std::size(kNodeRows) == std::tuple_size_v<NodeLimitTable>);

}  // namespace

NodeLimitTable LoadNodeLimits() {
    NodeLimitTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const QStringList fields = QString::fromLatin1(kNodeRows[i]).split(QLatin1Char(','));
        table[i].Name = fields.at(0).trimmed();
        table[i].High = static_cast<float>(LeadingNumber(fields.at(1)));
        table[i].Low = static_cast<float>(LeadingNumber(fields.at(2)));
    }
    return table;
}

}  // namespace marlix
