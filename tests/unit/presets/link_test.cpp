// Which texts are preset links.
#include <gtest/gtest.h>

#include "presets/inbox.h"
#include "presets/link.h"

namespace rz::presets {
namespace {

const std::string PRESET_LINK = "razozuz://preset?mode=custom&baseUrl=https%3A%2F%2Fx";

// `total` bytes in all: the prefix, then "a"s, then `tail`.
std::string sized(std::size_t total, const std::string& tail = "") {
  // `total` must be at least the length of the prefix and the tail together, as the unsigned
  // subtraction below would otherwise wrap round. sized(8193, " ") ends in the space and has 8192
  // bytes before it.
  std::string text(PRESET_LINK_PREFIX);
  text.append(total - text.size() - tail.size(), 'a');
  return text + tail;
}

TEST(PresetLink, AcceptsAndTrims) {
  struct Case {
    std::string name, text, link;
  };
  const std::vector<Case> cases = {
      {"one letter", "razozuz://preset?a", "razozuz://preset?a"},
      {"parameters", PRESET_LINK, PRESET_LINK},
      {"fragment and escapes", "razozuz://preset?a=%20#frag+x", "razozuz://preset?a=%20#frag+x"},
      {"non-ASCII letters", "razozuz://preset?名称=值", "razozuz://preset?名称=值"},
      {"surrounding white space", " \t\r\n" + PRESET_LINK + "\n\v\f ", PRESET_LINK},
      {"surrounding Unicode white space", "\u3000\u00a0" + PRESET_LINK + "\u2028\u0085", PRESET_LINK},
      {"exactly 8192 bytes", sized(8192), sized(8192)},
  };
  for (const auto& c : cases) {
    // Compares the optional with the expected text, so a refusal fails here just as a wrongly
    // trimmed link does.
    EXPECT_EQ(parse_preset_link(c.text), c.link) << c.name;
  }
}

TEST(PresetLink, Refuses) {
  struct Case {
    std::string name, text;
  };
  // The limit holds for the text as it came: 8193 bytes ending in a space are refused although
  // trimming would leave 8192. The NUL case gives its length, 17 + 3 = 20, because the literal
  // would otherwise end at the zero. The DEL literal is split so that "b" is not read as part of
  // the hex escape. The bytes ED A0 80 would be U+D800, which UTF-8 does not allow.
  const std::vector<Case> cases = {
      {"prefix alone", "razozuz://preset?"},
      {"prefix alone with white space", "  razozuz://preset?  "},
      {"empty", ""},
      {"capital scheme", "RAZOZUZ://preset?a"},
      {"capital P", "razozuz://Preset?a"},
      {"other scheme", "https://preset?a"},
      {"no question mark", "razozuz://preset/a"},
      {"text before the link", "x razozuz://preset?a"},
      {"8193 bytes", sized(8193)},
      {"8193 bytes ending in white space", sized(8193, " ")},
      {"inner space", "razozuz://preset?a b"},
      {"inner tab", "razozuz://preset?a\tb"},
      {"inner line break", "razozuz://preset?a\nb"},
      {"inner no-break space", "razozuz://preset?a\u00a0b"},
      {"inner ideographic space", "razozuz://preset?a\u3000b"},
      {"inner narrow no-break space", "razozuz://preset?a\u202fb"},
      {"inner NUL", std::string("razozuz://preset?a\0b", 20)},
      {"inner DEL",
       "razozuz://preset?a\x7f"
       "b"},
      {"inner C1 control", "razozuz://preset?a\u0085b"},
      {"invalid UTF-8", "razozuz://preset?a\xff"},
      {"lone surrogate bytes", "razozuz://preset?a\xed\xa0\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(parse_preset_link(c.text)) << c.name;
  }
}

TEST(PresetLink, StartupTakesOnlyASingleLinkArgument) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> links;
  };
  // These arguments come without the program's own path. Two links give none, not the first one,
  // and a lone \xc3 at the end opens a two-byte character that never finishes, so that argument is
  // refused as a whole.
  const std::vector<Case> cases = {
      {"no argument", {}, {}},
      {"one link", {PRESET_LINK}, {PRESET_LINK}},
      {"one link with white space", {" " + PRESET_LINK + "\n"}, {PRESET_LINK}},
      {"two arguments, the first a link", {PRESET_LINK, "--flag"}, {}},
      {"two links", {PRESET_LINK, PRESET_LINK}, {}},
      {"one other argument", {"--flag"}, {}},
      {"one argument that is not UTF-8", {PRESET_LINK + "\xc3"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startup_links(c.args), c.links) << c.name;
  }
}

}  // namespace
}  // namespace rz::presets
