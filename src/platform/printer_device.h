// The real LPT1 on Linux: a device or file path, or a spooler command fed one job at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace octavo {

constexpr const char* default_printer_device = "/dev/lp0";

// Status bytes of devices that have no parallel-port status of their own.
constexpr uint8_t printer_status_ready = 0x90;  // not busy, selected, paper, no error
constexpr uint8_t printer_status_absent = 0x08; // not selected, I/O error

// The BIOS status byte from the parallel port's status register as the lp driver reports
// it: the port's error and acknowledge lines are active low, the BIOS reports them high.
uint8_t bios_status_from_port(uint8_t port_status);

// `setting` as the LPT1 environment variable gives it: nothing or empty is /dev/lp0;
// "|command" runs the command through /bin/sh once per print job, fed on its standard
// input; anything else is a device or file path (a missing file is created, output is
// appended). Opening never waits: a FIFO nobody reads is simply not ready. A device that
// takes nothing for `stall_ms`, or a spooler that does not end that long after its job,
// fails as a printer that timed out.
constexpr int printer_stall_limit_ms = 30000;
std::unique_ptr<PrinterPort> open_printer_device(const std::optional<std::string>& setting,
                                                 int stall_ms = printer_stall_limit_ms);

} // namespace octavo
