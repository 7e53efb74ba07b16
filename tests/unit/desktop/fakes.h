// Fakes of the signature and application-query ports.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_apps.h"

namespace rz::desktop::testing {

class FakeTrust final : public platform::TrustService {
 public:
  platform::SignatureCheck answer;
  int checks = 0;
  platform::SignatureCheck check_signature(const std::filesystem::path&, bool) override {
    ++checks;
    return answer;
  }
};

class FakeQueries final : public platform::AppQueries {
 public:
  std::map<std::string, platform::FamilyCount> families;  // absent: {0, 0}
  std::map<std::string, platform::FileTest> files;        // absent: Missing
  std::map<int, platform::UninstallKey> keys;             // absent: NotFound
  std::optional<std::uint32_t> session = 1;
  platform::ProcessList list{true, {}};
  std::map<std::uint32_t, std::uint32_t> sessions;  // absent: the lookup fails
  std::vector<std::string> asked;                   // every query, in order

  platform::FamilyCount count_family_packages(std::string_view family) override {
    asked.push_back("family " + std::string(family));
    auto it = families.find(std::string(family));
    return it == families.end() ? platform::FamilyCount{0, 0} : it->second;
  }
  platform::FileTest test_file(const std::filesystem::path& path) override {
    asked.push_back("file " + path.string());
    auto it = files.find(path.string());
    return it == files.end() ? platform::FileTest::Missing : it->second;
  }
  platform::UninstallKey uninstall_key(int index) override {
    asked.push_back("key " + std::to_string(index));
    auto it = keys.find(index);
    return it == keys.end() ? platform::UninstallKey{} : it->second;
  }
  std::optional<std::uint32_t> current_session() override {
    asked.push_back("session");
    return session;
  }
  std::function<void()> on_processes;  // runs first in every processes()
  platform::ProcessList processes() override {
    if (on_processes) on_processes();
    asked.push_back("processes");
    return list;
  }
  std::optional<std::uint32_t> session_of(std::uint32_t pid) override {
    auto it = sessions.find(pid);
    if (it == sessions.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace rz::desktop::testing
