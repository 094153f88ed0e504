// The sample book: its sources keep every limit, every hypertext word is defined, and it
// describes every command and option of octavo-pack.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "pack/source_checks.h"
#include "pack/sources.h"

using namespace octavo::pack;

namespace {

TEST(Guide, SourcesHaveNoProblemsAndNoWarnings)
{
    Problems problems;
    const auto sources = load_sources(OCTAVO_GUIDE_DIR, problems);
    check_sources(sources, problems);
    for (const auto& p : problems.list())
        ADD_FAILURE() << p.place << ": " << p.message;
    for (const auto& w : problems.warnings())
        ADD_FAILURE() << w.place << ": " << w.message;
    EXPECT_GE(sources.book.chapters.size(), 8u);
    size_t longest = 0;
    for (const auto& c : sources.book.chapters) {
        longest = std::max(longest, c.lines.size());
        for (const auto& line : c.lines)
            EXPECT_LE(line.size(), 78u) << c.record.title << ": " << line;
    }
    EXPECT_GE(longest, 300u);
}

// What octavo-pack writes to standard output with `args`.
std::string help_of(const std::string& args)
{
    FILE* pipe = ::popen((std::string(OCTAVO_PACK_PATH) + " " + args).c_str(), "r");
    std::string out;
    if (!pipe)
        return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The first word of each indented line after `heading` in a help text, up to a blank line.
std::vector<std::string> listed_after(const std::string& help, const std::string& heading)
{
    std::vector<std::string> words;
    std::istringstream in(help.substr(std::min(help.find(heading + "\n"), help.size())));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.starts_with("  ")) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        words.push_back(word);
    }
    return words;
}

// The guide is where an author learns the tool: every command its help lists is shown
// being run, and every option of each is named (a short or a long name will do).
TEST(Guide, DescribesEveryCommandAndOption)
{
    Problems problems;
    const auto sources = load_sources(OCTAVO_GUIDE_DIR, problems);
    std::string guide;
    for (const auto& c : sources.book.chapters)
        for (const auto& line : c.lines)
            guide += line + "\n";
    const auto commands = listed_after(help_of("--help"), "Subcommands:");
    EXPECT_GE(commands.size(), 7u);
    for (const auto& command : commands) {
        EXPECT_NE(guide.find("octavo-pack " + command + " "), std::string::npos) << command;
        for (const auto& option : listed_after(help_of(command + " --help"), "Options:")) {
            if (option == "-h,--help")
                continue;
            bool named = false;
            std::istringstream names(option);
            for (std::string name; std::getline(names, name, ',');)
                named = named || guide.find(name + " ") != std::string::npos;
            EXPECT_TRUE(named) << command << " " << option;
        }
    }
}

} // namespace
