// The managed block as a table of texts, and the round trips the tools' files rely on.
#include <gtest/gtest.h>

#include <algorithm>

#include "workspace/block.h"

namespace rz::workspace {
namespace {

// The block counts as ours only when it stands between these two markers, so every table text is
// built from them. START carries no line end of its own, because the guidance text begins with
// one.
const std::string START(BLOCK_START_MARKER);
const std::string END(BLOCK_END_MARKER);

// Copies the guidance with each '\n' written as the given line end. With "\r\n" the 9 line ends
// add one byte each, so 706 bytes become 715.
std::string with_line_end(std::string_view eol) {
  std::string out;
  for (char c : BLOCK_TEXT) {
    if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

const std::string B = with_line_end("\n");
const std::string B_CRLF = with_line_end("\r\n");
const std::string BOM = "\xEF\xBB\xBF";

TEST(InstructionBlock, TextIsNineLinesOf706Bytes) {
  EXPECT_EQ(BLOCK_TEXT.size(), 706u);
  EXPECT_EQ(B_CRLF.size(), 715u);
  // The leading '\n' ends the start marker's line and the trailing one puts the end marker on a
  // line of its own.
  EXPECT_EQ(std::count(BLOCK_TEXT.begin(), BLOCK_TEXT.end(), '\n'), 9);
  EXPECT_TRUE(BLOCK_TEXT.starts_with("\n## Razozuz 工作区\n\n用户主要用 AI"));
  EXPECT_TRUE(BLOCK_TEXT.ends_with("并提供可直接打开的文件路径。\n"));
}

struct Case {
  const char* name;
  std::string text;
  bool insert;
  // An absent result also differs from an equal text: a refused or needless update must not hand
  // back a copy of the input.
  std::optional<std::string> result;  // absent: no change
};

TEST(InstructionBlock, Table) {
  const std::string block = START + B + END;
  const std::string block_crlf = START + B_CRLF + END;
  // Insertion puts one line end before the block, unless the text is empty or only a byte order
  // mark, and one after it: "abc" becomes "abc\n" + block + "\n". Removal takes the line end after
  // the block, and the one before it only when nothing follows, so "top\n" + block + "\nbelow\n"
  // keeps the '\n' after "top". In the pasted guidance, B.substr(1) drops the leading '\n' because
  // "mine\n" already supplies it.
  const std::vector<Case> cases = {
      {"insert into empty", "", true, block + "\n"},
      {"insert after text without line end", "abc", true, "abc\n" + block + "\n"},
      {"insert after a final line end leaves one empty line", "abc\n", true, "abc\n\n" + block + "\n"},
      {"insert keeps CRLF", "one\r\ntwo\r\n", true, "one\r\ntwo\r\n\r\n" + block_crlf + "\r\n"},
      {"first line decides the line end", "one\ntwo\r\n", true, "one\ntwo\r\n\n" + block + "\n"},
      {"lone CR is no line end", "a\rb", true, "a\rb\n" + block + "\n"},
      {"byte order mark alone", BOM, true, BOM + block + "\n"},
      {"two byte order marks", BOM + BOM, true, BOM + BOM + block + "\n"},
      {"present block stays", "x\n" + block + "\n", true, std::nullopt},
      {"edited block is not refreshed", "x\n" + START + "\nmine\n" + END + "\n", true, std::nullopt},
      {"edited block is not removed", "x\n" + START + "\nmine\n" + END + "\n", false, std::nullopt},
      {"blank between markers is filled", "x\n" + START + " \n\t\n" + END + "\ny", true, "x\n" + block + "\ny"},
      {"blank with full-width space is filled", START + "\xE3\x80\x80" + END, true, block},
      {"blank between markers is not removed", "x\n" + START + "\n\n" + END + "\n", false, std::nullopt},
      {"start without end", "x\n" + START + B, true, std::nullopt},
      {"start without end, removing", "x\n" + START + B, false, std::nullopt},
      {"end before start does not close", END + "\n" + START + B, false, std::nullopt},
      {"another version's marker", "<!-- RAZOZUZ:START v2 -->\nold\n", true, std::nullopt},
      {"end marker alone", "notes\n" + END + "\n", true, std::nullopt},
      {"guidance pasted without markers", "mine\n" + B.substr(1) + "more\n", true, std::nullopt},
      {"guidance with other line ends is not the guidance", "mine\r\n" + B, true,
       "mine\r\n" + B + "\r\n" + block_crlf + "\r\n"},
      {"nothing to remove", "abc\n", false, std::nullopt},
      {"remove from empty", "", false, std::nullopt},
      {"remove with lines after the block", "top\n" + block + "\nbelow\n", false, "top\nbelow\n"},
      {"remove a block glued to the text before", "top" + block + "\nbelow", false, "topbelow"},
      {"remove a block at the start", block + "\nbelow", false, "below"},
      {"remove with text glued after the end marker", "top\n" + block + "tail", false, "top\ntail"},
      {"CRLF block in a CRLF file", "a\r\n\r\n" + block_crlf + "\r\n", false, "a\r\n"},
      {"LF block in a CRLF file is not ours", "a\r\n" + START + "\r\n" + B.substr(1) + END, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(update_instruction_block(c.text, c.insert), c.result) << c.name;
  }
}

// The originals cover a missing final line end, CRLF, a byte order mark, bare empty lines and
// trailing spaces, since trimming or normalizing any of them would change the user's bytes.
TEST(InstructionBlock, RemovingWhatWasInsertedGivesTheOriginalBytes) {
  for (std::string original :
       {std::string(), std::string("abc"), std::string("abc\n"), std::string("# 说明\r\n\r\n保持原样\r\n"), BOM,
        BOM + "x\n", std::string("\n\n"), std::string("trailing spaces   ")}) {
    auto inserted = update_instruction_block(original, true);
    ASSERT_TRUE(inserted) << original;
    // A second insertion finds the block and reports no change, so repeated runs do not stack
    // blocks.
    EXPECT_EQ(update_instruction_block(*inserted, true), std::nullopt) << original;
    EXPECT_EQ(update_instruction_block(*inserted, false), original) << original;
  }
}

TEST(InstructionBlock, LinesAddedBelowTheBlockSurviveItsRemoval) {
  auto inserted = update_instruction_block("mine\n", true);
  ASSERT_TRUE(inserted);
  // The inserted text is "mine\n\n" + block + "\n". With "added later\n" below it, removal takes
  // only the line end after the block, and one of the two before it stays behind as an empty line
  // would, were it not dropped too.
  EXPECT_EQ(update_instruction_block(*inserted + "added later\n", false), "mine\nadded later\n");
}

}  // namespace
}  // namespace rz::workspace
