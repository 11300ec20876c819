/*
 * Checks that a configuration layout has one interface, one alternate setting and two endpoints,
 * then sorts its bulk endpoints into IN and OUT by bit 7 of the address.
 */
#include "link/usb/UsbTransport.h"

namespace usb {

std::optional<FoundEndpoints> CheckConfigurationLayout(const ConfigurationLayout& layout) {
  if (layout.interfaces.size() != 1) return std::nullopt;
  const auto& settings = layout.interfaces.front();
  if (settings.size() != 1) return std::nullopt;
  const auto& endpoints = settings.front();
  if (endpoints.size() != 2) return std::nullopt;
  FoundEndpoints found;
  for (const EndpointLayout& endpoint : endpoints) {
    // A non-bulk endpoint leaves its direction empty, and two bulk IN endpoints leave OUT empty,
    // so Endpoints::takeFrom keeps the default for that direction.
    if ((endpoint.attributes & kTransferTypeMask) != kTransferTypeBulk) continue;
    if (endpoint.address & kEndpointDirectionIn)
      found.in = endpoint.address;
    else
      found.out = endpoint.address;
  }
  return found;
}

}  // namespace usb
