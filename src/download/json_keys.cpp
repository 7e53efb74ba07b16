#include "download/json_keys.h"

#include <string>
#include <vector>

#include "core/json.h"

namespace rz::download {

bool keys_once_at_depth(std::string_view text, int depth, std::initializer_list<std::string_view> names) {
  struct Counter : nlohmann::json_sax<Json> {
    std::initializer_list<std::string_view> names;
    int wanted = 0;
    int depth = 0;
    std::vector<std::vector<int>> counts;  // per open container, a count per name
    bool repeated = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool open() {
      ++depth;
      counts.emplace_back(names.size(), 0);
      return true;
    }
    bool close() {
      --depth;
      counts.pop_back();
      return true;
    }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool key(string_t& key) override {
      if (depth != wanted || counts.empty()) return true;
      std::size_t i = 0;
      for (auto name : names) {
        if (name == key && ++counts.back()[i] > 1) repeated = true;
        ++i;
      }
      return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  } counter;
  counter.names = names;
  counter.wanted = depth;
  return Json::sax_parse(text, &counter) && !counter.repeated;
}

}  // namespace rz::download
