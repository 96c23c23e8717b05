#pragma once

namespace marlix::bench {
// Fills a throwaway cluster and times the fleet's two questions.
bool RunFleetRow();
}  // namespace marlix::bench
