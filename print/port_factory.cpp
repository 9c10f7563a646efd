/*
 * Turns a port number into a working port: the number picks an environment variable, its value is
 * parsed into a kind and a target, and the kind decides which port class is made. The environment
 * is read again on each call, so a changed variable shows in the next label or port.
 */
#include "print/port_factory.h"

#include <cstdlib>
#include <string_view>

#include "print/raw_port.h"
#include "print/rendered_port.h"

namespace zt {

namespace {

const char* const kPortVariables[kPortCount] = {"ZTLPT1", "ZTLPT2", "ZTLPT3"};
const char* const kPortDevices[kPortCount] = {"/dev/lp0", "/dev/lp1", "/dev/lp2"};

// A number outside 0 to 2 becomes 0, the first port, which keeps the table lookups in range.
int clamp_port(int port) { return port < 0 || port >= kPortCount ? 0 : port; }

PortTarget target_of(std::string_view where) {
  PortTarget t;
  if (!where.empty() && where[0] == '|') {
    t.command = true;
    t.spec = std::string(where.substr(1));
  } else {
    t.spec = std::string(where);
  }
  return t;
}

}  // namespace

PortValue parse_port_value(int port, const char* value) {
  PortValue v;
  // Only an unset variable gets the device; an empty one is parsed below as a raw target with an
  // empty spec.
  if (value == nullptr) {
    // A device that is not there is a fault, never a new file in /dev.
    v.target.spec = kPortDevices[clamp_port(port)];
    v.target.create = false;
    v.text = v.target.spec;
    return v;
  }
  std::string_view text(value);
  v.text = std::string(text);
  if (text.starts_with("pdf:")) {
    v.kind = PortKind::kPdf;
    // The prefix goes first, then the bar: "pdf:|lpr" leaves "|lpr", which becomes the command
    // "lpr".
    v.target = target_of(text.substr(4));
  } else if (text.starts_with("text:")) {
    v.kind = PortKind::kText;
    v.target = target_of(text.substr(5));
  } else {
    v.target = target_of(text);
  }
  return v;
}

PortValue port_value(int port) {
  port = clamp_port(port);
  return parse_port_value(port, std::getenv(kPortVariables[port]));
}

std::string port_label(int port) {
  port = clamp_port(port);
  return "LPT" + std::to_string(port + 1) + ": " + port_value(port).text;
}

std::unique_ptr<PrinterPort> make_printer_port(int port) {
  PortValue v = port_value(port);
  switch (v.kind) {
    case PortKind::kPdf:
      return std::make_unique<RenderedPort>(RenderFormat::kPdf, std::move(v.target), kPortStallMs);
    case PortKind::kText:
      return std::make_unique<RenderedPort>(RenderFormat::kText, std::move(v.target), kPortStallMs);
    case PortKind::kRaw:
      break;
  }
  return std::make_unique<RawPort>(std::move(v.target), kPortStallMs);
}

}  // namespace zt
