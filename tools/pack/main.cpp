// octavo-pack: builds, checks, unpacks, rebinds and exports books for the Octavo reader.
#include <cctype>
#include <charconv>
#include <csignal>
#include <iostream>
#include <new>

#include <CLI/CLI.hpp>

#include "pack/commands.h"
#include "pack/export.h"

#ifndef OCTAVO_VERSION
#define OCTAVO_VERSION "0"
#endif

namespace {

constexpr int usage_status = 2;

// "octavo-pack build SOURCE_DIR -o BOOK [--reader PATH]": a command's usage on one line,
// from its own options, for the message after a usage error.
std::string usage_line(const CLI::App& command)
{
    std::string line = "octavo-pack " + command.get_name();
    for (const auto* opt : command.get_options()) {
        if (opt->get_lnames().size() == 1 && opt->get_lnames()[0] == "help")
            continue;
        std::string part;
        if (opt->get_positional()) {
            part = opt->get_name();
        } else {
            part = opt->get_snames().empty() ? "--" + opt->get_lnames()[0] : "-" + opt->get_snames()[0];
            if (opt->get_items_expected_max() > 0)
                part += " " + opt->get_type_name();
        }
        line += " " + (opt->get_required() ? part : "[" + part + "]");
    }
    return line;
}

// The message quotes words of the command line, names among them: shown as names are.
int usage_error(const CLI::App& app, const std::string& message)
{
    std::cerr << "octavo-pack: " << octavo::shown_name(message) << "\n";
    const auto chosen = app.get_subcommands();
    if (!chosen.empty()) {
        std::cerr << "Usage: " << usage_line(*chosen[0]) << "\n";
    } else {
        std::string names;
        for (const auto* command : app.get_subcommands({}))
            names += (names.empty() ? "" : "|") + command->get_name();
        std::cerr << "Usage: octavo-pack " << names << " ... (octavo-pack COMMAND --help tells more)\n";
    }
    return usage_status;
}

// CLI11 reads "-5" into an unsigned number as 2^64 - 5, as strtoull does, and says only
// "could not convert" of "12abc".
std::string not_a_byte_count(const std::string& text)
{
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return "a number of bytes, 0 or more, not \"" + text + "\"";
    return "";
}

// The name of `option` as the command line gave it ("-o" or "--output"), for the message.
std::string name_given(const CLI::Option& option, int argc, char** argv)
{
    for (int i = argc - 1; i > 0; --i) {
        std::string arg = argv[i];
        arg = arg.substr(0, arg.find('='));
        if (arg.starts_with("-") && option.check_name(arg))
            return arg;
    }
    return option.get_name();
}

// "--output" of CLI11's "--output: 1 required BOOK missing" or "Could not convert: --force = maybe".
const CLI::Option* option_named_in(const std::string& message, const CLI::App& command)
{
    constexpr std::string_view not_converted = "Could not convert: ";
    const size_t equals = message.find(" = ");
    if (message.starts_with(not_converted) && equals != std::string::npos)
        return command.get_option_no_throw(message.substr(not_converted.size(), equals - not_converted.size()));
    return command.get_option_no_throw(message.substr(0, message.find(": ")));
}

// The options of the command line that `command` does not know, as given ("--ouptut"). A
// word after an option that takes a value is its value, whatever it starts with.
std::vector<std::string> unknown_options(const CLI::App& command, int argc, char** argv)
{
    std::vector<std::string> unknown;
    bool value_next = false, seen_command = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!seen_command) {
            seen_command = arg == command.get_name();
            continue;
        }
        if (arg == "--")
            break;
        if (value_next) {
            value_next = false;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-')
            continue;
        const std::string name = arg.substr(0, arg.find('='));
        const CLI::Option* option = command.get_option_no_throw(name);
        if (option == nullptr)
            unknown.push_back("\"" + name + "\"");
        else
            value_next = option->get_items_expected_max() > 0 && name == arg;
    }
    return unknown;
}

std::string joined(const std::vector<std::string>& list, const char* between)
{
    std::string all;
    for (const auto& item : list)
        all += (all.empty() ? "" : between) + item;
    return all;
}

std::string unknown_options_message(const std::vector<std::string>& options)
{
    return (options.size() == 1 ? "unknown option " : "unknown options ") + joined(options, ", ");
}

