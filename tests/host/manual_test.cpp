// The manual page tells the same host options and exit statuses as --help: both lists are read
// here from one side (the options table, the help text) and looked up in the page.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "host/guest/options.h"
#include "host/session.h"

namespace {

std::string ReadPage(const std::string& name) {
  std::ifstream in(std::string(MORVEL_SOURCE_DIR) + "/man/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// roff's escaped minus as the plain one, so that the page's words read as typed.
std::string Plain(std::string s) {
  for (size_t at = s.find("\\-"); at != std::string::npos; at = s.find("\\-", at)) s.erase(at, 1);
  return s;
}

// The items of a section: the line after each .TP, as plain text.
std::set<std::string> Items(const std::string& page, const std::string& section) {
  size_t begin = page.find(".SH " + section + "\n");
  if (begin == std::string::npos) return {};
  size_t end = page.find("\n.SH ", begin + 1);
  std::istringstream lines(page.substr(begin, end - begin));
  std::set<std::string> items;
  std::string line;
  bool tagged = false;
  while (std::getline(lines, line)) {
    if (tagged) items.insert(Plain(line));
    tagged = line == ".TP";
  }
  return items;
}

// How the page spells an option's item: ".BI --rows " N"" or ".B --screen".
std::string ItemOf(const host::HostOption& option) {
  if (option.value.empty()) return ".B " + std::string(option.name);
  return ".BI " + std::string(option.name) + " \" " + std::string(option.value) + "\"";
}

TEST(Manual, EveryHostOptionHasItsItemAndNoOther) {
  std::string page = ReadPage("morvel.1.in");
  ASSERT_FALSE(page.empty()) << "man/morvel.1.in not found";
  std::set<std::string> items = Items(page, "OPTIONS");
  std::set<std::string> options;
  for (const host::HostOption& option : host::HostOptions()) {
    options.insert(ItemOf(option));
    EXPECT_TRUE(items.count(ItemOf(option))) << "morvel.1 lacks " << ItemOf(option);
  }
  for (const std::string& item : items) {
    if (item.rfind(".B --", 0) == 0 || item.rfind(".BI --", 0) == 0) {
      EXPECT_TRUE(options.count(item)) << "morvel.1 tells of an option --help does not: " << item;
    }
  }
}

TEST(Manual, ExitStatusesAreThoseOfTheHelp) {
  std::string help = host::HelpText({"morvel", "", nullptr});
  std::set<std::string> codes;
  std::regex status("^  (\\S+) +\\S");
  std::istringstream lines(help.substr(help.find("Exit status:")));
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, status)) codes.insert(".B " + m[1].str());
  }
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(Items(ReadPage("morvel.1.in"), "EXIT STATUS"), codes);
}

}  // namespace
