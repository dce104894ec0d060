// One keyboard made of several sources (the host's keyboard, game pads): a key goes down when
// the first source holds it and up when the last lets go, so that the keyboard feed sees each
// key once.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <set>

namespace host {

template <class Feed>
class SharedKeys {
 public:
  using Source = unsigned;  // a bit of its own for each source
  static constexpr Source kKeyboard = 1;

  explicit SharedKeys(Feed& feed) : feed_(feed) {}

  // False if another source held the key already (nothing was sent).
  bool down(Source source, int usage, std::int64_t now) {
    unsigned& holders = holders_[usage];
    const bool first = holders == 0;
    holders |= source;
    if (first) feed_.down(usage, now);
    return first;
  }
  void up(Source source, int usage) {
    const auto it = holders_.find(usage);
    if (it == holders_.end() || (it->second & source) == 0) return;
    it->second &= ~source;
    if (it->second == 0) {
      holders_.erase(it);
      feed_.up(usage);
    }
  }
  // The source now holds exactly `usages`.
  void hold(Source source, const std::set<int>& usages, std::int64_t now) {
    for (auto it = holders_.begin(); it != holders_.end();) {
      const auto next = std::next(it);
      if ((it->second & source) && !usages.contains(it->first)) up(source, it->first);
      it = next;
    }
    for (int usage : usages) {
      const auto it = holders_.find(usage);
      if (it == holders_.end() || (it->second & source) == 0) down(source, usage, now);
    }
  }
  // Every source lets go of everything (the feed itself is told apart).
  void clear() { holders_.clear(); }

 private:
  Feed& feed_;
  std::map<int, unsigned> holders_;
};

}  // namespace host
