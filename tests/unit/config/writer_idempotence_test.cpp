// Writing the same settings twice gives the same text, so a second save changes nothing on
// disk and keeps the backup of the user's own file.
#include <gtest/gtest.h>

#include "config/documents/writers.h"

namespace rz::config {
namespace {

// One run of the table. "files" has one slot for each file of the tool, in the order
// parse_documents takes them: one for Claude and WorkBuddy, two for Codex. A nullopt slot is a
// file that doesn't exist yet, and a nullopt model means the caller names none.
struct Case {
  Tool tool;
  std::vector<std::optional<std::string>> files;
  std::string site;
  std::string url;
  std::optional<std::string> model;
};

TEST(WriterIdempotence, ASecondWriteChangesNothing) {
  const std::vector<Case> cases = {
      {Tool::Claude, {std::nullopt}, "razozuz", "https://api.razozuz.com", std::nullopt},
      {Tool::Claude, {"{}"}, "razozuz", "https://api.razozuz.com", std::nullopt},
      {Tool::Claude, {"{\"a\":1}"}, "razozuz", "https://api.razozuz.com", "m1"},
      {Tool::Claude, {"{\r\n\t\"env\": {\"X\": \"1\"}\r\n}\r\n"}, "ent", "https://ent.razozuz.com", std::nullopt},
      {Tool::Codex, {std::nullopt, std::nullopt}, "razozuz", "https://api.razozuz.com/v1", std::nullopt},
      {Tool::Codex,
       {"model = \"x\"\n[projects.\"/p\"]\ntrust_level = \"trusted\"\n", "{}"},
       "custom",
       "https://example.com/v1",
       "gpt-x"},
      {Tool::WorkBuddy, {std::nullopt}, "razozuz", "https://api.razozuz.com/v1/chat/completions", "gpt-6.2-sol"},
      {Tool::WorkBuddy, {"[]"}, "razozuz", "https://api.razozuz.com/v1/chat/completions", "gpt-6.2-sol"},
      {Tool::Claude,
       {"\xEF\xBB\xBF{ // c\r\n  env: {A: 1,}, /* keep */\r\n}"},
       "razozuz",
       "https://api.razozuz.com",
       "m"},
      {Tool::Codex,
       {"\xEF\xBB\xBF# mine\r\n[model_providers.razozuz]\r\nbase_url = \"https://elsewhere\"\r\n",
        "{\"tokens\": null}"},
       "razozuz",
       "https://api.razozuz.com/openai",
       std::nullopt},
      {Tool::Codex,
       {"model_providers = { other = { name = \"o\" } }\n", std::nullopt},
       "ent",
       "https://ent.razozuz.com/v1",
       "m"},
      {Tool::WorkBuddy,
       {"{\"models\": [{\"id\": \"a\"}], \"availableModels\": [\"a\"]}"},
       "razozuz",
       "https://api.razozuz.com/v1/chat/completions",
       "m"},
  };
  // Both passes get the same site, url, key and model, so a difference between them can only come
  // from the text they start from.
  for (const auto& c : cases) {
    auto first_docs = parse_documents(c.tool, c.files);
    ASSERT_TRUE(first_docs) << first_docs.error();
    // The write consumes the parsed documents, which is why the second pass has to parse again.
    // The site is dereferenced unchecked, so each row must name a site that parse_site knows.
    auto first = write_documents(std::move(*first_docs), *catalog::parse_site(c.site), c.url, "sk-test", c.model);
    ASSERT_TRUE(first) << first.error();
    // Wraps each written text as a present file. A row that began with nullopt thus goes through
    // "create" in the first pass and "update" in the second.
    std::vector<std::optional<std::string>> again_files(first->begin(), first->end());
    auto again_docs = parse_documents(c.tool, again_files);
    ASSERT_TRUE(again_docs) << again_docs.error();
    auto again = write_documents(std::move(*again_docs), *catalog::parse_site(c.site), c.url, "sk-test", c.model);
    ASSERT_TRUE(again) << again.error();
    // Compares the texts of all the tool's files at once; the message shows only the first input
    // file.
    EXPECT_EQ(*again, *first) << (c.files[0] ? *c.files[0] : "(no file)");
  }
}

}  // namespace
}  // namespace rz::config
