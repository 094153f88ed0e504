// octavo-pack: builds, checks, unpacks, rebinds and exports books for the Octavo reader.
#include <iostream>

#include <CLI/CLI.hpp>

#include "pack/commands.h"

#ifndef OCTAVO_VERSION
#define OCTAVO_VERSION "0"
#endif

int main(int argc, char** argv)
{
    CLI::App app{"octavo-pack: build books for the Octavo reader"};
    app.set_version_flag("--version", "octavo-pack " OCTAVO_VERSION);
    app.require_subcommand(1);

    std::string source_dir, output;
    std::optional<std::string> reader;
    auto* build = app.add_subcommand("build", "Build a bound book from a source directory");
    build->add_option("SOURCE_DIR", source_dir, "Directory holding book.toml and the texts")->required();
    build->add_option("-o,--output", output, "The book program to write")->required();
    build->add_option("--reader", reader, "The reader program (default: octavo beside octavo-pack, or on PATH)");

    std::string check_path;
    auto* check = app.add_subcommand("check", "List every problem of a book or of its sources");
    check->add_option("BOOK_OR_DIR", check_path, "A bound book, or a source directory")->required();

    std::string unpack_book, unpack_dir;
    bool force = false;
    auto* unpack = app.add_subcommand("unpack", "Write the sources of a bound book into a new directory");
    unpack->add_option("BOOK", unpack_book, "The bound book")->required();
    unpack->add_option("DIR", unpack_dir, "A new or empty directory")->required();
    unpack->add_flag("--force", force, "Unpack a book with problems (a wrong sum, for one) all the same");

    std::string old_book, new_book;
    std::optional<uint64_t> offset;
    auto* rebind = app.add_subcommand("rebind", "Move a book from behind a DOS program behind the reader");
    rebind->add_option("OLDBOOK", old_book, "The DOS book program")->required();
    rebind->add_option("NEWBOOK", new_book, "The book program to write")->required();
    rebind->add_option("--offset", offset, "Where the book starts in OLDBOOK, when its header does not say");
    rebind->add_option("--reader", reader, "The reader program (default: octavo beside octavo-pack, or on PATH)");
    rebind->add_flag("--force", force, "Rebind even when the old sum does not match");

    std::string export_book, export_output;
    std::optional<std::string> export_format;
    auto* exporting = app.add_subcommand("export", "Write a bound book as a web page, an EPUB book or plain text");
    exporting->add_option("BOOK", export_book, "The bound book")->required();
    exporting->add_option("-o,--output", export_output, "The file to write: .html, .epub or .txt")->required();
    exporting->add_option("--format", export_format, "html, epub or txt, whatever the output's name");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() != 0)
            std::cerr << "octavo-pack: ";
        return app.exit(e);
    }
    using namespace octavo::pack;
    if (*build)
        return run_build(source_dir, output, reader, std::cerr);
    if (*check)
        return run_check(check_path, std::cout, std::cerr);
    if (*unpack)
        return run_unpack(unpack_book, unpack_dir, force, std::cerr);
    if (*rebind)
        return run_rebind(old_book, new_book, offset, reader, force, std::cerr);
    if (*exporting)
        return run_export(export_book, export_output, export_format, std::cerr);
    return 1;
}
