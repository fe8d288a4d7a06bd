#include "OrmelSDK/AppServerRun/Launch/Secrets.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ormel::detail {

namespace {

constexpr std::string_view mask = "***";

char upperCased(char character) {
  return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

/// Addresses can hold a user's name and password: "scheme://user:password@host".
void maskLoginsInAddresses(std::string& value) {
  constexpr std::string_view afterScheme = "://";
  std::size_t start = value.find(afterScheme);
  while (start != value.npos) {
    start += afterScheme.size();
    const std::size_t end = std::min(value.size(), value.find_first_of("/?# ", start));
    const std::size_t at = value.substr(start, end - start).rfind('@');
    if (at != value.npos) value.replace(start, at, mask);
    start = value.find(afterScheme, start);
  }
}

/// The longest first, so that one that is the start of another does not leave the rest of it visible.
std::vector<std::string_view> secretValues(const std::map<std::string, std::string>& environment) {
  // Shorter ones would be found everywhere, and tell nobody anything.
  constexpr std::size_t shortestSecret = 4;
  std::vector<std::string_view> values;
  for (const auto& [name, value] : environment) {
    if (isSecretName(name) && value.size() >= shortestSecret) values.emplace_back(value);
  }
  std::ranges::sort(values, [](std::string_view left, std::string_view right) { return left.size() > right.size(); });
  return values;
}

}  // namespace

bool isSecretName(std::string_view name) {
  constexpr std::array<std::string_view, 8> words = {"KEY",    "TOKEN",      "SECRET",     "PASSWORD",
                                                     "PASSWD", "PASSPHRASE", "CREDENTIAL", "AUTHORIZATION"};
  std::string upper(name);
  std::ranges::transform(upper, upper.begin(), upperCased);
  return std::ranges::any_of(words, [&](std::string_view word) { return upper.find(word) != upper.npos; });
}

std::map<std::string, std::string> withMaskedSecrets(std::map<std::string, std::string> environment) {
  for (auto& [name, value] : environment) {
    if (isSecretName(name) && !value.empty()) {
      value = mask;
    } else {
      maskLoginsInAddresses(value);
    }
  }
  return environment;
}

std::string startWithoutSecrets(std::string_view text, std::size_t limit,
                                const std::map<std::string, std::string>& environment) {
  const auto secrets = secretValues(environment);
  std::string start;
  std::size_t read = 0;
  while (read < text.size() && start.size() < limit) {
    const std::string_view rest = text.substr(read);
    const auto secret = std::ranges::find_if(secrets, [&](std::string_view value) { return rest.starts_with(value); });
    if (secret == secrets.end()) {
      start += rest.front();
      ++read;
    } else {
      start += mask;
      read += secret->size();
    }
  }
  return start;
}

}  // namespace ormel::detail
