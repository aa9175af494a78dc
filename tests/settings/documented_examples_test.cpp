// Every conf.ini example that the documentation shows parses without a notice, so a user who
// copies one gets what it says: the ```ini blocks of the README, the examples of the manual
// page's CONFIGURATION section and the example file that the package installs, which also
// names every key.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/configuration.hpp"
#include "settings/limits_file.hpp"

namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream file(std::string(TLM_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines between an opening line and the next closing line, for every such block.
std::vector<std::string> Blocks(const std::string& text, std::string_view open,
                                std::string_view close) {
  std::vector<std::string> blocks;
  std::istringstream lines(text);
  std::string line;
  std::string* block = nullptr;
  while (std::getline(lines, line)) {
    if (block == nullptr && line == open) {
      block = &blocks.emplace_back();
    } else if (block != nullptr && line == close) {
      block = nullptr;
    } else if (block != nullptr) {
      *block += line + "\n";
    }
  }
  return blocks;
}

// The manual page's escapes that an example uses, as the reader sees them.
std::string Unescaped(std::string text) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\\-", "-"}, {"\\&", ""}}) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

void ExpectNoNotice(const std::string& where, const std::string& text) {
  const settings::Configuration config = settings::ParseConfiguration(text);
  for (const settings::ConfNotice& notice : config.notices) {
    ADD_FAILURE() << where << ": " << settings::NoticeText(notice) << "\n" << text;
  }
}

TEST(DocumentedExamples, ReadmeConfIniBlocksParseWithoutNotice) {
  const std::vector<std::string> blocks = Blocks(ReadSource("README.md"), "```ini", "```");
  ASSERT_FALSE(blocks.empty());
  for (const std::string& block : blocks) ExpectNoNotice("README.md", block);
}

TEST(DocumentedExamples, ManualPageConfIniExamplesParseWithoutNotice) {
  const std::string page = ReadSource("packaging/tlm-decoder.1");
  const auto start = page.find("\n.SH CONFIGURATION\n");
  const auto end = page.find("\n.SH ", start + 1);
  ASSERT_NE(start, std::string::npos);
  const std::vector<std::string> blocks = Blocks(page.substr(start, end - start), ".EX", ".EE");
  ASSERT_FALSE(blocks.empty());
  for (const std::string& block : blocks) ExpectNoNotice("tlm-decoder.1", Unescaped(block));
}

TEST(DocumentedExamples, ExampleFileParsesWithoutNoticeAndNamesEveryKey) {
  const std::string example = ReadSource("packaging/examples/conf.ini");
  ASSERT_FALSE(example.empty());
  ExpectNoNotice("examples/conf.ini", example);
  // Uncommenting a documented key gives a line that is read too.
  std::istringstream lines(example);
  std::string line;
  std::string uncommented;
  while (std::getline(lines, line)) {
    if (line.starts_with("#") && line.find('=') != std::string::npos &&
        line.find(' ') > line.find('=')) {
      uncommented += line.substr(1) + "\n";
    }
  }
  ExpectNoNotice("examples/conf.ini, commented keys", uncommented);
  for (const std::string_view key : settings::kConfigurationKeys) {
    EXPECT_NE(example.find(std::string(key) + "="), std::string::npos) << key;
  }
}

// limits.ini as the README shows it (```cfg blocks) and as the example file has it: every line
// read, and the example gives limits to power, temperature and radio channels.
TEST(DocumentedExamples, LimitsExamplesParseWithoutNotice) {
  const std::vector<std::string> blocks = Blocks(ReadSource("README.md"), "```cfg", "```");
  ASSERT_FALSE(blocks.empty());
  const std::string example = ReadSource("packaging/examples/limits.ini");
  ASSERT_FALSE(example.empty());
  for (const std::string& text : {blocks.front(), example}) {
    const settings::LimitsFile file = settings::ParseLimits(text);
    for (const settings::ConfNotice& notice : file.notices) {
      ADD_FAILURE() << settings::NoticeText(notice);
    }
  }
  const settings::LimitsFile file = settings::ParseLimits(example);
  for (const int channel : {7, 0, 29, 30}) {  // Battery Volt, OBDH Temperature, PA Temp, RSSI
    EXPECT_TRUE(file.limits[static_cast<std::size_t>(channel)].has_value()) << channel;
  }
}

}  // namespace
