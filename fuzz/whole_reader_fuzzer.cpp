// Fuzzes a whole run: a fuzzed book and a fuzzed key script, run from self-verification to
// the exit program on the scripted platform, the script always ending with keys that leave
// every screen.
#include "fuzz_book.h"
#include "run/main_line.h"
#include "run/run_sequence.h"

using namespace octavo;

namespace {

// Input layout: byte 0 chooses argument 1 (bit 7 set: the number in bits 0..6), byte 1 is
// the length k of the key script, the last k bytes are the script, the rest the container.
struct FuzzInput {
    std::optional<std::string> argument1;
    std::span<const uint8_t> container;
    std::span<const uint8_t> keys;
};

FuzzInput split(std::span<const uint8_t> data)
{
    FuzzInput in;
    if (data.size() < 2)
        return in;
    if (data[0] & 0x80)
        in.argument1 = std::to_string(data[0] & 0x7F);
    const size_t k = std::min<size_t>(data[1], data.size() - 2);
    in.container = data.subspan(2, data.size() - 2 - k);
    in.keys = data.last(k);
    return in;
}

// Script bytes: 1..255 a KeyCode (below 128 a character, 128..133 the mouse, above an
// extended key); 0 escapes the next byte: 0 the break key, 1 a termination signal, 2 the
// point from which the keys arrive after a question has emptied the type-ahead, anything
// else that character. "/" becomes "_": a typed file name stays in the work
// directory.
void script_keys(ScriptedPlatform& p, std::span<const uint8_t> keys)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != 0) {
            p.key(keys[i] == '/' ? '_' : keys[i]);
            continue;
        }
        if (++i == keys.size())
            break;
        if (keys[i] == 0)
            p.event({InputEvent::Kind::break_key, 0});
        else if (keys[i] == 1)
            p.event({InputEvent::Kind::terminate, 15});
        else if (keys[i] == 2)
            p.later();
        else
            p.event({InputEvent::Kind::character, keys[i] == '/' ? uint8_t{'_'} : keys[i]});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInput in = split({data, size});
    fuzz::clear_work_directory();
    fuzz::program_file().replace(fuzz::program_file_for(in.container));

    ScriptedPlatform platform;
    script_keys(platform, in.keys);
    fuzz::script_quit(platform);
    auto reader = fuzz::make_reader(platform, in.argument1);
    try {
        initialise_services(*reader);
        const int code = run_to_end(*reader, run_sequence);
        FUZZ_REQUIRE(code == 0 || code == 1 || code >= 128);
        FUZZ_REQUIRE(platform.restore_video_count() >= 1);
    } catch (const ScriptExhausted&) {
        // the keys ran out in a modal state: the end of this run
    }
    return 0;
}
