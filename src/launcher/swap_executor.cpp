// The swapping executor: prepare, swap out, run, swap in, release.
#include "launcher/swap_executor.h"
#include "launcher/launcher.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "base/run_time_error.h"

namespace octavo {

namespace {

std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool prepare_expanded_memory(SwapExecutor& x)
{
    ExpandedMemory& ems = *x.expanded_memory;
    const auto handle = ems.allocate(ExpandedMemory::pages_for(static_cast<size_t>(x.swap_size)));
    if (!handle)
        return false;
    x.ems_handle = *handle;
    x.ems_active = true;
    x.ems_frame = ems.page_frame(); // the in-process layer always has its frame
    return true;
}

bool prepare_swap_file(SwapExecutor& x, const std::string& name)
{
    if (name.empty())
        return false;
    x.swap_file_name = name;
    const auto free = x.system->free_space(directory_of(name));
    if (!free || *free <= static_cast<uint64_t>(x.swap_size))
        return false;
    if (auto file = x.system->create_file(name)) {
        x.swap_file = std::move(*file);
        x.disk_active = true;
    }
    return x.disk_active;
}

// Each logical page in turn through physical page 0; false when a page cannot be mapped.
template <typename Copy>
bool through_pages(SwapExecutor& x, uint8_t* region, Copy copy)
{
    ExpandedMemory& ems = *x.expanded_memory;
    ems.save_page_map(x.ems_handle);
    size_t remaining = static_cast<size_t>(x.swap_size);
    bool mapped = true;
    for (size_t page = 0; remaining > 0; ++page) {
        if (!ems.map(x.ems_handle, page, 0)) {
            mapped = false;
            break;
        }
        const size_t n = std::min(ExpandedMemory::page_size, remaining);
        copy(region + page * ExpandedMemory::page_size, x.ems_frame, n);
        remaining -= n;
    }
    ems.restore_page_map(x.ems_handle);
    return mapped;
}

bool swap_out_to_disk(SwapExecutor& x, const uint8_t* region)
{
    if (!x.system->rewind(x.swap_file))
        return false;
    const auto size = static_cast<size_t>(x.swap_size);
    for (size_t done = 0; done < size; done += swap_chunk_size) {
        const size_t n = std::min(swap_chunk_size, size - done);
        if (!x.system->write(x.swap_file, {region + done, n}))
            return false;
    }
    // No commit to the disk: the file is read back by this process and then deleted, so
    // the system's cache is all it needs.
    return true;
}

bool swap_in_from_disk(SwapExecutor& x, uint8_t* region)
{
    if (!x.system->rewind(x.swap_file))
        return false;
    const auto size = static_cast<size_t>(x.swap_size);
    for (size_t done = 0; done < size; done += swap_chunk_size) {
        const size_t n = std::min(swap_chunk_size, size - done);
        if (!x.system->read(x.swap_file, {region + done, n}))
            return false;
    }
    return true;
}

// The image is lost and the process ends with no clean-up; the swap file goes first, as
// it would otherwise keep one of the names for good. Unlinking needs nothing of the heap.
void end_without_image(SwapExecutor& x, int exit_code)
{
    if (x.disk_active)
        remove_file(x.swap_file_name);
    x.system->end_now(exit_code);
}

} // namespace

void install_swap_executor(ExitChain& exit_chain, SwapExecutor& executor)
{
    exit_chain.install([&executor](ExitState&) { swap_release(executor); });
}

void bind_swap_hooks(SwapHooks& hooks, SwapExecutor& executor, const Heap& heap, Platform& platform)
{
    hooks.swap_prepare = [&executor, &heap](uint8_t* heap_top, const std::string& name) {
        return swap_prepare(executor, heap, heap_top, name);
    };
    hooks.swap_exec = [&executor, &heap, &platform](const std::string& program,
                                                     const std::vector<std::string>& arguments) {
        return swap_exec(executor, heap, platform, program, arguments);
    };
    hooks.swap_release = [&executor] { swap_release(executor); };
}

bool swap_prepare(SwapExecutor& x, const Heap& heap, uint8_t* heap_top, const std::string& swap_file_name)
{
    if (x.ems_active || x.disk_active)
        return false;
    x.swap_size = heap_top - heap.start();
    if (x.swap_size <= 0)
        return false;
    if (x.expanded_memory && prepare_expanded_memory(x))
        return true;
    return prepare_swap_file(x, swap_file_name);
}

int swap_exec(SwapExecutor& x, const Heap& heap, Platform& platform, const std::string& program_path,
              const std::vector<std::string>& arguments)
{
    SwapSystem& system = *x.system;
    uint8_t* const region = heap.start();
    const size_t region_size = heap.size();

    // Out. Until the memory is given away a failure leaves the reader as it was.
    bool to_ems = false;
    if (x.ems_active) {
        if (!through_pages(x, region, [](uint8_t* heap, uint8_t* frame, size_t n) { std::memcpy(frame, heap, n); }))
            return swap_not_run;
        to_ems = true;
    } else if (x.disk_active) {
        if (!swap_out_to_disk(x, region))
            return swap_not_run;
    } else {
        return swap_not_run;
    }
    if (!system.give_back_memory(region, region_size))
        return swap_not_run;

    // From here until the image is back nothing may touch the heap.
    const int status = platform.run_child(program_path, arguments);
    const int result = status < 0 ? error_code::file_not_found : 0;

    if (!system.take_back_memory(region, region_size))
        end_without_image(x, swap_exit_code::memory_lost);
    if (to_ems) {
        if (!through_pages(x, region, [](uint8_t* heap, uint8_t* frame, size_t n) { std::memcpy(heap, frame, n); }))
            end_without_image(x, swap_exit_code::ems_map_failed);
    } else if (!swap_in_from_disk(x, region)) {
        end_without_image(x, swap_exit_code::disk_read_failed);
    }
    return result;
}

void swap_release(SwapExecutor& x)
{
    if (x.ems_active) {
        x.expanded_memory->release(x.ems_handle);
        x.ems_active = false;
    } else if (x.disk_active) {
        x.swap_file.close();
        remove_file(x.swap_file_name);
        x.disk_active = false;
    }
}

} // namespace octavo
