/*
 * Turns an order word into a group size by exact table lookup and reverses bytes in place by that
 * size.
 */
#include "engine/byte_order.h"

#include <utility>

namespace varnoke {
namespace {

struct OrderWord {
  std::string_view Name;
  unsigned Group;
};
constexpr OrderWord kOrderWords[] = {{"Swap16", 2}, {"Swap32", 4}};

}  // namespace

unsigned OrderWordGroup(std::string_view word) {
  for (const OrderWord& order : kOrderWords) {
    if (word == order.Name) return order.Group;
  }
  return 0;
}

void SwapGroups(std::span<uint8_t> bytes, unsigned group) {
  uint8_t* p = bytes.data();
  size_t n = bytes.size();
  if (group == 2) {
    // Adding to i, not subtracting from n, keeps an empty span from wrapping the unsigned bound.
    for (size_t i = 0; i + 2 <= n; i += 2) std::swap(p[i], p[i + 1]);
  } else if (group == 4) {
    // Bytes 1 2 3 4 5 6 become 4 3 2 1 5 6: at i = 4 the test 8 <= 6 fails.
    for (size_t i = 0; i + 4 <= n; i += 4) {
      std::swap(p[i], p[i + 3]);
      std::swap(p[i + 1], p[i + 2]);
    }
  }
}

}  // namespace varnoke
