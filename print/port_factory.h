// Port values: what ZTLPT1, ZTLPT2 and ZTLPT3 name, and the port made for
// each.
//
//   PATH            the stream appended to a file or a printer device; a
//                   file not there yet is made as a document, in place
//                   when the report has been printed to its end
//   |COMMAND        the stream fed to a command run by /bin/sh
//   pdf:PATH        the stream rendered into a PDF that replaces PATH
//                   (what may stand at PATH: print/document_target.h)
//   pdf:|COMMAND    the finished PDF fed to COMMAND
//   text:PATH       the stream rendered as plain text, replacing PATH
//   text:|COMMAND   the plain text fed to COMMAND
//
// Unset, the ports are the devices /dev/lp0, /dev/lp1 and /dev/lp2 (never
// created).
#pragma once

#include <memory>
#include <string>

#include "platform/ports/device_port.h"
#include "print/port.h"

namespace zt {

inline constexpr int kPortCount = 3;

// How long a port may take nothing before the operator is told.
inline constexpr int kPortStallMs = 5000;

enum class PortKind { kRaw, kPdf, kText };

struct PortValue {
  PortKind kind = PortKind::kRaw;
  PortTarget target;   // where the stream (or the rendered document) goes
  std::string text;    // the value as the operator wrote it
};

// Reads the value of a port variable (nullptr: unset) for port `port`
// (0 = LPT1).
PortValue parse_port_value(int port, const char* value);
// The value of port `port` from the environment.
PortValue port_value(int port);

// "LPT1: /srv/out/report.txt": the port and its value, for a fault line.
std::string port_label(int port);

// The port that the environment names for `port`; opened on first flush.
std::unique_ptr<PrinterPort> make_printer_port(int port);

}  // namespace zt