// What to fix, in plain words, for CLI11's errors about options and arguments; empty for
// one that it says plainly enough itself.
std::string plain_usage_message(const CLI::ParseError& e, const CLI::App& app, int argc, char** argv)
{
    const auto chosen = app.get_subcommands();
    const CLI::App& command = chosen.empty() ? app : *chosen[0];
    const std::string message = e.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        // CLI11 lists the extras last one first, and an unknown option as an argument.
        std::vector<std::string> options, arguments;
        for (const auto& extra : app.remaining(true)) {
            if (extra.size() > 1 && extra[0] == '-')
                options.push_back("\"" + extra.substr(0, extra.find('=')) + "\"");
            else
                arguments.push_back(extra.empty() ? "\"\" (an empty argument)" : extra);
        }
        if (!options.empty())
            return unknown_options_message(options);
        return (arguments.size() == 1 ? "the following argument was not expected: "
                                      : "the following arguments were not expected: ") +
               joined(arguments, " ");
    }
    if (chosen.empty() && argc > 1 && argv[1][0] == '-')
        return "unknown option \"" + std::string(argv[1]).substr(0, std::string(argv[1]).find('=')) + "\"";
    // A misspelt option leaves the one it meant missing: the misspelling is the mistake.
    if (!chosen.empty())
        if (const auto options = unknown_options(command, argc, argv); !options.empty())
            return unknown_options_message(options);
    const auto* option = option_named_in(message, command);
    if (!option)
        return "";
    const std::string name = name_given(*option, argc, argv);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && message.ends_with(" missing"))
        return name + " needs a value (" + option->get_type_name() + ")";
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && message.find("At Most") != std::string::npos)
        return name + " is given more than once";
    if (dynamic_cast<const CLI::ConversionError*>(&e) && option->get_items_expected_max() == 0)
        return name + " takes no value";
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit a write then fails (EFBIG): it is told, and the half-written
    // file removed, instead of the signal ending the run with it left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"octavo-pack: build books for the Octavo reader"};
    app.set_version_flag("--version", "octavo-pack " OCTAVO_VERSION);
    app.require_subcommand(1);

    std::string source_dir, output;
    std::optional<std::string> reader;
    octavo::pack::BuildOptions options;
    auto* build = app.add_subcommand("build", "Build a bound book from a source directory");
    build->add_option("SOURCE_DIR", source_dir, "Directory holding book.toml and the texts")->required();
    build->add_option("-o,--output", output, "The book program to write")->required()->type_name("BOOK");
    build->add_option("--reader", reader, "The reader program (default: octavo beside octavo-pack, or on PATH)")
        ->type_name("PATH");

    const auto source_flags = [&](CLI::App* command) {
        command->add_flag("--strict", options.strict, "Treat warnings as errors");
        command->add_flag("--transliterate", options.transliterate,
                          "Replace characters without a PC form from the table in octavo-pack(1)");
    };
    source_flags(build);

    std::string check_path;
    auto* check = app.add_subcommand("check", "List every problem of a book or of its sources");
    check->add_option("BOOK_OR_DIR", check_path, "A bound book, or a source directory")->required();
    source_flags(check);

    std::string new_dir;
    auto* start = app.add_subcommand("new", "Write a small book to start from into a new directory");
    start->add_option("DIR", new_dir, "A new or empty directory")->required();

    std::optional<std::string> chapter;
    auto* preview = app.add_subcommand("preview", "Build a book into a temporary file and open it here");
    preview->add_option("SOURCE_DIR", source_dir, "Directory holding book.toml and the texts")->required();
    preview->add_option("CHAPTER", chapter, "Open this chapter (a number) instead of the title screen");
    preview->add_option("--reader", reader, "The reader program (default: octavo beside octavo-pack, or on PATH)")
        ->type_name("PATH");
    source_flags(preview);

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
    rebind->add_option("--offset", offset, "Where the book starts in OLDBOOK, when its header does not say")
        ->type_name("N")
        ->check(CLI::Validator(not_a_byte_count, ""));
    rebind->add_option("--reader", reader, "The reader program (default: octavo beside octavo-pack, or on PATH)")
        ->type_name("PATH");
    rebind->add_flag("--force", force, "Rebind even when the old sum does not match");

    std::string export_book, export_output;
    std::optional<std::string> export_format;
    auto* exporting = app.add_subcommand("export", "Write a bound book as a web page, an EPUB book or plain text");
    exporting->add_option("BOOK", export_book, "The bound book")->required();
    exporting->add_option("-o,--output", export_output, "The file to write: .html, .epub or .txt")
        ->required()
        ->type_name("OUT");
    exporting->add_option("--format", export_format, "html, epub or txt, whatever the output's name")
        ->type_name("FORM")
        ->check(CLI::Validator(
            [](const std::string& name) {
                return octavo::pack::export_form_named(name) ? "" : "no such form \"" + name + "\": html, epub or txt";
            },
            ""));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-')
            return usage_error(app, "unknown command \"" + std::string(argv[1]) + "\"");
        if (app.get_subcommands().empty() && argc == 1)
            return usage_error(app, "no command given");
        if (const auto plain = plain_usage_message(e, app, argc, argv); !plain.empty())
            return usage_error(app, plain);
        std::string message = e.what();
        // CLI11's sentences start in capitals; names in capitals stay so.
        if (message.size() > 1 && std::islower(static_cast<unsigned char>(message[1])))
            message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
        return usage_error(app, message);
    }
    // An empty name (a variable unset in a script: build "$SRC") would stand for the current
    // directory or for nothing: a mistake of the command line.
    for (const auto* command : app.get_subcommands())
        for (const auto* option : command->get_options())
            for (const auto& value : option->results())
                if (value.empty() && option->get_items_expected_max() > 0)
                    return usage_error(app, (option->get_positional() ? option->get_name()
                                                                      : name_given(*option, argc, argv)) +
                                                " is empty");
    using namespace octavo::pack;
    if (*exporting && !export_format && !export_form_of_extension(export_output))
        return usage_error(app, "the form is not known from the name " + export_output +
                                    ": end it in .html, .epub or .txt, or give --format");
    const auto run_command = [&] {
        if (*build)
            return run_build(source_dir, output, reader, std::cerr, options);
        if (*check)
            return run_check(check_path, std::cout, std::cerr, options);
        if (*start)
            return run_new(new_dir, std::cerr);
        if (*preview)
            return run_preview(source_dir, chapter, reader, options, std::cerr);
        if (*unpack)
            return run_unpack(unpack_book, unpack_dir, force, std::cerr);
        if (*rebind)
            return run_rebind(old_book, new_book, offset, reader, force, std::cerr);
        if (*exporting)
            return run_export(export_book, export_output, export_format, std::cerr);
        return 1;
    };
    // A book or sources that need more memory than the system gives end in a message.
    try {
        return run_command();
    } catch (const std::bad_alloc&) {
        std::cerr << "octavo-pack: out of memory: the book or its sources need more than the system gives\n";
        return 1;
    }
}
