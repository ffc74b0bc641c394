// Edit distance (optimal string alignment) and the nearest candidate of a list.
#include "tools/qrvdevice/state/nearest.h"

#include <algorithm>
#include <cctype>

namespace {

// tolower must be given an unsigned char value, hence the cast.
char fold(char c, bool ignoreCase) {
  return ignoreCase ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
}

}  // namespace

std::size_t editDistance(const std::string& a, const std::string& b, bool ignoreCase) {
  const std::size_t n = a.size(), m = b.size();
  // d[i][j] is the distance between the first i characters of a and the first j of b; row and
  // column 0 cost one edit per character.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const bool same = fold(a[i - 1], ignoreCase) == fold(b[j - 1], ignoreCase);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      // Swapping two neighbours costs one edit, counted from two cells back, so "ab" to "ba" is 1
      // rather than 2; a swapped pair is never edited again.
      if (i > 1 && j > 1 && fold(a[i - 1], ignoreCase) == fold(b[j - 2], ignoreCase) &&
          fold(a[i - 2], ignoreCase) == fold(b[j - 1], ignoreCase)) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

int nearestOf(const std::string& text, const std::vector<std::string>& candidates,
              std::size_t limit, bool ignoreCase) {
  int best = -1;
  // Starting one past the limit makes any distance above it lose, and the >= test keeps the first
  // candidate on a tie. Example: limit 2 and distances 3, 1, 1 give index 1.
  std::size_t bestDistance = limit + 1;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    std::size_t distance = editDistance(text, candidates[i], ignoreCase);
    if (distance == 0 || distance >= bestDistance) continue;
    best = static_cast<int>(i);
    bestDistance = distance;
  }
  return best;
}
