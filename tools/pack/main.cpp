// octavo-pack: builds, checks, unpacks and rebinds books for the Octavo reader.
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

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() != 0)
            std::cerr << "octavo-pack: ";
        return app.exit(e);
    }
    if (*build)
        return octavo::pack::run_build(source_dir, output, reader, std::cerr);
    return 1;
}
