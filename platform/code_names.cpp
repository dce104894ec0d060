/*
 * Keeps a two-way table between names and code addresses, one for each pointer type. NamedCode
 * objects fill it through Add as they are constructed; the lookups go through NameOf and CodeOf.
 * Each access holds the table's mutex.
 */
#include "platform/code_names.h"

#include <map>
#include <mutex>

namespace pc {

namespace {

template <typename Code>
struct Names {
  std::mutex mutex;
  // The transparent comparison lets CodeOf search by string_view without building a string.
  std::map<std::string, Code, std::less<>> byName;
  std::map<Code, std::string> byCode;
};

// Filled during static initialisation, from whichever translation unit comes first.
template <typename Code>
Names<Code>& Table() {
  // Built on the first call, so a NamedCode constructed during static initialisation finds the
  // table ready.
  static Names<Code> names;
  return names;
}

template <typename Code>
void Add(std::string_view name, Code code) {
  Names<Code>& t = Table<Code>();
  std::lock_guard lock(t.mutex);
  // emplace keeps an existing entry: code registered under two names is found by both, but NameOf
  // returns the first.
  t.byName.emplace(std::string(name), code);
  t.byCode.emplace(code, std::string(name));
}

template <typename Code>
std::optional<std::string> NameOf(Code code) {
  if (code == nullptr) return std::string();
  Names<Code>& t = Table<Code>();
  std::lock_guard lock(t.mutex);
  const auto it = t.byCode.find(code);
  if (it == t.byCode.end()) return std::nullopt;
  return it->second;
}

template <typename Code>
std::optional<Code> CodeOf(std::string_view name) {
  if (name.empty()) return Code{nullptr};
  Names<Code>& t = Table<Code>();
  std::lock_guard lock(t.mutex);
  const auto it = t.byName.find(name);
  if (it == t.byName.end()) return std::nullopt;
  return it->second;
}

}  // namespace

NamedCode::NamedCode(std::string_view name, PlainCode code) {
  Add(name, code);
}
NamedCode::NamedCode(std::string_view name, DetectCode code) {
  Add(name, code);
}

std::optional<std::string> CodeName(PlainCode code) {
  return NameOf(code);
}
std::optional<std::string> CodeName(DetectCode code) {
  return NameOf(code);
}
std::optional<PlainCode> PlainCodeNamed(std::string_view name) {
  return CodeOf<PlainCode>(name);
}
std::optional<DetectCode> DetectCodeNamed(std::string_view name) {
  return CodeOf<DetectCode>(name);
}

}  // namespace pc
