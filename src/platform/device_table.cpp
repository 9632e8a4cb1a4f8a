// Where the devices of the table lie in the port space, and the check that no two of
// a machine's devices answer the same port.
#include "platform/device_table.h"

#include <algorithm>
#include <cstdio>

namespace pc {

namespace {

constexpr uint32_t kPortSpace = 0x10000;

// The range as it lies with the base at base_port, in 32 bits: it may end past FFFF.
struct Span {
  uint32_t first;
  uint32_t end;  // one past the last port
};

Span span_of(PortRange range, uint16_t base_port) {
  const uint32_t first = uint32_t{base_port} + range.first;
  return {first, first + range.count};
}

std::string span_text(Span span) {
  return span.end - span.first == 1 ? port_text(span.first)
                                    : port_text(span.first) + "-" + port_text(span.end - 1);
}

std::string clash_text(std::string_view title, Span span, std::string_view other_title,
                       Span other_span) {
  return "the " + std::string(title) + " at " + span_text(span) + " and the " +
         std::string(other_title) + " at " + span_text(other_span) + " overlap";
}

// The first of the card's ranges that overlaps one of the other device's, as text.
std::optional<std::string> overlap(const DeviceDescriptor& card, uint16_t card_port,
                                   const DeviceDescriptor& other, uint16_t other_port) {
  for (const PortRange& range : card.ranges) {
    if (range.count == 0) continue;
    const Span a = span_of(range, card_port);
    for (const PortRange& other_range : other.ranges) {
      if (other_range.count == 0) continue;
      const Span b = span_of(other_range, other_port);
      if (a.first < b.end && b.first < a.end) return clash_text(card.title, a, other.title, b);
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<PortRange> DeviceDescriptor::ports_at(uint16_t base_port) const {
  std::vector<PortRange> ports;
  for (const PortRange& range : ranges) {
    if (range.count == 0) continue;
    ports.push_back({static_cast<uint16_t>(base_port + range.first), range.count});
  }
  return ports;
}

uint32_t DeviceDescriptor::end_at(uint16_t base_port) const {
  uint32_t end = 0;
  for (const PortRange& range : ranges) {
    if (range.count != 0) end = std::max(end, span_of(range, base_port).end);
  }
  return end;
}

std::string port_text(uint32_t port) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(port));
  return text;
}

std::string overlap_text(std::string_view title, PortRange range, std::string_view other_title,
                         PortRange other_range) {
  return clash_text(title, span_of(range, 0), other_title, span_of(other_range, 0));
}

std::optional<PortClash> find_port_clash(const CardPorts& cards) {
  for (size_t i = 0; i < kDeviceTable.size(); ++i) {
    const DeviceDescriptor& card = *kDeviceTable[i];
    if (card.built_in() || !(cards.*card.setting)) continue;
    const uint16_t port = *(cards.*card.setting);
    if (const uint32_t end = card.end_at(port); end > kPortSpace) {
      return PortClash{&card, port, nullptr, 0,
                       "the " + std::string(card.title) + " at " + port_text(port) +
                           " needs the ports up to " + port_text(end - 1) +
                           ", past the last one, FFFF"};
    }
    // Against every built-in device and each card before this one in the table.
    for (size_t j = 0; j < kDeviceTable.size(); ++j) {
      const DeviceDescriptor& other = *kDeviceTable[j];
      if (!other.built_in() && (j >= i || !(cards.*other.setting))) continue;
      const uint16_t other_port = other.built_in() ? 0 : *(cards.*other.setting);
      if (std::optional<std::string> text = overlap(card, port, other, other_port)) {
        return PortClash{&card, port, &other, other_port, std::move(*text)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace pc
